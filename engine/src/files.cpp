// The app's folders (documents, temporary, resources), whole-file reading and
// writing, and the choice of an image's resolution variant.
#include "internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>
#include <unordered_map>

namespace engine {
namespace {

struct Folders {
    bool ready = false;
    std::string documents, temp, resources;
    std::unique_ptr<QTemporaryDir> ownTemp;  // set when the engine made the temporary folder
    // Existence of files under the resource folder, which does not change
    // while the app runs; resolveImage asks for every image drawn.
    std::unordered_map<std::string, bool> resourceExists;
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
std::string variant(const std::string& path, const char* suffix) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
        return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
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

    f.ownTemp.reset();
    if (tempDir.empty()) {
        f.ownTemp = std::make_unique<QTemporaryDir>(QDir::tempPath() + "/legal-client-XXXXXX");
        f.temp = f.ownTemp->isValid() ? s(f.ownTemp->path()) : s(QDir::tempPath());
    } else {
        f.temp = withoutTrailingSlash(tempDir);
        QDir().mkpath(q(f.temp));
    }

    f.resources = resourceDir.empty() ? s(QCoreApplication::applicationDirPath())
                                      : withoutTrailingSlash(resourceDir);
}

void removeOwnTempDir() {
    Folders& f = folders();
    f.ownTemp.reset();  // removes the folder and everything in it
}

std::pair<std::string, double> resolveImage(const std::string& file, double scale) {
    Folders& f = ready();
    const std::string path = isAbsolute(file) ? file : join(f.resources, file);
    if (scale >= 3) {
        if (auto p = variant(path, "@3x"); fileExists(p)) return {p, 3};
    }
    if (scale >= 2) {
        if (auto p = variant(path, "@2x"); fileExists(p)) return {p, 2};
    }
    return {path, 1};
}

}  // namespace detail

namespace files {

std::string documentsDir() { return ready().documents; }
std::string tempDir() { return ready().temp; }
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

bool exists(const std::string& path) { return !path.empty() && QFileInfo::exists(q(path)); }

bool remove(const std::string& path) { return !path.empty() && QFile::remove(q(path)); }

}  // namespace files
}  // namespace engine
