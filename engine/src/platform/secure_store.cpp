// Secure credential storage: the platform keychain through QtKeychain, and an
// in-memory store for tests and for runs where no keychain is reachable.
#include "core/internal.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>
#include <qt6keychain/keychain.h>

#include <memory>
#include <unordered_map>

namespace engine {
namespace {

// QtKeychain answers asynchronously; a keychain that does not answer within
// this time counts as unreachable. (D-Bus itself would wait 25 s.)
constexpr int kJobTimeoutMs = 5000;

class MemoryStore final : public SecureStore {
public:
    std::optional<std::string> get(const std::string& key) override {
        auto it = values_.find(key);
        if (it == values_.end()) return std::nullopt;
        return it->second;
    }
    bool set(const std::string& key, const std::string& value) override {
        values_[key] = value;
        return true;
    }
    bool remove(const std::string& key) override {
        values_.erase(key);
        return true;
    }

private:
    std::unordered_map<std::string, std::string> values_{};
};

struct JobResult {
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText{};
};

// Runs one keychain job to its end on a local event loop. A job that does not
// finish in time is let go (`job` becomes empty) and deletes itself whenever
// it does finish.
template <class Job>
JobResult runJob(std::unique_ptr<Job>& job) {
    JobResult result;
    if (!QCoreApplication::instance()) {
        result.errorText = QStringLiteral("no application object");
        return result;
    }
    job->setAutoDelete(false);
    job->setInsecureFallback(false);  // never the plain-text settings file

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(job.get(), &QKeychain::Job::finished, &loop, [&] {
        result.finished = true;
        loop.quit();
    });
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    job->start();
    if (!result.finished) {
        timer.start(kJobTimeoutMs);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!result.finished) {
        QObject::disconnect(job.get(), nullptr, &loop, nullptr);
        job.release()->setAutoDelete(true);
        result.errorText = QStringLiteral("the keychain did not answer in time");
        return result;
    }
    result.error = job->error();
    result.errorText = job->errorString();
    return result;
}

// Whether a session bus is named at all. Without one, a keychain job would
// have D-Bus start a bus of its own (dbus-launch) on the calling thread.
bool sessionBusNamed() { return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"); }

// The platform keychain. The first failure other than a missing entry (no
// Secret Service, a D-Bus time-out, a locked keychain) switches the store to
// memory for the rest of the run: the values are then kept only there.
class KeychainStore final : public SecureStore {
public:
    explicit KeychainStore(QString service) : service_(std::move(service)) {}

    std::optional<std::string> get(const std::string& key) override {
        if (unreachable()) return memory_->get(key);
        auto job = std::make_unique<QKeychain::ReadPasswordJob>(service_);
        job->setKey(QString::fromStdString(key));
        const JobResult r = runJob(job);  // empties `job` when it does not finish in time
        return answerOf(key, job.get(), r);
    }

    // The job's own signals carry the answer; a timer lets a keychain that
    // does not answer in time go, as runJob does, without a nested loop.
    void read(const std::string& key, std::function<void(std::optional<std::string>)> done) override {
        if (unreachable() || !QCoreApplication::instance()) {
            fallBack({.errorText = QStringLiteral("no application object")});
            done(memory_->get(key));
            return;
        }
        struct Pending {
            std::function<void(std::optional<std::string>)> done;
            bool answered = false;
        };
        auto pending = std::make_shared<Pending>(Pending{std::move(done)});
        auto* job = new QKeychain::ReadPasswordJob(service_);
        job->setAutoDelete(true);
        job->setInsecureFallback(false);  // never the plain-text settings file
        job->setKey(QString::fromStdString(key));
        auto* timer = new QTimer(&context_);
        timer->setSingleShot(true);
        QObject::connect(job, &QKeychain::Job::finished, &context_, [this, pending, job, timer, key] {
            if (pending->answered) return;
            pending->answered = true;
            timer->deleteLater();
            pending->done(answerOf(key, job, {.finished = true, .error = job->error(), .errorText = job->errorString()}));
        });
        QObject::connect(timer, &QTimer::timeout, &context_, [this, pending, timer, key] {
            if (pending->answered) return;
            pending->answered = true;
            timer->deleteLater();
            fallBack({.errorText = QStringLiteral("the keychain did not answer in time")});
            pending->done(memory_->get(key));
        });
        timer->start(kJobTimeoutMs);
        job->start();
    }

    bool set(const std::string& key, const std::string& value) override {
        if (unreachable()) return memory_->set(key, value);
        auto job = std::make_unique<QKeychain::WritePasswordJob>(service_);
        job->setKey(QString::fromStdString(key));
        job->setTextData(QString::fromStdString(value));
        const JobResult r = runJob(job);
        if (r.finished && r.error == QKeychain::NoError) return true;
        fallBack(r);
        return memory_->set(key, value);
    }

    bool remove(const std::string& key) override {
        if (unreachable()) return memory_->remove(key);
        auto job = std::make_unique<QKeychain::DeletePasswordJob>(service_);
        job->setKey(QString::fromStdString(key));
        const JobResult r = runJob(job);
        if (r.finished && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound)) return true;
        fallBack(r);
        return memory_->remove(key);
    }

    bool keepsAcrossRuns() const override { return !memory_; }

private:
    // True once the values live in memory; the first use without a session
    // bus switches there (reported once, like any other failure).
    bool unreachable() {
        if (!sessionBusNamed()) fallBack({.errorText = QStringLiteral("no session bus")});
        return bool(memory_);
    }

    // What a finished read answers: the text, no entry, or (any other
    // failure) the value kept in memory.
    std::optional<std::string> answerOf(const std::string& key, const QKeychain::ReadPasswordJob* job,
                                        const JobResult& r) {
        if (r.finished && r.error == QKeychain::NoError) return job->textData().toStdString();
        if (r.finished && r.error == QKeychain::EntryNotFound) return std::nullopt;
        fallBack(r);
        return memory_->get(key);
    }

    // Only the first failure switches (and is reported): a read answering
    // from the event loop may have switched while another job ran.
    void fallBack(const JobResult& r) {
        if (memory_) return;
        qWarning("secure storage: keychain unavailable (%s, code %d); credentials stay in memory for this run",
                 qPrintable(r.errorText), r.finished ? int(r.error) : -1);
        memory_ = makeMemoryStore();
    }

    QString service_{};
    std::unique_ptr<SecureStore> memory_{};
    // Receives the answers of reads under way: dropped first, so a job that
    // finishes after the store is gone reaches nothing.
    QObject context_{};
};

std::unique_ptr<SecureStore>& store() {
    static std::unique_ptr<SecureStore> s;
    return s;
}

}  // namespace

std::unique_ptr<SecureStore> makeMemoryStore() { return std::make_unique<MemoryStore>(); }
std::unique_ptr<SecureStore> makeKeychainStore(const std::string& service) {
    return std::make_unique<KeychainStore>(QString::fromStdString(service.empty() ? appIdentity().credentialService : service));
}

SecureStore& secureStore() {
    if (!store()) store() = makeKeychainStore();
    return *store();
}

void setSecureStore(std::unique_ptr<SecureStore> s) { store() = std::move(s); }

namespace detail {

void initSecureStore(bool memoryOnly) { store() = memoryOnly ? makeMemoryStore() : makeKeychainStore(); }

void dropSecureStore() { store().reset(); }

}  // namespace detail
}  // namespace engine
