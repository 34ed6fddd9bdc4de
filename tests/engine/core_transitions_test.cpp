// Screen changes and overlays interrupted by one another: whatever comes in
// the middle of a slide, the manager ends with one screen at rest on display,
// every lifecycle call paired, no blocker left up, and taps reaching the
// screen again.
#include "engine_fixture.h"

#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A full-screen screen that counts its taps and its lifecycle calls.
struct Counted : Scene {
    // The map belongs to the fixture and is shared by all the scenes of a test; the scene's name
    // in each key keeps their counts apart.
    explicit Counted(std::map<std::string, int>& calls) : calls_(calls) {}
    void onCreate(const Params&) override {
        auto r = Rect::make(viewPtr(), {.x = 160, .y = 240, .width = 320, .height = 480});
        r->onTap([this] { ++calls_[name() + ".tap"]; });
    }
    void beforeShow(const Params&) override { ++calls_[name() + ".beforeShow"]; }
    void afterShow(const Params&) override { ++calls_[name() + ".afterShow"]; }
    void beforeHide() override { ++calls_[name() + ".beforeHide"]; }
    void afterHide() override { ++calls_[name() + ".afterHide"]; }
    std::map<std::string, int>& calls_;
};

class Transitions : public EngineTest {
protected:
    // Registers factories only; a screen is built when first asked for. They capture the fixture,
    // so every scene counts into its `calls`. Tests that need another screen add it themselves.
    void SetUp() override {
        EngineTest::SetUp();
        for (const char* n : {"a", "b", "c", "overlay"})
            scenes().add(n, [this] { return std::make_unique<Counted>(calls); });
    }
    // Looks before indexing, so asking about a hook that never ran gives 0 without adding an
    // entry.
    int count(const std::string& key) { return calls.count(key) ? calls[key] : 0; }
    // One case of a table: a clean runtime with "a" on display, no calls counted.
    SceneManager& freshOnA() {
        // The counts are cleared after the reset and before "a" is shown, so they hold nothing
        // from the previous case but do include the first beforeShow and afterShow of "a". SetUp
        // has to run again to register the scenes on the reset runtime.
        rt().reset();
        calls.clear();
        SetUp();
        scenes().gotoScene("a");
        return scenes();
    }

    // The end state every interruption must reach: `expected` on display at
    // rest, the other screens hidden, each show and hide paired, no movement
    // left, and a tap landing on `expected`.
    void expectAtRestOn(const std::string& expected) {
        auto& m = scenes();
        EXPECT_FALSE(m.transitioning());
        EXPECT_EQ(m.currentName(), expected);
        for (const char* n : {"a", "b", "c"}) {
            const std::string s = n;
            // A screen that no step asked for may not have been built, and then has no view to
            // check. Its counts below compare 0 with 0.
            if (Scene* sc = m.scene(s)) {
                EXPECT_EQ(sc->view().visible(), s == expected) << s;
                if (s == expected) {
                    EXPECT_DOUBLE_EQ(sc->view().x(), 0) << s;
                    EXPECT_DOUBLE_EQ(sc->view().alpha(), 1) << s;
                }
            }
            // Compares the two counts and not a fixed number, so the check holds however often a
            // case showed the screen.
            EXPECT_EQ(count(s + ".beforeShow"), count(s + ".afterShow")) << s;
            EXPECT_EQ(count(s + ".beforeHide"), count(s + ".afterHide")) << s;
        }
        // Taps may have been counted earlier in the test, so only the difference matters: exactly
        // one more, neither lost nor delivered twice.
        const int before = count(expected + ".tap");
        tap(160, 240);
        EXPECT_EQ(count(expected + ".tap"), before + 1) << "a tap no longer reaches " << expected;
    }

    std::map<std::string, int> calls;
};

}  // namespace

TEST_F(Transitions, BackDuringASlideLandsOnceAndTapsStillWork) {
    auto& m = scenes();
    m.gotoScene("a");
    m.gotoScene("b", {.effect = "slideLeft", .time = 500});
    rt().step(100);
    // The back key in the middle of the slide: the slide ends at once, the way back runs.
    m.gotoScene("a", {.effect = "slideRight", .time = 500});
    // Checked before any step: the second gotoScene itself has to finish the first slide, with its
    // afterShow and afterHide, before it starts its own.
    EXPECT_EQ(count("b.afterShow"), 1);
    EXPECT_EQ(count("a.afterHide"), 1);
    EXPECT_TRUE(m.transitioning());
    rt().step(600);
    expectAtRestOn("a");
    EXPECT_EQ(count("b.afterHide"), 1);
    // Once for the first showing and once for the return.
    EXPECT_EQ(count("a.afterShow"), 2);
    // And the next screen still opens.
    m.gotoScene("b", {.effect = "slideLeft", .time = 500});
    rt().step(600);
    expectAtRestOn("b");
}

TEST_F(Transitions, ScreensAskedForDuringASlideReplaceIt) {
    // One request made while earlier movements may still run. With `at` 0 no time passes, so it
    // falls into the same frame as the one before.
    struct Step {
        double at;  // ms after the previous step
        std::string scene, effect;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string end;
    };
    // Every case begins with a 500 ms slide from "a" to "b" already started, and the last screen
    // asked for must win. In the chain the requests come at 250, 500 and 750 ms, each halfway
    // through the movement started by the one before.
    const std::vector<Case> cases = {
        {"a third screen mid-slide", {{100, "c", "slideLeft"}}, "c"},
        {"the arriving screen again", {{100, "b", "slideLeft"}}, "b"},
        {"back at once, no effect", {{100, "a", ""}}, "a"},
        {"during a fade's first half", {{0, "b", "fade"}, {100, "c", "crossFade"}}, "c"},
        {"three in one frame", {{100, "c", "slideLeft"}, {0, "a", "slideRight"}, {0, "b", "fromRight"}}, "b"},
        {"a chain, each mid-slide", {{250, "c", "slideLeft"}, {250, "a", "slideRight"}, {250, "c", "slideUp"}}, "c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& m = freshOnA();
        m.gotoScene("b", {.effect = "slideLeft", .time = 500});
        for (const auto& s : c.steps) {
            rt().step(s.at);
            m.gotoScene(s.scene, {.effect = s.effect, .time = 500});
        }
        // Longer than the 500 ms of the last movement, whichever step started it.
        rt().step(700);
        expectAtRestOn(c.end);
    }
}

TEST_F(Transitions, OverlaysShownOrHiddenMidMovementLeaveNoBlocker) {
    // `run` leaves the manager in the middle of something; the loop below then lets time pass and
    // makes the same checks for every case.
    struct Case {
        const char* what;
        std::function<void(SceneManager&, Runtime&)> run;
    };
    const SceneOptions modal{.effect = "slideUp", .time = 400, .isModal = true};
    const std::vector<Case> cases = {
        {"shown and hidden during a slide",
         [&](SceneManager& m, Runtime& r) {
             m.gotoScene("b", {.effect = "slideLeft", .time = 500});
             r.step(100);
             m.showOverlay("overlay", modal);
             r.step(100);
             // At 200 ms both the screen's slide and the overlay's entrance, due to end at 500 ms,
             // are still running when the overlay is told to leave.
             m.hideOverlay("slideDown", 400);
         }},
        {"hidden while it slides in",
         [&](SceneManager& m, Runtime& r) {
             m.showOverlay("overlay", modal);
             r.step(100);
             m.hideOverlay("slideDown", 400);
         }},
        {"hidden at once while it slides in",
         [&](SceneManager& m, Runtime& r) {
             m.showOverlay("overlay", modal);
             r.step(100);
             // No effect given: the overlay goes at once, cutting short an entrance that has run
             // 100 of its 400 ms.
             m.hideOverlay();
         }},
        {"shown during a slide, the screen changed under it",
         [&](SceneManager& m, Runtime& r) {
             m.gotoScene("b", {.effect = "slideLeft", .time = 500});
             r.step(100);
             m.showOverlay("overlay", modal);
             r.step(100);
             // Nothing here hides the overlay, yet the checks below expect it gone: changing the
             // screen has to close it as well.
             m.gotoScene("a", {.effect = "slideRight", .time = 500});
         }},
        {"hidden twice",
         [&](SceneManager& m, Runtime& r) {
             m.showOverlay("overlay", modal);
             // 500 ms outlasts the 400 ms entrance, so the overlay is at rest when first hidden.
             // The second hide then arrives 100 ms into the way out and must not leave the hooks
             // unpaired.
             r.step(500);
             m.hideOverlay("slideDown", 400);
             r.step(100);
             m.hideOverlay("fade", 400);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& m = freshOnA();
        c.run(m, rt());
        rt().step(1000);
        EXPECT_EQ(m.overlayName(), "");
        EXPECT_FALSE(m.scene("overlay")->view().visible());
        EXPECT_EQ(count("overlay.beforeShow"), count("overlay.afterShow"));
        EXPECT_EQ(count("overlay.beforeHide"), count("overlay.afterHide"));
        // The cases end on different screens, "b" for the first and "a" for the rest, so the
        // current name is taken as given. What counts is that it rests properly and gets the tap,
        // which a leftover blocker would swallow.
        expectAtRestOn(m.currentName());
    }
}

TEST_F(Transitions, AnOverlayShownAgainWhileLeavingStaysUp) {
    auto& m = scenes();
    m.gotoScene("a");
    m.showOverlay("overlay", {.effect = "slideUp", .time = 400, .isModal = true});
    rt().step(500);
    m.hideOverlay("slideDown", 400);
    rt().step(100);
    // Asked for 100 ms into a 400 ms exit. The exit that was under way must not take the overlay
    // down later.
    m.showOverlay("overlay", {.effect = "slideUp", .time = 400, .isModal = true});
    rt().step(1000);
    EXPECT_FALSE(m.transitioning());
    EXPECT_EQ(m.overlayName(), "overlay");
    EXPECT_TRUE(m.scene("overlay")->view().visible());
    EXPECT_DOUBLE_EQ(m.scene("overlay")->view().y(), 0);
    EXPECT_EQ(count("overlay.beforeShow"), 2);
    EXPECT_EQ(count("overlay.afterShow"), 2);
    // The interrupted exit is completed and counted once, and the second showing is a full one
    // with its own pair of hooks, not a reversal of the exit.
    EXPECT_EQ(count("overlay.afterHide"), 1);
    // The overlay on display takes the tap; once hidden, the screen does.
    tap(160, 240);
    EXPECT_EQ(count("overlay.tap"), 1);
    EXPECT_EQ(count("a.tap"), 0);
    // Hidden without an effect, so the screen must be at rest and take taps with no step in
    // between.
    m.hideOverlay();
    expectAtRestOn("a");
}

TEST_F(Transitions, AMovementWhoseTweenIsCancelledStillEnds) {
    auto& m = scenes();
    m.gotoScene("a");
    m.gotoScene("b", {.effect = "slideLeft", .time = 500});
    rt().step(100);
    // Takes away the slide's tween at 100 of 500 ms, so its normal completion can't be what ends
    // the transition.
    cancelTweens(m.scene("b")->viewPtr());
    m.showOverlay("overlay", {.effect = "slideUp", .time = 400, .isModal = true});
    rt().step(100);
    cancelTweens(m.scene("overlay")->viewPtr());
    rt().step(1000);
    EXPECT_FALSE(m.transitioning());
    // The overlay must reach its resting place even though the tween moving it there was stopped
    // on the way.
    EXPECT_DOUBLE_EQ(m.scene("overlay")->view().y(), 0);
    EXPECT_EQ(count("overlay.afterShow"), 1);
    m.hideOverlay();
    // Also checks that "b", whose tween was cancelled mid-slide, came to rest at x 0 with its
    // hooks paired.
    expectAtRestOn("b");
}

TEST_F(Transitions, AScreenThatRedirectsWhileShowingLeavesOnlyTheTarget) {
    struct Redirect : Counted {
        using Counted::Counted;
        // Counts its own call first, then asks for "c" from inside a hook. The request reaches the
        // manager while the gotoScene that is showing this screen has not yet returned.
        void beforeShow(const Params& p) override {
            Counted::beforeShow(p);
            scenes().gotoScene("c", {.effect = "slideLeft", .time = 500});
        }
    };
    scenes().add("redirect", [this] { return std::make_unique<Redirect>(calls); });
    auto& m = scenes();
    m.gotoScene("a");
    m.gotoScene("redirect", {.effect = "slideLeft", .time = 500});
    rt().step(700);
    // Checked by hand because expectAtRestOn looks only at "a", "b" and "c".
    EXPECT_FALSE(m.scene("redirect")->view().visible());
    expectAtRestOn("c");
    // Two changes were asked for, but "a" was left only once, so it must hear afterHide only once.
    EXPECT_EQ(count("a.afterHide"), 1);
}
