// The app's folders (documents, temporary, resources), whole-file reading and
// writing, and the choice of an image's resolution variant.
#include "core/internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace engine {
namespace {

struct Folders {
    bool ready = false;
    std::string documents{}, temp{}, resources{};
    // The engine's own temporary folder, made on first use (a run that never
    // writes a temporary file leaves nothing to clean up) and removed at
    // shutdown or on a fatal signal.
    bool tempIsOwn = false;
    std::unique_ptr<QTemporaryDir> ownTemp{};
    // Existence of files under the resource folder, which does not change
    // while the app runs; resolveImage asks for every image drawn.
    std::unordered_map<std::string, bool> resourceExists{};
};

Folders& folders() {
    static Folders f;
    return f;
}

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& q) { return q.toStdString(); }

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The folder of the running program, read from the system: the folders are
// set before the application object exists.
std::string programFolder() {
    std::error_code failed;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", failed);
    if (!failed && program.has_parent_path()) return program.parent_path().string();
    return s(QCoreApplication::applicationDirPath());
}

Folders& ready() {
    Folders& f = folders();
    if (!f.ready) detail::initFiles({}, {}, {});
    return f;
}

std::string join(const std::string& dir, const std::string& name) {
    if (name.empty()) return dir;
    return dir + "/" + name;
}

bool isAbsolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

bool under(const std::string& path, const std::string& dir) {
    return !dir.empty() && path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
           path[dir.size()] == '/';
}

bool fileExists(const std::string& path) {
    Folders& f = folders();
    if (!under(path, f.resources)) return QFileInfo(q(path)).isFile();
    auto [it, inserted] = f.resourceExists.try_emplace(path, false);
    if (inserted) it->second = QFileInfo(q(path)).isFile();
    return it->second;
}

// "dir/name.png" + "@2x" -> "dir/name@2x.png"; a name without an extension
// gets the suffix at its end.
std::string variant(const std::string& path, const std::string& suffix) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

// Folders to remove should the process be ended by SIGINT, SIGTERM or SIGHUP.
// The handler only writes the signal's number into a pipe; a thread waiting
// on it removes the folders, then ends the process by the same signal with
// its default action, so the parent sees the usual exit.
struct SignalCleanup {
    std::mutex lock{};
    std::vector<std::string> folders{};
    int pipe[2] = {-1, -1};
    bool installed = false;
};

SignalCleanup& signalCleanup() {
    static SignalCleanup c;
    return c;
}

constexpr int cleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void onFatalSignal(int sig) {
    const unsigned char b = static_cast<unsigned char>(sig);
    const int fd = signalCleanup().pipe[1];
    if (fd < 0 || ::write(fd, &b, 1) != 1) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

void removeFoldersAndDie(int sig) {
    auto& c = signalCleanup();
    {
        std::lock_guard<std::mutex> hold(c.lock);
        for (const auto& dir : c.folders) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
        c.folders.clear();
    }
    std::signal(sig, SIG_DFL);
    ::kill(::getpid(), sig);
}

// Installs the handlers once, for the signals whose action is still the
// default one (an ignored SIGINT in a background job stays ignored).
void installSignalCleanup(SignalCleanup& c) {
    if (c.installed) return;
    c.installed = true;
    if (::pipe(c.pipe) != 0) {
        c.pipe[0] = c.pipe[1] = -1;
        return;
    }
    std::thread([fd = c.pipe[0]] {
        unsigned char b = 0;
        while (true) {
            const ssize_t n = ::read(fd, &b, 1);
            if (n == 1) removeFoldersAndDie(b);
            else if (n == 0 || errno != EINTR) return;
        }
    }).detach();
    for (int sig : cleanupSignals) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction act {};
        act.sa_handler = onFatalSignal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESTART;
        sigaction(sig, &act, nullptr);
    }
}

void releaseOwnTemp(Folders& f) {
    if (f.ownTemp) detail::keepOnFatalSignal(s(f.ownTemp->path()));
    f.ownTemp.reset();  // removes the folder and everything in it
}

}  // namespace

namespace detail {

void initFiles(const std::string& documentsDir, const std::string& tempDir, const std::string& resourceDir) {
    Folders& f = folders();
    f.ready = true;
    f.resourceExists.clear();

    f.documents = documentsDir.empty()
                      ? s(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Documents")
                      : withoutTrailingSlash(documentsDir);
    QDir().mkpath(q(f.documents));

    const std::string givenTemp = withoutTrailingSlash(tempDir);
    if (givenTemp.empty() || (f.tempIsOwn && givenTemp == f.temp)) {
        // The engine's own folder: kept when there is one already (the same
        // folder given back), else made when first asked for.
        if (!f.tempIsOwn) f.temp.clear();
        f.tempIsOwn = true;
    } else {
        releaseOwnTemp(f);
        f.tempIsOwn = false;
        f.temp = givenTemp;
        QDir().mkpath(q(f.temp));
    }

    f.resources = resourceDir.empty() ? programFolder() : withoutTrailingSlash(resourceDir);
}

void removeOwnTempDir() {
    Folders& f = folders();
    releaseOwnTemp(f);
    // Asked for again after this, the folder is made afresh.
    if (f.tempIsOwn) f.temp.clear();
}

void removeOnFatalSignal(const std::string& dir) {
    if (dir.empty()) return;
    auto& c = signalCleanup();
    std::lock_guard<std::mutex> hold(c.lock);
    installSignalCleanup(c);
    c.folders.push_back(dir);
}

void keepOnFatalSignal(const std::string& dir) {
    auto& c = signalCleanup();
    std::lock_guard<std::mutex> hold(c.lock);
    c.folders.erase(std::remove(c.folders.begin(), c.folders.end(), dir), c.folders.end());
}

std::pair<std::string, double> resolveImage(const std::string& file, double scale) {
    Folders& f = ready();
    const std::string path = isAbsolute(file) ? file : join(f.resources, file);
    // The variant of the largest scale reached that exists.
    std::pair<std::string, double> best{path, 1};
    for (const auto& v : contentMetrics().imageSuffixes)
        if (scale >= v.minContentScale && v.minContentScale > best.second)
            if (auto p = variant(path, v.suffix); fileExists(p)) best = {p, v.minContentScale};
    return best;
}

}  // namespace detail

namespace files {

std::string documentsDir() { return ready().documents; }
std::string tempDir() {
    Folders& f = ready();
    if (f.temp.empty()) {
        f.ownTemp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/" + q(appIdentity().tempPrefix) + "-XXXXXX");
        if (f.ownTemp->isValid()) {
            f.temp = s(f.ownTemp->path());
            detail::removeOnFatalSignal(f.temp);
        } else {
            f.ownTemp.reset();
            f.temp = s(QDir::tempPath());
        }
    }
    return f.temp;
}
std::string resourceDir() { return ready().resources; }
std::string documentsPath(const std::string& name) { return join(documentsDir(), name); }
std::string tempPath(const std::string& name) { return join(tempDir(), name); }

std::optional<std::string> read(const std::string& path) {
    QFile file(q(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return data.toStdString();
}

bool write(const std::string& path, const std::string& content) {
    // Written beside the target and renamed over it, so a reader sees either
    // the old content or the new, never a part.
    QSaveFile file(q(path));
    if (!file.open(QIODevice::WriteOnly)) return false;
    if (file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeScratch(const std::string& path, const std::string& content) {
    if (path.empty()) return false;
    // Written beside the target under a name no one else uses, then renamed
    // over it: a reader (a web view loading the page) sees the old or the new.
    QTemporaryFile file(q(path) + ".XXXXXX");
    file.setAutoRemove(true);
    if (!file.open()) return false;
    if (file.write(content.data(), static_cast<qint64>(content.size())) != static_cast<qint64>(content.size()) ||
        !file.flush())
        return false;
    std::error_code ec;
    std::filesystem::rename(file.fileName().toStdString(), path, ec);
    if (ec) return false;
    file.setAutoRemove(false);  // it is the target now
    return true;
}

bool exists(const std::string& path) { return !path.empty() && QFileInfo::exists(q(path)); }

bool remove(const std::string& path) { return !path.empty() && QFile::remove(q(path)); }

}  // namespace files
}  // namespace engine
