// The baseline of the shell's start-up and memory figures: the smallest Qt
// Widgets program, a window with one label, built with the project's flags.
// shell_bench starts it beside the client in the same run and gives the
// client's figures as ratios to it. (A benchmark's yardstick, it is the one
// program outside the engine that uses Qt directly.)
//
//   minimal_widgets --probe-first-frame   prints "first-frame" once its window has painted, and exits
//   minimal_widgets --idle                shows its window for a second, prints its memory (resident, PSS, private) and threads
//   minimal_widgets --window              shows its window until it is ended (x_first_frame watches it)
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "proc_status.h"

namespace {

class ProbeLabel : public QLabel {
public:
    using QLabel::QLabel;
    bool probe = false;

protected:
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        if (!probe) return;
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool probe = argc >= 2 && std::strcmp(argv[1], "--probe-first-frame") == 0;
    const bool idle = argc >= 2 && std::strcmp(argv[1], "--idle") == 0;
    const bool window = argc >= 2 && std::strcmp(argv[1], "--window") == 0;
    if (!probe && !idle && !window) {
        std::fputs("usage: minimal_widgets --probe-first-frame | --idle | --window\n", stderr);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    ProbeLabel label("minimal");
    label.probe = probe;
    label.resize(375, 667);
    label.show();
    if (idle) {
        QTimer::singleShot(1000, [] {
            std::printf("%s\n", memoryLine().c_str());
            QCoreApplication::quit();
        });
    }
    return app.exec();
}
