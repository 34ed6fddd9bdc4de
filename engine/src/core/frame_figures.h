// Frame figures: how long each frame kept the main thread (input handling,
// timers and tweens, layout and drawing), summed up the way phone platforms
// report their frames.
#pragma once
#include <string>
#include <vector>

namespace engine::detail {

struct FrameFigures {
    size_t count = 0;
    size_t over16 = 0, over33 = 0;  // frames that took longer than 16 ms, 33 ms
    double p50 = 0, p90 = 0, p99 = 0, worst = 0;  // ms
};

// The figures of a run of frame times (ms). A percentile is the nearest-rank
// one: the smallest time that at least p % of the frames do not exceed.
FrameFigures frameFigures(std::vector<double> ms);

// One line: "frames 180, over 16 ms 3, over 33 ms 0, p50 4.2 ms, p90 7.9 ms,
// p99 15.1 ms, worst 17.0 ms".
std::string describeFrames(const FrameFigures& f);

// Main-thread time spent in the frames since the last reset. Work is added to
// the open frame as it happens; closeFrame ends it after its drawing.
class FrameMeter {
public:
    void add(double ms) { open_ += ms; }
    void closeFrame() {
        times_.push_back(open_);
        open_ = 0;
    }
    void reset() {
        times_.clear();
        open_ = 0;
    }
    const std::vector<double>& times() const { return times_; }

private:
    std::vector<double> times_{};
    double open_ = 0;
};

// Adds the main thread's CPU time from construction to destruction to the
// open frame (CPU time: a wait for the network or a sleep is no frame work).
class FrameWork {
public:
    explicit FrameWork(FrameMeter& m);
    ~FrameWork();
    FrameWork(const FrameWork&) = delete;
    FrameWork& operator=(const FrameWork&) = delete;

private:
    FrameMeter& meter_;
    double start_;
};

}  // namespace engine::detail
