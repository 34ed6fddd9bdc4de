/*
 * Exercises timers, next-frame work, tweens, scene changes, overlays and alerts by moving app time
 * with rt().step and then checking what has happened. Callbacks append to local lists or counters,
 * so the checks cover order and number of calls as well as end state. A step must carry time past
 * a timer, tween or transition before its result is checked, so the step lengths here are chosen
 * to land on one side or the other of a deadline.
 */
#include "engine_fixture.h"

#include <string>
#include <vector>

using namespace engine;

TEST_F(EngineTest, TimersFireOnAppTimeAndCancel) {
    std::vector<std::string> fired;
    timer(3000, [&] { fired.push_back("cover"); });
    auto latch = timer(5000, [&] { fired.push_back("latch"); });
    int ticks = 0;
    auto repeat = timer(100, [&] { ++ticks; }, 3);
    // The steps add up: 2990 is just short of the 3000 timer, and 20 more makes 3010, just past
    // it.
    rt().step(2990);
    EXPECT_TRUE(std::find(fired.begin(), fired.end(), "cover") == fired.end());
    rt().step(20);
    EXPECT_EQ(fired, std::vector<std::string>{"cover"});
    latch.cancel();
    // Time reaches 6010, beyond the 5000 at which the cancelled timer would have fired.
    rt().step(3000);
    EXPECT_EQ(fired, std::vector<std::string>{"cover"});
    // The last argument of the repeating timer limits it to three calls, after which its handle is
    // no longer active.
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(repeat.active());
    EXPECT_FALSE(animating());
}

TEST_F(EngineTest, NextFrameWorkWaitsForTheFrameAfterTheOneUnderWay) {
    const long start = rt().framesDrawn();
    std::vector<long> ranIn;
    // Inside a callback the count already includes the frame under way, so work run by the first
    // frame records 1, not 0.
    auto frameNow = [&] { return rt().framesDrawn() - start; };
    // Asked between frames: the coming frame runs it.
    nextFrame([&] { ranIn.push_back(frameNow()); });
    // Asked from inside a frame (a timer of the first frame): not that frame, the next.
    timer(0, [&] { nextFrame([&] { ranIn.push_back(frameNow()); }); });
    rt().step(1000.0 / 30);
    EXPECT_EQ(ranIn, std::vector<long>{1});
    rt().step(1000.0 / 30);
    EXPECT_EQ(ranIn, (std::vector<long>{1, 2}));
    EXPECT_FALSE(animating());
}

TEST_F(EngineTest, TweenEndsOnTargetOnceAndRemovalEndsItSilently) {
    auto moving = Rect::make(nullptr, {.x = 0, .y = 0, .width = 10, .height = 10});
    auto removed = Rect::make(nullptr, {.x = 0, .y = 0, .width = 10, .height = 10});
    int completed = 0, removedCompleted = 0;
    tween(moving, {.x = 100.0, .alpha = 0.5, .time = 300, .onComplete = [&] { ++completed; }});
    tween(removed, {.x = 100.0, .time = 300, .onComplete = [&] { ++removedCompleted; }});
    rt().step(150);
    EXPECT_GT(moving->x(), 0);
    EXPECT_LT(moving->x(), 100);
    // Removed halfway through its 300 ms; the next step takes time to 550, where a surviving tween
    // would have completed.
    removed->removeSelf();
    rt().step(400);
    EXPECT_DOUBLE_EQ(moving->x(), 100);
    EXPECT_DOUBLE_EQ(moving->alpha(), 0.5);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(removedCompleted, 0);
}

namespace {
// Writes each lifecycle call to a log shared by reference, so calls from several scenes end up in
// one sequence. It also keeps the params given to beforeShow, for comparing table identity later.
struct Recorder : Scene {
    Recorder(std::string n, std::vector<std::string>& log) : n_(std::move(n)), log_(log) {}
    void onCreate(const Params&) override { log_.push_back(n_ + ".create"); }
    void beforeShow(const Params& p) override { log_.push_back(n_ + ".beforeShow"); shown = p; }
    void afterShow(const Params&) override { log_.push_back(n_ + ".afterShow"); }
    void beforeHide() override { log_.push_back(n_ + ".beforeHide"); }
    void afterHide() override { log_.push_back(n_ + ".afterHide"); }
    std::string n_;
    std::vector<std::string>& log_;
    Params shown;
};
}  // namespace

TEST_F(EngineTest, ScenesRunTheLifecycleInOrderAndBuildOnce) {
    std::vector<std::string> log;
    auto& m = scenes();
    m.add("a", [&] { return std::make_unique<Recorder>("a", log); });
    m.add("b", [&] { return std::make_unique<Recorder>("b", log); });
    m.gotoScene("a");
    auto params = Table::make({{"id", "7"}});
    m.gotoScene("b", {.effect = "slideLeft", .time = 500, .params = params});
    EXPECT_TRUE(m.transitioning());
    // 600 outlasts the 500 ms slide; the after calls of both scenes come only once the transition
    // ends.
    rt().step(600);
    EXPECT_FALSE(m.transitioning());
    m.gotoScene("a", {.effect = "fade", .time = 300});
    rt().step(400);
    // Each create appears once although "a" is shown twice. The incoming scene is built before the
    // outgoing one hears beforeHide, and afterHide comes before the other's afterShow.
    const std::vector<std::string> expected = {
        "a.create",     "a.beforeShow", "a.afterShow", "b.create",    "a.beforeHide", "b.beforeShow",
        "a.afterHide",  "b.afterShow",  "b.beforeHide", "a.beforeShow", "b.afterHide", "a.afterShow"};
    EXPECT_EQ(log, expected);
    // The screen receives the very table it was given.
    EXPECT_EQ(static_cast<Recorder*>(m.scene("b"))->shown.get(), params.get());
    EXPECT_EQ(m.currentName(), "a");
}

TEST_F(EngineTest, ScreensTakeNoTouchesWhileTheyMoveAndOverlaysBlockBeneath) {
    std::vector<std::string> log;
    auto& m = scenes();
    int taps = 0;
    struct Tappable : Scene {
        int* taps;
        explicit Tappable(int* t) : taps(t) {}
        void onCreate(const Params&) override {
            // Centred at 160, 240, it fills the 320 x 480 screen, so a missed tap can't be blamed
            // on its position.
            auto r = Rect::make(viewPtr(), {.x = 160, .y = 240, .width = 320, .height = 480});
            r->onTap([this] { ++*taps; });
        }
    };
    m.add("a", [&] { return std::make_unique<Tappable>(&taps); });
    m.add("b", [&] { return std::make_unique<Tappable>(&taps); });
    m.add("overlay", [&] { return std::make_unique<Recorder>("overlay", log); });
    m.gotoScene("a");
    m.gotoScene("b", {.effect = "slideLeft", .time = 500});
    // Only 100 of the slide's 500 ms have passed, so neither screen may count the tap.
    rt().step(100);
    tap(160, 240);
    EXPECT_EQ(taps, 0);
    rt().step(500);
    tap(160, 240);
    EXPECT_EQ(taps, 1);
    // The overlay's scene creates no objects of its own, so it is isModal that keeps the tap from
    // "b", which stays the current scene.
    m.showOverlay("overlay", {.isModal = true});
    tap(160, 240);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(m.overlayName(), "overlay");
    EXPECT_EQ(m.currentName(), "b");
    m.hideOverlay("slideRight", 300);
    rt().step(400);
    tap(160, 240);
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(log.back(), "overlay.afterHide");
}

TEST_F(EngineTest, ANewerAlertDismissesTheOlderWithoutItsCallback) {
    std::vector<int> pressed;
    // Adding 100 marks this alert's presses, so a call to the dismissed alert's callback would
    // show up in the list.
    showAlert("错误", "first", {"确认"}, [&](int i) { pressed.push_back(100 + i); });
    showAlert("注意", "是否确定要关闭？", {"确认", "取消"}, [&](int i) { pressed.push_back(i); });
    EXPECT_EQ(currentAlert().title, "注意");
    // The alert takes every touch on the screen beneath.
    bool beneath = false;
    auto r = Rect::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480});
    r->onTap([&] { beneath = true; });
    tap(10, 10);
    EXPECT_FALSE(beneath);
    // Buttons count from zero: 1 is the second label, and the callback receives that same index.
    EXPECT_TRUE(pressAlertButton(1));
    EXPECT_EQ(pressed, std::vector<int>{1});
    EXPECT_FALSE(alertShowing());
    tap(10, 10);
    EXPECT_TRUE(beneath);
}
