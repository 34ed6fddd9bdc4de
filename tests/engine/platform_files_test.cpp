/*
 * Exercises the engine's folder setup, file reading and writing, and image lookup against real
 * folders on disk. The folders are process-wide state set by initFiles, so the fixture sets them
 * again before each of its tests, and the two stand-alone tests set them themselves. Results are
 * often cross-checked with Qt's own file classes. The last two tests settle which temporary folder
 * shutdownServices removes: one the engine made itself, not one it was given.
 */
#include "core/internal.h"
#include "engine_fixture.h"

#include <engine/platform.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace files = engine::files;
using namespace std::string_literals;

namespace {

std::string str(const QString& s) { return s.toStdString(); }

void touch(const std::string& path) {
    QFile f(QString::fromStdString(path));
    // A fatal assertion in a helper ends the helper alone, not the test that called it. The file
    // stays empty, which is enough where existence is all that counts.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
}

class Files : public ::testing::Test {
protected:
    void SetUp() override {
        testApp();
        // A fatal failure in SetUp keeps the test body from running, so no test works on folders
        // that could not be made.
        ASSERT_TRUE(docs.isValid() && temp.isValid() && res.isValid());
        // A trailing slash is tolerated.
        engine::detail::initFiles(str(docs.path()) + "/", str(temp.path()), str(res.path()));
    }
    // GoogleTest builds a new fixture for every test, and QTemporaryDir deletes its folder when
    // destroyed, so files of one test are not seen by the next.
    QTemporaryDir docs, temp, res;
};

TEST_F(Files, FoldersAndPaths) {
    EXPECT_EQ(files::documentsDir(), str(docs.path()));
    EXPECT_EQ(files::tempDir(), str(temp.path()));
    EXPECT_EQ(files::resourceDir(), str(res.path()));
    EXPECT_EQ(files::documentsPath("guide"), str(docs.path()) + "/guide");
    EXPECT_EQ(files::tempPath("R12.html"), str(temp.path()) + "/R12.html");
}

TEST_F(Files, WriteReadReplaceRemove) {
    // The durable write and the scratch write (temporary pages) behave alike.
    using Writer = bool (*)(const std::string&, const std::string&);
    // Both writers work on the same path, so a round must end with the file removed for the next
    // round's first checks to hold.
    for (Writer write : {Writer(&files::write), Writer(&files::writeScratch)}) {
        SCOPED_TRACE(write == Writer(&files::write) ? "write" : "writeScratch");
        const auto path = files::documentsPath("keyword");
        EXPECT_FALSE(files::exists(path));
        EXPECT_EQ(files::read(path), std::nullopt);
        EXPECT_FALSE(files::remove(path));

        // The s suffix keeps the full length, so the zero byte does not cut the content short.
        // With \xFF, which is not valid UTF-8, and the \r\n pair, a text conversion on the way
        // would show.
        const auto binary = "{\"律师\":[]}\0\xFF\r\n"s;
        ASSERT_TRUE(write(path, binary));
        EXPECT_EQ(files::read(path), binary);
        // A shorter content replaces the whole file, leaving nothing of the old one.
        ASSERT_TRUE(write(path, "true"));
        EXPECT_EQ(files::read(path), "true");
        // The empty file is there and empty, not missing.
        ASSERT_TRUE(write(path, ""));
        // An optional holding an empty string differs from nullopt, which is how a caller tells an
        // empty file from a missing one.
        EXPECT_EQ(files::read(path), ""s);
        // Nothing else is left behind in the folder by the replacing write.
        EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"keyword"});

        EXPECT_TRUE(files::remove(path));
        EXPECT_FALSE(files::exists(path));
        EXPECT_EQ(files::read(path), std::nullopt);
    }
}

TEST_F(Files, FailuresAnswerPlainly) {
    EXPECT_FALSE(files::write(files::documentsPath("no-folder/json"), "{}"));
    EXPECT_FALSE(files::writeScratch(files::documentsPath("no-folder/json"), "{}"));
    EXPECT_FALSE(files::writeScratch("", "{}"));
    // A folder in the way is not replaced by a file.
    ASSERT_TRUE(QDir(docs.path()).mkdir("taken"));
    EXPECT_FALSE(files::writeScratch(files::documentsPath("taken"), "{}"));
    // The listing takes in hidden files but no folders, so "taken" does not count, while a helper
    // file left by a refused write would.
    EXPECT_EQ(QDir(docs.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_EQ(files::read(files::documentsDir()), std::nullopt);  // a folder is not a file
    EXPECT_FALSE(files::exists(""));
    EXPECT_FALSE(files::remove(""));
}

TEST_F(Files, ResolveImagePrefersVariantsByScale) {
    const auto r = str(res.path());
    ASSERT_TRUE(QDir(res.path()).mkpath("assets"));
    // The four pictures cover every mix of variants: all has both, two lacks @3x, three lacks @2x
    // and plain has neither.
    for (const char* f : {"assets/all.png", "assets/all@2x.png", "assets/all@3x.png", "assets/two.png",
                          "assets/two@2x.png", "assets/three.png", "assets/three@3x.png", "assets/plain.jpg"})
        touch(r + "/" + f);

    struct Case {
        const char* file;
        double scale;
        std::string path;
        double factor;
    };
    // The largest existing variant not above the screen scale wins, and factor is the variant's
    // own scale, not the screen's: 2.34375 picks @2x with factor 2, while 1.99 still gets the
    // plain picture with 1.
    const Case cases[] = {
        {"assets/all.png", 1, "/assets/all.png", 1},
        {"assets/all.png", 1.99, "/assets/all.png", 1},
        {"assets/all.png", 2, "/assets/all@2x.png", 2},
        {"assets/all.png", 2.34375, "/assets/all@2x.png", 2},
        {"assets/all.png", 3, "/assets/all@3x.png", 3},
        {"assets/all.png", 4.27, "/assets/all@3x.png", 3},
        {"assets/two.png", 3.375, "/assets/two@2x.png", 2},    // no @3x: the @2x
        {"assets/three.png", 2, "/assets/three.png", 1},       // @3x is not for scale 2
        {"assets/three.png", 3, "/assets/three@3x.png", 3},
        {"assets/plain.jpg", 3, "/assets/plain.jpg", 1},
        {"assets/missing.png", 3, "/assets/missing.png", 1},   // the plain name, even if absent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " @" + std::to_string(c.scale));
        const auto [path, factor] = engine::detail::resolveImage(c.file, c.scale);
        EXPECT_EQ(path, r + c.path);
        EXPECT_EQ(factor, c.factor);
    }
}

TEST_F(Files, ResolveImageAbsolutePathsAsTheyAre) {
    // A downloaded picture in the temporary folder, its variant written later.
    const auto pic = files::tempPath("A7.jpg");
    touch(pic);
    EXPECT_EQ(engine::detail::resolveImage(pic, 2), std::make_pair(pic, 1.0));
    // The same call as before now has to give the variant, so an earlier answer without one must
    // not be remembered.
    touch(files::tempPath("A7@2x.jpg"));
    EXPECT_EQ(engine::detail::resolveImage(pic, 2), std::make_pair(files::tempPath("A7@2x.jpg"), 2.0));
}

TEST(FilesDefaults, DocumentsUnderAppDataAndOwnTemporaryFolderRemovedAtShutdown) {
    testApp();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // Set before initFiles, because the empty arguments there make it fall back on default
    // folders, and Qt on Linux takes the user's data folder from this variable.
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    engine::detail::initFiles("", "", "");

    const QString docs = QString::fromStdString(files::documentsDir());
    // The added slash demands a folder inside home; without it a sibling whose name merely starts
    // the same would pass.
    EXPECT_TRUE(docs.startsWith(home.path() + "/")) << docs.toStdString();
    EXPECT_TRUE(docs.endsWith("/Documents"));
    EXPECT_TRUE(QFileInfo(docs).isDir());

    const QString temp = QString::fromStdString(files::tempDir());
    EXPECT_TRUE(temp.startsWith(QDir::tempPath() + "/"));
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_EQ(QDir(temp).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 0);  // fresh
    // Puts a file in the folder, so the shutdown below has to remove one that is not empty.
    ASSERT_TRUE(files::write(files::tempPath("C20240101120000.jpg"), "x"));

    EXPECT_EQ(files::resourceDir(), QCoreApplication::applicationDirPath().toStdString());

    engine::detail::shutdownServices();
    EXPECT_FALSE(QFileInfo::exists(temp));
    // home is deleted when this test ends, so later tests must not find the variable still naming
    // it.
    qunsetenv("XDG_DATA_HOME");
}

TEST(FilesDefaults, GivenTemporaryFolderIsCreatedAndKept) {
    testApp();
    QTemporaryDir base;
    // Two levels are missing here, t and mp, so the parent has to be created as well.
    const std::string temp = base.path().toStdString() + "/t/mp";
    engine::detail::initFiles(base.path().toStdString() + "/docs", temp, base.path().toStdString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(temp)).isDir());
    EXPECT_TRUE(QFileInfo(base.path() + "/docs").isDir());
    engine::detail::shutdownServices();
    EXPECT_TRUE(QFileInfo(QString::fromStdString(temp)).isDir());  // not ours to remove
}

}  // namespace
