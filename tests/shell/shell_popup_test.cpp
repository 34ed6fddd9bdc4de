// The popup overlay: its box, its buttons' callbacks, and the caller's
// fields taken down while it covers them.
#include "../support/app_fixture.h"

#include <engine/automation/inspect.h>

using nlohmann::json;

namespace {

// Flattens the dump with each parent ahead of its children. The copies keep their own children,
// but callers read only the node's own fields.
void collect(const json& node, std::vector<json>& out) {
    out.push_back(node);
    if (node.contains("children"))
        for (const auto& c : node["children"]) collect(c, out);
}

// Visible objects of this kind showing this text (or label).
std::vector<json> find(const std::string& kind, const std::string& text) {
    // The hits are copies from a dump taken at this moment, so their positions and visibility go
    // stale once the screen changes; search again after stepping.
    std::vector<json> all, hits;
    collect(engine::dumpTree(), all);
    for (const auto& n : all) {
        const bool shows = n.value("text", "") == text || n.value("label", "") == text;
        if (n.value("kind", "") == kind && shows && n.value("visible", false)) hits.push_back(n);
    }
    return hits;
}

// x and y are the node's top left corner, so x 100 with width 80 is touched at 140. The touch
// starts with 0 and ends with 2 in the same place. No time passes here, so the caller has to step
// before checking the effect.
void tapCentre(const json& n) {
    const double x = n["x"].get<double>() + n["width"].get<double>() / 2;
    const double y = n["y"].get<double>() + n["height"].get<double>() / 2;
    testRuntime().touch(0, x, y);
    testRuntime().touch(2, x, y);
}

class PopupTest : public AppTest {
protected:
    // The base SetUp builds the App, so the scenes and hooks can be attached only after it. The
    // hooks cast the info to int, and std::any_cast throws on another type, so a test here that
    // passes info must pass an int.
    void SetUp() override {
        AppTest::SetUp();
        shell::registerShellScenes(app->services());
        app->alerts().coveredFields().takeDown = [this](const std::any& info) { removed.push_back(std::any_cast<int>(info)); };
        app->alerts().coveredFields().putBack = [this](const std::any& info) { recreated.push_back(std::any_cast<int>(info)); };
    }
    // Closes a popup that a failed test left open. The hooks write to this fixture's vectors, so
    // the closing is stepped through here, while those still exist.
    void TearDown() override {
        if (!engine::scenes().overlayName().empty()) engine::scenes().hideOverlay("", 0);
        step(500);
    }
    std::vector<int> removed, recreated;
};

}  // namespace

// Callbacks belong to labels by position: the second label is tapped and only the second callback
// may run. The info 7 goes to takeDown when the popup opens and the same value to putBack when it
// closes.
TEST_F(PopupTest, ButtonsRunTheirCallbackAndClose) {
    std::vector<std::string> pressed;
    app->alerts().showAlert("注意", "是否确定要关闭？",
                   {[&] { pressed.push_back("确认"); }, [&] { pressed.push_back("取消"); }}, std::any(7),
                   std::vector<std::string>{"确认", "取消"});
    step(500);
    EXPECT_EQ(engine::scenes().overlayName(), "popup");
    EXPECT_EQ(removed, std::vector<int>{7});
    EXPECT_EQ(find("text", "注意").size(), 1u);
    EXPECT_EQ(find("text", "是否确定要关闭？").size(), 1u);
    auto confirm = find("button", "确认"), cancel = find("button", "取消");
    ASSERT_EQ(confirm.size(), 1u);
    ASSERT_EQ(cancel.size(), 1u);
    EXPECT_LT(confirm[0]["x"].get<double>(), cancel[0]["x"].get<double>());  // left to right

    // The dim layer around the box takes the tap and nothing happens.
    testRuntime().touch(0, 5, 5);
    testRuntime().touch(2, 5, 5);
    step(500);
    // A tap outside neither answers nor closes the popup, so the buttons found earlier are still
    // in place for the tap that follows.
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(engine::scenes().overlayName(), "popup");

    tapCentre(cancel[0]);
    step(600);
    EXPECT_EQ(pressed, std::vector<std::string>{"取消"});
    EXPECT_EQ(engine::scenes().overlayName(), "");
    EXPECT_EQ(recreated, std::vector<int>{7});
    EXPECT_TRUE(find("button", "确认").empty());  // the box is gone
}

// Without labels the popup shows a single OK that is not tied to the callback passed, so ran stays
// 0. No info is given either, so neither hook is called.
TEST_F(PopupTest, WithoutButtonsOneOkAndNoCallbacks) {
    int ran = 0;
    app->alerts().showAlert("标题", "消息", {[&] { ++ran; }});
    step(500);
    auto ok = find("button", "OK");
    ASSERT_EQ(ok.size(), 1u);
    tapCentre(ok[0]);
    step(600);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(engine::scenes().overlayName(), "");
    EXPECT_TRUE(removed.empty());
    EXPECT_TRUE(recreated.empty());
}

// The back key counts as no answer: the callback is skipped, but the covered fields must still be
// put back or the caller would stay without them.
TEST_F(PopupTest, BackKeyClosesWithoutCallbacks) {
    int ran = 0;
    app->alerts().showAlert("注意", "消息", {[&] { ++ran; }}, std::any(3), std::vector<std::string>{"确认"});
    step(500);
    app->navigator().handleBackKey();
    step(600);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(engine::scenes().overlayName(), "");
    EXPECT_EQ(recreated, std::vector<int>{3});
}

namespace {

// The app on an iPhone with iOS 8, where the popup stands in for native alerts.
class OlderIOSPopupTest : public AppTest {
protected:
    // The device is set before the base SetUp builds the App, so the App sees the older phone from
    // its start. The base resets the runtime once more, and the device choice has to outlast that,
    // which the test confirms by asserting olderIOS first.
    void SetUp() override {
        testRuntime().reset();
        ASSERT_TRUE(testRuntime().setDevice("iphone4s-ios8"));
        AppTest::SetUp();
        registerAllScenes();
        startHome();
    }
    // The App goes before the runtime it runs on is reset. The runtime is shared by the whole
    // process, so the device is set back for the tests that follow.
    void TearDown() override {
        app.reset();
        testRuntime().reset();
        testRuntime().setDevice("iphone6");
    }
    double barAlpha() { return app->tabBar().bar()->alpha(); }
};

}  // namespace

TEST_F(OlderIOSPopupTest, ClosingThePopupOverATabScreenGivesTheTabBarBack) {
    ASSERT_TRUE(app->alerts().olderIOS());
    ASSERT_EQ(app->navigator().getCurrentSceneName(), "home");
    ASSERT_EQ(barAlpha(), 1);

    // Home is the only entry and a tab screen, so the back key asks whether to close instead of
    // going back; that question is the popup under test.
    app->navigator().handleBackKey();  // the close question
    step(500);
    ASSERT_EQ(engine::scenes().overlayName(), "popup");
    EXPECT_EQ(barAlpha(), 0) << "the popup covers the bar";
    auto cancel = find("button", "取消");
    ASSERT_EQ(cancel.size(), 1u);
    tapCentre(cancel[0]);
    step(600);
    EXPECT_EQ(engine::scenes().overlayName(), "");
    EXPECT_EQ(barAlpha(), 1) << "home's tab bar is back";
    EXPECT_TRUE(app->tabBar().shown());

    // A popup whose button moves on to a screen without the bar leaves the
    // bar to that screen.
    app->alerts().showAlert("注意", "消息",
                            {[this] { app->navigator().forwardTo("lawyer", engine::Table::make({{"id", 1}})); }}, {},
                            std::vector<std::string>{"确认"});
    step(500);
    auto ok = find("button", "确认");
    ASSERT_EQ(ok.size(), 1u);
    tapCentre(ok[0]);
    // A longer step than for a plain close, because the slide to the lawyer screen has to finish
    // as well before the bar is judged.
    step(1200);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
    EXPECT_EQ(barAlpha(), 0) << "a profile has no tab bar, and the closing popup does not bring it back";
}
