// The running app when a slide is cut short: home's tile opens its list, the
// back key comes before the 500 ms slide ends, and home's tiles still open
// their screens afterwards.
#include <engine/clock.h>

#include "../support/app_fixture.h"

#include <engine/automation/inspect.h>
#include "scenes/scenes.h"

namespace {

class InterruptedSlides : public AppTest {
protected:
    void SetUp() override {
        testRuntime().reset();
        AppTest::SetUp();
        registerAllScenes();
        startHome();
    }
    void TearDown() override {
        app.reset();
        testRuntime().reset();
    }

    // The centre of the topmost visible object with this label, from the display tree.
    static bool centreOf(const nlohmann::json& node, const std::string& label, double& x, double& y) {
        bool found = false;
        if (node.value("visible", true) && node.value("label", "") == label) {
            x = node.value("x", 0.0) + node.value("width", 0.0) / 2;
            y = node.value("y", 0.0) + node.value("height", 0.0) / 2;
            found = true;
        }
        if (node.contains("children"))
            for (const auto& c : node["children"])
                if (centreOf(c, label, x, y)) found = true;
        return found;
    }
    void tapLabel(const std::string& label) {
        double x = 0, y = 0;
        ASSERT_TRUE(centreOf(engine::dumpTree(), label, x, y)) << label;
        testRuntime().touch(0, x, y);
        step(33);
        testRuntime().touch(2, x, y);
        step(33);
    }
    void backKey() {
        testRuntime().key("back", "down");
        testRuntime().key("back", "up");
    }
    // Answers every open request with an empty list and lets the indicator go.
    void answerAll() {
        for (int i = 0; i < 8 && !http->pending.empty(); ++i)
            http->answer(200, R"({"success":true,"response":{"total":0,"list":[]}})",
                         {{"Content-Type", "application/json"}});
        step(1200);
    }
};

}  // namespace

TEST_F(InterruptedSlides, BackBeforeTheSlideEndsLeavesHomeWorking) {
    ASSERT_EQ(app->navigator().getCurrentSceneName(), "home");
    for (double cut : {33.0, 100.0, 250.0, 450.0}) {
        SCOPED_TRACE(cut);
        tapLabel("找律师列表");
        ASSERT_EQ(app->navigator().getCurrentSceneName(), "listLawyer");
        step(cut);
        backKey();
        step(600);
        answerAll();
        EXPECT_FALSE(engine::scenes().transitioning());
        EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
        EXPECT_FALSE(engine::activityIndicatorShown());
    }
    // A tile still opens its screen, and that screen's back key still returns.
    tapLabel("找法院列表");
    step(600);
    answerAll();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listCourt");
    backKey();
    step(600);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
}

TEST_F(InterruptedSlides, BackWhileTheSearchOverlaySlidesInLeavesHomeWorking) {
    for (double cut : {33.0, 200.0, 370.0}) {
        SCOPED_TRACE(cut);
        tapLabel("找律师");  // the text part of the tile: the search overlay
        ASSERT_EQ(engine::scenes().overlayName(), "search");
        step(cut);
        backKey();
        step(600);
        answerAll();
        EXPECT_FALSE(engine::scenes().transitioning());
        EXPECT_EQ(engine::scenes().overlayName(), "");
    }
    tapLabel("找律师列表");
    step(600);
    answerAll();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listLawyer");
}
