/*
 * Sends simulated taps and drags to rectangles, tables, scroll views, buttons and the activity
 * indicator, and checks which listener hears them. The listeners write to local logs and counters
 * captured by reference, which a test clears before a step whose reports it wants alone. After a
 * drag the tests step the clock, because gliding and springing back go on once the finger is up.
 * Scroll offsets are 0 at the top and negative further down. One test sends no touch and reads the
 * accessibility tree instead.
 */
#include "engine_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QWidget>
#include <map>

using namespace engine;

TEST_F(EngineTest, TapsReachTheTopmostListenerAndPassThroughOnlyWhenAsked) {
    std::vector<std::string> log;
    auto below = Rect::make(nullptr, {.x = 100, .y = 100, .width = 100, .height = 100});
    below->onTap([&] { log.push_back("below"); });
    auto clear = Rect::make(nullptr, {.x = 100, .y = 100, .width = 100, .height = 100});
    clear->setAlpha(0);  // transparent objects take nothing unless hit-testable
    clear->onTap([&] { log.push_back("clear"); });
    tap(100, 100);
    EXPECT_EQ(log, std::vector<std::string>{"below"});

    auto through = Rect::make(nullptr, {.x = 100, .y = 100, .width = 100, .height = 100});
    // Returning false passes the tap on to the object underneath. The log then reads "below" from
    // the first tap, followed by "through" and "below" from this one.
    through->onTapThrough([&] { log.push_back("through"); return false; });
    tap(100, 100);
    EXPECT_EQ(log, (std::vector<std::string>{"below", "through", "below"}));

    log.clear();
    clear->setHitTestable(true);
    // "through" was made later and lies above "clear", so without this it would be asked first and
    // log too.
    clear->toFront();
    tap(100, 100);
    EXPECT_EQ(log, std::vector<std::string>{"clear"});
    // A tap where the finger moved is no tap.
    log.clear();
    rt().touch(0, 100, 100);
    rt().touch(1, 100, 130);
    rt().touch(2, 100, 130);
    EXPECT_TRUE(log.empty());
}

TEST_F(EngineTest, ClippingContainersHideAndShieldWhatLiesOutside) {
    auto box = Group::make(nullptr);
    box->setPosition(100, 100);
    box->setClip(40, 40);
    int taps = 0;
    // A child's position counts from its group: 0, 0 here is 100, 100 on the screen, so the
    // rectangle spans x from 0 to 200.
    auto wide = Rect::make(box, {.x = 0, .y = 0, .width = 200, .height = 40});
    wide->onTap([&] { ++taps; });
    tap(110, 100);
    tap(180, 100);  // inside the rectangle but outside the clip
    EXPECT_EQ(taps, 1);
}

TEST_F(EngineTest, TableViewDrawsOnlyRowsInViewAndReportsLimitsOncePerGesture) {
    std::vector<std::string> limits;
    std::vector<int> released;
    int rendered = 0;
    auto tv = TableView::make(nullptr, {.left = 0, .top = 0, .width = 320, .height = 400,
                                        .onRowRender = [&](const RowRenderEvent& e) {
                                            ++rendered;
                                            Text::make(e.row, {.text = "row " + std::to_string(e.index), .x = 100, .y = 20});
                                        },
                                        .onRowTouch = [&](const RowTouchEvent& e) {
                                            if (e.phase == RowTouchEvent::Phase::Release) released.push_back(e.index);
                                        },
                                        .listener = [&](const ScrollEvent& e) {
                                            if (e.phase == ScrollEvent::Phase::LimitReached) limits.push_back(e.direction);
                                        }});
    for (int i = 0; i < 1000; ++i) tv->insertRow({.height = 40});
    EXPECT_EQ(tv->numRows(), 1000);
    // Ten rows of 40 fill the 400 units in view; the bound leaves room for two more at the edges.
    EXPECT_LE(tv->drawnRows(), 12);
    tap(160, 60);  // row 1
    EXPECT_EQ(released, std::vector<int>{1});

    // A drag scrolls and is no row release; the rows drawn follow the view.
    drag(160, 350, 50);
    rt().step(3000);
    EXPECT_EQ(released.size(), 1u);
    // The finger moves up 300 units, and the offset goes below 0 as later rows come into view.
    EXPECT_LT(tv->contentOffset(), -200);
    EXPECT_LE(tv->drawnRows(), 14);

    // Pulling at the top end reports "down" once for the whole gesture.
    tv->scrollToY(0);
    limits.clear();
    drag(160, 50, 300, 20);
    rt().step(1000);
    // The pull goes on well past the limit, so a report per movement would give several entries
    // here.
    EXPECT_EQ(limits, std::vector<std::string>{"down"});

    // Scrolled to the end, a push further reports "up".
    tv->scrollToY(-1e9);
    limits.clear();
    drag(160, 350, 50);
    rt().step(1000);
    EXPECT_EQ(limits, std::vector<std::string>{"up"});
    // 1000 rows of 40 are 40000 high, so the last offset that fills the view is 400 - 40000 =
    // -39600. The huge jump was held there, and the push has sprung back.
    EXPECT_NEAR(tv->contentOffset(), 400 - 40000, 1);
}

TEST_F(EngineTest, AMovingTouchOnAButtonInsideAScrollViewScrollsInstead) {
    auto sv = ScrollView::make(nullptr, {.left = 0, .top = 0, .width = 320, .height = 300});
    int released = 0;
    auto button = Button::make(&sv->content(), {.x = 160, .y = 100, .width = 200, .height = 60, .label = "返回",
                                                .onRelease = [&] { ++released; }});
    // Makes the content taller than the 300 units in view, so that there is something to scroll.
    Rect::make(&sv->content(), {.x = 160, .y = 900, .width = 10, .height = 10});
    drag(160, 100, 20);
    rt().step(2000);
    EXPECT_EQ(released, 0);
    EXPECT_LT(sv->contentOffset().y, -40);
    // The button has scrolled away with the content; back at 0 it lies under y = 100 again for the
    // tap.
    sv->scrollTo(0, 0);
    tap(160, 100);
    EXPECT_EQ(released, 1);
}

TEST_F(EngineTest, AScrollViewTakenDownWhileItGlidesOrSpringsBackLeavesNothingRunning) {
    // Pulled past its top (a spring back follows) and flicked (momentum
    // follows), then removed at once, as a screen drops its panel.
    for (const auto& [from, to] : {std::pair{100.0, 250.0}, std::pair{250.0, 60.0}}) {
        auto sv = ScrollView::make(nullptr, {.left = 0, .top = 0, .width = 320, .height = 300});
        Rect::make(&sv->content(), {.x = 160, .y = 900, .width = 10, .height = 10});
        drag(160, from, to, 3);
        // The view has to leave the display tree and lose the test's own reference as well, or it
        // would live on and the steps below would prove nothing.
        sv->removeSelf();
        sv.reset();
        rt().step(1000);  // under the sanitizers: no timer may reach the freed view
        EXPECT_FALSE(rt().scrolling());
    }
}

TEST_F(EngineTest, ScreenReadersSeeLabelledObjects) {
    ButtonOptions back{.x = 20, .y = 20, .width = 30, .height = 30};
    back.accessibleLabel = "返回";
    Button::make(nullptr, back);
    Text::make(nullptr, {.text = "共找到12位律师", .x = 160, .y = 100});
    auto hidden = Text::make(nullptr, {.text = "看不见", .x = 160, .y = 200});
    hidden->setVisible(false);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(
        QApplication::topLevelWidgets().isEmpty() ? nullptr : QApplication::topLevelWidgets().first());
    ASSERT_NE(root, nullptr);
    std::map<std::string, QAccessible::Role> seen;
    for (int i = 0; i < root->childCount(); ++i) {
        auto* c = root->child(i);
        seen[c->text(QAccessible::Name).toStdString()] = c->role();
    }
    // Must come before the lookups with [], which would insert a missing name with a default role.
    ASSERT_TRUE(seen.count("返回"));
    EXPECT_EQ(seen["返回"], QAccessible::Button);
    EXPECT_EQ(seen["共找到12位律师"], QAccessible::StaticText);
    EXPECT_FALSE(seen.count("看不见"));
}

TEST_F(EngineTest, TheActivityIndicatorBlocksTouchesOnlyWhileAskedTo) {
    int taps = 0;
    auto r = Rect::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480, .fill = Color::gray(1)});
    r->onTap([&taps] { ++taps; });
    setActivityIndicator(true);
    tap(160, 100);
    EXPECT_EQ(taps, 0) << "a blocking indicator takes the tap";
    EXPECT_TRUE(activityIndicatorBlocks());
    setActivityIndicator(true, false);  // still in sight, no longer blocking
    EXPECT_TRUE(activityIndicatorShown());
    EXPECT_FALSE(activityIndicatorBlocks());
    tap(160, 100);
    EXPECT_EQ(taps, 1);
    // Called while the indicator is already shown, so blocking has to follow the latest call and
    // not only the first.
    setActivityIndicator(true);  // blocking again for a new request
    tap(160, 100);
    EXPECT_EQ(taps, 1);
    setActivityIndicator(false);
    tap(160, 100);
    EXPECT_EQ(taps, 2);
}
