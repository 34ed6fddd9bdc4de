// The demo service a flow or the monkey starts when no origin is given: a
// child process on a free port with a fresh data folder, ended with this one.
#include "core/internal.h"

#include <engine/automation/flow.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace engine {

using namespace detail;

struct DemoService::Impl {
    QProcess process{};
    std::unique_ptr<QTemporaryDir> data{};
};

DemoService::DemoService() : impl_(std::make_unique<Impl>()) {}
DemoService::~DemoService() { stop(); }

std::string DemoService::start(const DemoServiceOptions& options, std::string& error) {
    if (options.program.empty()) {
        error = "no demo service program given";
        return {};
    }
    const QString program = QString::fromStdString(options.program);
    const QString binary = program.contains('/') ? program : QCoreApplication::applicationDirPath() + "/" + program;
    if (!QFileInfo(binary).isExecutable()) {
        error = "no demo service at " + binary.toStdString();
        return {};
    }
    impl_->data = std::make_unique<QTemporaryDir>();
    removeOnFatalSignal(impl_->data->path().toStdString());
    // --ephemeral: the service removes the folder itself when it ends, also on
    // the SIGTERM it gets when this process dies.
    QStringList args{"--port", "0", "--data", impl_->data->path(), "--scale", "small", "--ephemeral"};
    if (!options.requestLog.empty()) args << "--request-log" << QString::fromStdString(options.requestLog);
    if (!options.faults.empty()) args << "--faults" << QString::fromStdString(options.faults);
    impl_->process.setProcessChannelMode(QProcess::SeparateChannels);
    impl_->process.setStandardErrorFile(QProcess::nullDevice());
    // In the child, between fork and exec: a SIGTERM when this process dies,
    // however it dies. Should it already have died before the request was
    // made, the child is now the init process's and ends at once.
    const pid_t parent = ::getpid();
    impl_->process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
    });
    impl_->process.start(binary, args);
    if (!impl_->process.waitForStarted(10000)) {
        error = "the demo service did not start";
        return {};
    }
    QElapsedTimer t;
    t.start();
    QByteArray buffer;
    while (t.elapsed() < 60000) {
        if (!impl_->process.waitForReadyRead(1000) && impl_->process.state() != QProcess::Running) break;
        buffer += impl_->process.readAllStandardOutput();
        const int nl = buffer.indexOf('\n');
        if (nl >= 0) {
            const std::string first = buffer.left(nl).trimmed().toStdString();
            const std::string prefix = "listening on ";
            if (first.rfind(prefix, 0) == 0) return first.substr(prefix.size());
            error = "unexpected first line from the demo service: " + first;
            return {};
        }
    }
    error = "the demo service said nothing";
    return {};
}

std::string DemoService::outbox() const {
    return impl_->data ? impl_->data->filePath("outbox.jsonl").toStdString() : std::string();
}

void DemoService::stop() {
    if (impl_->process.state() != QProcess::NotRunning) {
        impl_->process.terminate();
        if (!impl_->process.waitForFinished(5000)) impl_->process.kill();
        impl_->process.waitForFinished(2000);
    }
    if (impl_->data) {
        keepOnFatalSignal(impl_->data->path().toStdString());
        impl_->data.reset();
    }
}

}  // namespace engine
