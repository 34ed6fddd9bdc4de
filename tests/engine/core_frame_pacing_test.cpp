// One drawing a frame: input handled between two frames draws with the
// frame's tweens at the frame's end, not on its own before them.
#include "engine_fixture.h"

#include "core/frame_pacer.h"
#include "core/runtime_impl.h"

#include <QEvent>
#include <QGraphicsView>
#include <QWidget>

#include <functional>

using namespace engine;

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* w) : widget_(w) { w->installEventFilter(this); }
    ~PaintCounter() override { widget_->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }

private:
    QWidget* widget_;
};

}  // namespace

TEST_F(EngineTest, InputBeforeAFrameDrawsOnceWithTheFramesTweens) {
    auto box = Rect::make(nullptr, {.x = 10, .y = 10, .width = 50, .height = 50, .fill = Color::rgb(200, 0, 0)});
    rt().step(16);
    PaintCounter counter(detail::view()->viewport());
    // A tap's work: something moves at once and a slide starts.
    const double frame = 1000.0 / 30;  // the runtime's default frame rate
    box->setPosition(100, 100);
    tween(box, {.x = 200.0, .time = 10 * frame});
    const long before = rt().framesDrawn();
    rt().step(frame);
    ASSERT_EQ(rt().framesDrawn(), before + 1);
    EXPECT_EQ(counter.paints, 1);
    // Each frame of the slide is one drawing.
    rt().step(5 * frame);
    ASSERT_EQ(rt().framesDrawn(), before + 6);
    EXPECT_EQ(counter.paints, 6);
    // Nothing moves: no drawing.
    rt().step(400);
    const int still = counter.paints;
    rt().step(100);
    EXPECT_EQ(counter.paints, still);
}

TEST(FramePacer, HoldsDrawingsWhileFramesRunAndLetsOneGoAtEachFrameEnd) {
    engineRuntime();  // the application object
    QWidget window;
    window.resize(40, 40);
    window.show();
    spinFor(50);
    PaintCounter counter(&window);
    detail::FramePacer pacer(&window);
    // How many drawings follow `act` once the events are handled.
    auto drawingsAfter = [&](const std::function<void()>& act) {
        const int before = counter.paints;
        act();
        spinFor(30);
        return counter.paints - before;
    };
    auto change = [&] { window.update(); };

    EXPECT_EQ(drawingsAfter(change), 1) << "frames stopped: a change draws at once";

    pacer.setRunning(true);
    EXPECT_EQ(drawingsAfter(change), 1) << "frames starting: the first change draws at once";
    EXPECT_EQ(drawingsAfter(change), 0) << "the next waits for the frame's end";
    EXPECT_EQ(drawingsAfter([&] { pacer.endFrame(); }), 1);

    pacer.beginFrame();
    EXPECT_EQ(drawingsAfter([&] {
                  window.update();
                  window.repaint();  // asked to draw now, it waits too
              }),
              0);
    EXPECT_GE(pacer.held(), 1);
    EXPECT_EQ(drawingsAfter([&] { pacer.endFrame(); }), 1) << "everything held, in one drawing";

    // A frame that changes nothing lets the first change after it draw, and
    // only that one until the next frame ends.
    pacer.beginFrame();
    pacer.endFrame();
    EXPECT_EQ(drawingsAfter(change), 1);
    EXPECT_EQ(drawingsAfter(change), 0);
    EXPECT_EQ(drawingsAfter([&] { pacer.setRunning(false); }), 1) << "frames stop: what waits draws at once";
}
