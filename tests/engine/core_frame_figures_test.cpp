// The arithmetic of the flow runner's `frames` line: counts over 16 and 33 ms,
// nearest-rank percentiles and the worst frame, on known frame times.
#include "core/frame_figures.h"

#include <gtest/gtest.h>

#include <numeric>

using engine::detail::describeFrames;
using engine::detail::frameFigures;

TEST(FrameFigures, PercentilesAreNearestRankOnKnownTimes) {
    std::vector<double> hundred(100);
    std::iota(hundred.begin(), hundred.end(), 1.0);  // 1 .. 100 ms
    std::reverse(hundred.begin(), hundred.end());    // the order of the frames does not matter
    struct Case {
        const char* what;
        std::vector<double> ms;
        size_t over16, over33;
        double p50, p90, p99, worst;
    } cases[] = {
        {"1 to 100 ms", hundred, 84, 67, 50, 90, 99, 100},
        {"one frame is every percentile", {7.5}, 0, 0, 7.5, 7.5, 7.5, 7.5},
        {"exactly 16 and 33 ms are not over", {16, 33, 16.01, 33.01}, 3, 1, 16.01, 33.01, 33.01, 33.01},
        // Of ten frames the 90th percentile is the 9th, the 99th the 10th.
        {"ten frames, one slow", {2, 2, 2, 2, 2, 2, 2, 2, 3, 40}, 1, 1, 2, 3, 40, 40},
        {"three frames", {5, 1, 9}, 0, 0, 5, 9, 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto f = frameFigures(c.ms);
        EXPECT_EQ(f.count, c.ms.size());
        EXPECT_EQ(f.over16, c.over16);
        EXPECT_EQ(f.over33, c.over33);
        EXPECT_DOUBLE_EQ(f.p50, c.p50);
        EXPECT_DOUBLE_EQ(f.p90, c.p90);
        EXPECT_DOUBLE_EQ(f.p99, c.p99);
        EXPECT_DOUBLE_EQ(f.worst, c.worst);
    }
}

TEST(FrameFigures, TheLineNamesEveryFigureAndNoFramesAreZeros) {
    EXPECT_EQ(describeFrames(frameFigures({})),
              "frames 0, over 16 ms 0, over 33 ms 0, p50 0.0 ms, p90 0.0 ms, p99 0.0 ms, worst 0.0 ms");
    EXPECT_EQ(describeFrames(frameFigures({4.24, 17.96, 40})),
              "frames 3, over 16 ms 2, over 33 ms 1, p50 18.0 ms, p90 40.0 ms, p99 40.0 ms, worst 40.0 ms");
}
