/*
 * Holds the state behind timers and tweens and the clock that runs them. A handle and the clock's
 * list share one state, so cancelling through the handle just sets a flag, which frame() heeds and
 * later clears away. Times are milliseconds of appTime, which frame() moves on.
 */
#pragma once
#include <engine/clock.h>

#include <functional>
#include <memory>
#include <vector>

namespace engine {

struct TimerState {
    double due = 0, interval = 0;
    int remaining = 1;  // 0: forever
    bool cancelled = false;
    std::function<void()> fn{};
};

struct TweenState {
    std::weak_ptr<DisplayObject> object{};
    TweenOptions options{};
    double start = 0;
    bool begun = false, cancelled = false, done = false;
    // Meaningful once begun is set, when the delay is over.
    double fromX = 0, fromY = 0, fromAlpha = 0, fromSx = 0, fromSy = 0, fromRot = 0;
};

}  // namespace engine

namespace engine::detail {

struct Clock {
    double appTime = 0;
    double wallStart = 0;
    long frames = 0;
    std::vector<std::shared_ptr<TimerState>> timers{};
    std::vector<std::shared_ptr<TweenState>> tweens{};
    std::vector<std::function<void()>> frameCallbacks;
    std::function<void()> onAfterFrame{};  // runtime: sync native widgets, redraw
    std::function<void()> wakeHook{};      // runtime: start the real-time frame timer

    void frame(double dt);
    void advance(TweenState& tw);
    bool busy() const;
    double nextDue() const;  // -1: no timer
    void wake() { if (wakeHook) wakeHook(); }
};

Clock& clock();

}  // namespace engine::detail
