// One frame clock drives every timer and tween. In the product it follows real
// time at the configured frame rate and sleeps while nothing is scheduled; in
// tests and flows it is stepped by hand, so long waits cost no real time.
#pragma once
#include <engine/display.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace engine {

// App time in milliseconds since the engine started.
double now();
// The device clock: wall time at start plus app time, in seconds of Unix time.
double wallClock();

class TimerHandle {
public:
    TimerHandle() = default;
    void cancel();
    bool active() const;
    explicit TimerHandle(std::shared_ptr<struct TimerState> s) : state_(std::move(s)) {}
private:
    std::shared_ptr<struct TimerState> state_{};
};

// Runs `fn` after `ms` of app time; `iterations` > 1 repeats it (0: forever).
TimerHandle timer(double ms, std::function<void()> fn, int iterations = 1);

// Runs `fn` once, in the frame after the one under way (in the coming one
// between frames): for work that would take a frame over its time if it
// shared it with what the frame already does.
TimerHandle nextFrame(std::function<void()> fn);

enum class Easing { Linear, OutQuad, InOutQuad, OutExpo };

struct TweenOptions {
    std::optional<double> x{}, y{}, alpha{}, xScale{}, yScale{}, rotation{};
    double time = 500;  // ms; 0 applies the values at the next frame
    double delay = 0;
    Easing easing = Easing::OutQuad;
    std::function<void()> onComplete{};
};

class TweenHandle {
public:
    TweenHandle() = default;
    void cancel();
    bool active() const;
    explicit TweenHandle(std::shared_ptr<struct TweenState> s) : state_(std::move(s)) {}
private:
    std::shared_ptr<struct TweenState> state_{};
};

// Moves `object` towards the given values. A removed object ends its tweens
// without calling onComplete.
TweenHandle tween(const ObjectPtr& object, TweenOptions options);
void cancelTweens(const ObjectPtr& object);

// Called once per frame while anything is animating or scheduled.
void onFrame(std::function<void()> fn);

// True while any tween runs or any timer is pending.
bool animating();

}  // namespace engine
