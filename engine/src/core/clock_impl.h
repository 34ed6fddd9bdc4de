#pragma once
#include <engine/clock.h>

#include <functional>
#include <memory>
#include <vector>

namespace engine {

struct TimerState {
    double due = 0, interval = 0;
    int remaining = 1;  // 0: forever
    long notBeforeFrame = 0;  // the first frame it may run in (nextFrame)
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
    long frames = 0;     // frames begun
    bool opened = false;  // the stepped runtime has begun the coming frame before its timers run
    std::vector<std::shared_ptr<TimerState>> timers{};
    std::vector<std::shared_ptr<TweenState>> tweens{};
    std::vector<std::function<void()>> frameCallbacks;
    std::function<void()> onAfterFrame{};  // runtime: sync native widgets, redraw
    std::function<void()> wakeHook{};      // runtime: start the real-time frame timer

    // Begins a frame ahead of its timers: what arrives before them (answers
    // awaited in a stepped frame) already belongs to it.
    void openFrame() {
        ++frames;
        opened = true;
    }
    void frame(double dt);
    void advance(TweenState& tw);
    bool busy() const;
    double nextDue() const;  // -1: no timer
    void wake() { if (wakeHook) wakeHook(); }
};

Clock& clock();

}  // namespace engine::detail
