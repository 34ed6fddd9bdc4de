// The frame clock: timers and tweens advance once per frame. The runtime
// calls frame() from a real-time timer (product) or from step() (tests and
// flows); when nothing is scheduled no timer runs at all.
#include "core/clock_impl.h"
#include "core/kept_drawing.h"
#include "core/object_impl.h"

#include <engine/clock.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace engine {

namespace detail {

// Keeps one shared clock in accumulated milliseconds and runs what is scheduled on it, so time
// stands still between frames. Each frame runs due timers first, then tweens, frame callbacks and
// the after-frame hook. Timers and tweens live as shared records that their handles also hold;
// cancelling only sets a flag, and frame() sweeps flagged records out once its loops are over.
Clock& clock() {
    static Clock c;
    return c;
}

void Clock::frame(double dt) {
    appTime += dt;
    // openFrame() may have counted this frame already. Counting it twice would let a nextFrame()
    // timer added after openFrame() run in the same frame.
    if (!opened) ++frames;
    opened = false;
    // Timers due by now, in due order; a timer added while running waits for
    // the next frame.
    std::vector<std::shared_ptr<TimerState>> due;
    for (auto& t : timers)
        if (!t->cancelled && t->due <= appTime + 1e-6 && t->notBeforeFrame <= frames) due.push_back(t);
    // Stable, so timers due at the same moment run in the order they were added.
    std::stable_sort(due.begin(), due.end(), [](auto& a, auto& b) { return a->due < b->due; });
    for (auto& t : due) {
        // A timer run earlier in this pass may have cancelled this one.
        if (t->cancelled) continue;
        if (t->remaining == 1) t->cancelled = true;  // last run
        else {
            if (t->remaining > 1) --t->remaining;
            // Counts from the due time, not from now, so repeats don't drift: due at 100 with
            // interval 100 but run at 112, it is next due at 200. After a long frame it catches up
            // one run per frame.
            t->due += std::max(t->interval, 1.0);
        }
        auto fn = t->fn;
        if (fn) fn();
    }
    timers.erase(std::remove_if(timers.begin(), timers.end(), [](auto& t) { return t->cancelled; }), timers.end());

    // A copy, since onComplete may start a tween and grow the list; the new one first advances
    // next frame.
    auto running = tweens;
    for (auto& tw : running) advance(*tw);
    tweens.erase(std::remove_if(tweens.begin(), tweens.end(), [](auto& t) { return t->done || t->cancelled; }),
                 tweens.end());
    auto callbacks = frameCallbacks;
    for (auto& f : callbacks) f();
    if (onAfterFrame) onAfterFrame();
}

static double ease(Easing e, double t) {
    switch (e) {
    case Easing::Linear: return t;
    case Easing::OutQuad: return 1 - (1 - t) * (1 - t);
    case Easing::InOutQuad: return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
    // The formula only reaches about 0.999 at t = 1, so the end is set exactly.
    case Easing::OutExpo: return t >= 1 ? 1 : 1 - std::pow(2, -10 * t);
    }
    return t;
}

void Clock::advance(TweenState& tw) {
    if (tw.cancelled || tw.done) return;
    auto obj = tw.object.lock();
    if (!obj || obj->removed()) {
        tw.cancelled = true;
        return;
    }
    const auto& o = tw.options;
    if (appTime + 1e-6 < tw.start + o.delay) return;
    // Start values are read once the delay is over, so a delayed tween sets out from wherever the
    // object is by then.
    if (!tw.begun) {
        tw.begun = true;
        tw.fromX = obj->x();
        tw.fromY = obj->y();
        tw.fromAlpha = obj->alpha();
        tw.fromSx = obj->xScale();
        tw.fromSy = obj->yScale();
        tw.fromRot = obj->rotation();
    }
    // Zero time jumps to the end without dividing. With start 1000, delay 200 and time 400,
    // appTime 1300 gives 0.25.
    double t = o.time <= 0 ? 1 : std::clamp((appTime - tw.start - o.delay) / o.time, 0.0, 1.0);
    double k = ease(o.easing, t);
    auto lerp = [k](double a, double b) { return a + (b - a) * k; };
    if (o.x || o.y) {
        double x = o.x ? lerp(tw.fromX, *o.x) : obj->x(), y = o.y ? lerp(tw.fromY, *o.y) : obj->y();
        // A group on its way (a screen, a panel) moves by whole pixels, so
        // that the drawings kept inside it hold; it ends exactly where it
        // was sent.
        if (obj->impl().isGroup && t < 1) {
            // Rounds the distance travelled, not the position, so a fractional start keeps its
            // fraction.
            if (o.x) x = tw.fromX + toWholePixels(x - tw.fromX);
            if (o.y) y = tw.fromY + toWholePixels(y - tw.fromY);
        }
        obj->setPosition(x, y);
    }
    if (o.alpha) obj->setAlpha(lerp(tw.fromAlpha, *o.alpha));
    if (o.xScale || o.yScale)
        obj->setScale(o.xScale ? lerp(tw.fromSx, *o.xScale) : obj->xScale(),
                      o.yScale ? lerp(tw.fromSy, *o.yScale) : obj->yScale());
    if (o.rotation) obj->setRotation(lerp(tw.fromRot, *o.rotation));
    if (t >= 1) {
        // Set before the callback, so active() is already false inside it.
        tw.done = true;
        if (o.onComplete) o.onComplete();
    }
}

bool Clock::busy() const {
    for (auto& t : timers)
        if (!t->cancelled) return true;
    for (auto& t : tweens)
        if (!t->done && !t->cancelled) return true;
    return false;
}

// Returns a point in appTime, not a wait from now.
double Clock::nextDue() const {
    double next = -1;
    for (auto& t : timers)
        if (!t->cancelled && (next < 0 || t->due < next)) next = t->due;
    return next;
}

}  // namespace detail

double now() { return detail::clock().appTime; }

double wallClock() {
    auto& c = detail::clock();
    // 0 means the system time hasn't been read yet; it is read only once.
    if (c.wallStart == 0)
        c.wallStart = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    return c.wallStart + c.appTime / 1000.0;
}

void TimerHandle::cancel() {
    if (state_) state_->cancelled = true;
}
bool TimerHandle::active() const { return state_ && !state_->cancelled; }

namespace {
TimerHandle addTimer(double ms, std::function<void()> fn, int iterations, long notBeforeFrame) {
    auto& c = detail::clock();
    auto s = std::make_shared<TimerState>();
    s->due = c.appTime + std::max(0.0, ms);
    s->interval = ms;
    s->remaining = iterations;
    s->notBeforeFrame = notBeforeFrame;
    s->fn = std::move(fn);
    c.timers.push_back(s);
    // Comes after the push, so the hook already finds the timer in the list.
    c.wake();
    return TimerHandle(s);
}
}  // namespace

TimerHandle timer(double ms, std::function<void()> fn, int iterations) {
    return addTimer(ms, std::move(fn), iterations, 0);
}

TimerHandle nextFrame(std::function<void()> fn) { return addTimer(0, std::move(fn), 1, detail::clock().frames + 1); }

void TweenHandle::cancel() {
    if (state_) state_->cancelled = true;
}
bool TweenHandle::active() const { return state_ && !state_->cancelled && !state_->done; }

TweenHandle tween(const ObjectPtr& object, TweenOptions options) {
    auto& c = detail::clock();
    auto s = std::make_shared<TweenState>();
    s->object = object;
    s->options = std::move(options);
    s->start = c.appTime;
    c.tweens.push_back(s);
    c.wake();
    return TweenHandle(s);
}

// A null object matches tweens whose object is already destroyed.
void cancelTweens(const ObjectPtr& object) {
    for (auto& t : detail::clock().tweens)
        if (t->object.lock() == object) t->cancelled = true;
}

// Neither wakes the clock nor counts in busy(), so a callback alone doesn't start frames.
void onFrame(std::function<void()> fn) { detail::clock().frameCallbacks.push_back(std::move(fn)); }

bool animating() { return detail::clock().busy(); }

}  // namespace engine
