// The one Qt application object of the test process.
#pragma once
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

inline QCoreApplication& testApp() {
    static int argc = 1;
    static char name[] = "engine_platform_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        QCoreApplication::setOrganizationName("legal-client-tests");
        QCoreApplication::setApplicationName("engine-platform");
        return new QCoreApplication(argc, argv);  // lives until the process ends
    }();
    return *app;
}

// Handles events until `done` holds or `ms` have passed; answers `done()`.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
    testApp();
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}
