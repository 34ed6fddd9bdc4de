// A runtime ended and a second one made in the same process. Its own program
// (engine_runtime_lifetime_tests): the other engine tests share one runtime
// that lives as long as their process.
#include <engine/automation/inspect.h>
#include <engine/clock.h>
#include <engine/display.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <string>

using namespace engine;

namespace {

// A screen with what screens are made of: a filled box, an image, a text and
// a field.
struct Screen : Scene {
    std::string image;
    explicit Screen(std::string file) : image(std::move(file)) {}
    void onCreate(const Params&) override {
        Rect::make(viewPtr(), {.x = 160, .y = 240, .width = 320, .height = 480, .fill = Color{0, 0, 1, 1}});
        Image::make(viewPtr(), {.file = image, .x = 40, .y = 40});
        Text::make(viewPtr(), {.text = "第二页", .x = 160, .y = 300});
        TextField::make(viewPtr().get(), {.x = 160, .y = 400, .width = 200, .height = 30, .placeholder = "姓名"});
    }
};

bool treeHolds(const nlohmann::json& node, const std::string& key, const std::string& value) {
    if (node.contains(key) && node[key] == value) return true;
    if (node.contains("children"))
        for (const auto& c : node["children"])
            if (treeHolds(c, key, value)) return true;
    return false;
}

}  // namespace

TEST(RuntimeLifetime, ARuntimeEndsCleanlyAndTheNextOneWorksLikeTheFirst) {
    static int argc = 1;
    static char name[] = "engine_runtime_lifetime_tests";
    static char* argv[] = {name, nullptr};
    // Objects a program keeps past the end of its runtime, as a static would.
    std::vector<std::shared_ptr<DisplayObject>> keptPastTheEnd;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("runtime " + std::to_string(round + 1));
        RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        o.device = "iphone4s-ios8";
        auto runtime = std::make_unique<Runtime>(argc, argv, o);
        const std::string image = files::tempPath("red.png");
        QImage red(20, 20, QImage::Format_ARGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(QString::fromStdString(image)));

        scenes().add("screen", [image] { return std::make_unique<Screen>(image); });
        scenes().gotoScene("screen");
        setActivityIndicator(true, false);
        int fired = 0;
        timer(100, [&fired] { ++fired; });
        secureStore().set("key", "value");
        runtime->step(200);
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(scenes().currentName(), "screen");
        EXPECT_TRUE(activityIndicatorShown());
        EXPECT_EQ(secureStore().get("key").value_or(""), "value");

        // What shows is this runtime's own: the screen, its text and field,
        // the indicator, and the pixels of the box and the image.
        const auto tree = dumpTree();
        EXPECT_TRUE(treeHolds(tree, "text", "第二页"));
        EXPECT_TRUE(treeHolds(tree, "placeholder", "姓名"));
        EXPECT_TRUE(treeHolds(tree, "name", "activityIndicator"));
        const std::string shot = files::tempPath("shot.png");
        ASSERT_TRUE(screenshot(shot));
        const QImage drawn(QString::fromStdString(shot));
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.pixelColor(320, 120), QColor(Qt::blue));
        EXPECT_EQ(drawn.pixelColor(80, 80), QColor(Qt::red));

        keptPastTheEnd.push_back(Text::make(nullptr, {.text = "留下", .x = 10, .y = 10}));
        keptPastTheEnd.push_back(Image::make(nullptr, {.file = image, .x = 50, .y = 50}));
        runtime.reset();
    }
    // Let go after both runtimes have ended: detached, they go quietly.
    for (auto& k : keptPastTheEnd) EXPECT_TRUE(k->removed());
    keptPastTheEnd.clear();
}

TEST(RuntimeLifetime, TheFirstPictureIsDecodedAheadAndDrawnAsAnyOther) {
    static int argc = 1;
    static char name[] = "engine_runtime_lifetime_tests";
    static char* argv[] = {name, nullptr};
    QTemporaryDir resources;
    // Written before there is a runtime: the first picture is read before
    // the application object is made.
    QImage cover(64, 64, QImage::Format_RGB32);
    cover.fill(Qt::green);
    ASSERT_TRUE(cover.save(resources.filePath("cover.png")));
    for (const std::string first : {"cover.png", "missing.png"}) {
        SCOPED_TRACE(first);
        RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        o.device = "iphone4s-ios8";
        o.resourceDir = resources.path().toStdString();
        o.firstPicture = first;
        auto runtime = std::make_unique<Runtime>(argc, argv, o);
        auto shown = Image::make(nullptr, {.file = "cover.png", .x = 160, .y = 240, .width = 320, .height = 480});
        EXPECT_TRUE(shown->loaded());
        const std::string shot = files::tempPath("first.png");
        ASSERT_TRUE(screenshot(shot));
        EXPECT_EQ(QImage(QString::fromStdString(shot)).pixelColor(320, 480), QColor(Qt::green));
        // A first picture that is not there fails as any missing picture does.
        EXPECT_FALSE(Image::make(nullptr, {.file = "missing.png"})->loaded());
        runtime.reset();
    }
}
