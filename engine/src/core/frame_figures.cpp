/*
 * Sums up frame times as percentiles and counts, and measures the CPU time that goes into them. A
 * FrameWork reads the thread's CPU clock when made and adds the difference to its meter when
 * destroyed, so both must happen on the same thread.
 */
#include "core/frame_figures.h"

#include <engine/runtime.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace engine::detail {

FrameFigures frameFigures(std::vector<double> ms) {
    FrameFigures f;
    f.count = ms.size();
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    auto rank = [&](double p) {
        // For 180 frames p99 gives ceil(178.2) = 179, the sorted time at index 178. The clamp
        // keeps the rank between 1 and the count.
        const auto k = size_t(std::ceil(p / 100.0 * double(ms.size())));
        return ms[std::clamp<size_t>(k, 1, ms.size()) - 1];
    };
    f.p50 = rank(50);
    f.p90 = rank(90);
    f.p99 = rank(99);
    f.worst = ms.back();
    // upper_bound passes over equal times, so a frame of exactly 16.0 ms is not counted.
    f.over16 = size_t(ms.end() - std::upper_bound(ms.begin(), ms.end(), 16.0));
    f.over33 = size_t(ms.end() - std::upper_bound(ms.begin(), ms.end(), 33.0));
    return f;
}

std::string describeFrames(const FrameFigures& f) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "frames %zu, over 16 ms %zu, over 33 ms %zu, p50 %.1f ms, p90 %.1f ms, p99 %.1f ms, worst %.1f ms",
                  f.count, f.over16, f.over33, f.p50, f.p90, f.p99, f.worst);
    return line;
}

FrameWork::FrameWork(FrameMeter& m) : meter_(m), start_(threadCpuMs()) {}
FrameWork::~FrameWork() { meter_.add(threadCpuMs() - start_); }

}  // namespace engine::detail

namespace engine {

double threadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

FrameReport frameReport(const std::vector<double>& ms) {
    const detail::FrameFigures f = detail::frameFigures(ms);
    return {f.count, f.over16, f.over33, f.p50, f.p90, f.p99, f.worst, detail::describeFrames(f)};
}

}  // namespace engine
