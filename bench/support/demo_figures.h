// What the benchmarks that drive the app against the demo service share:
// wall-clock times, a set of figures printed as min/median/max, and the
// demo service started for the run.
#pragma once
#include <engine/automation/flow.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Times in milliseconds of one measurement, over the rounds of a run.
struct Figures {
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const {
        auto s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[s.size() / 2];
    }
    std::string line() const {
        if (v.empty()) return "no figures";
        char buf[120];
        std::snprintf(buf, sizeof buf, "min %7.2f  median %7.2f  max %7.2f ms", *std::min_element(v.begin(), v.end()),
                      median(), *std::max_element(v.begin(), v.end()));
        return buf;
    }
    void print(const char* what) const { std::printf("%-44s %s\n", what, line().c_str()); }
};

// Starts the demo service (default data, fresh folder) and answers its
// origin; on failure says why on stderr and answers "".
inline std::string startDemoService(engine::DemoService& service) {
    std::string error;
    const std::string origin = service.start({.program = "legal-demo-service"}, error);
    if (origin.empty()) std::fprintf(stderr, "no demo service: %s\n", error.c_str());
    return origin;
}

}  // namespace bench
