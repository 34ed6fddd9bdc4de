// Figures of the shell: start-up to the launch cover's first frame, the cost
// of one frame of a full-screen slide, memory at home and CPU when idle.
//
//   shell_bench                      the frame benchmark (Google Benchmark)
//   shell_bench --startup [N]        N starts of legal-client (median, ms)
//   shell_bench --idle               resident memory at home and idle CPU
#include <benchmark/benchmark.h>
#include <engine/clock.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "App.h"
#include "scenes/scenes.h"

namespace {

int g_argc = 1;
char* g_argv0 = nullptr;

std::unique_ptr<engine::Runtime> makeRuntime(bool stepped) {
    static char* argv[] = {g_argv0, nullptr};
    engine::RuntimeOptions o;
    o.headless = true;
    o.steppedClock = stepped;
    o.memoryKeychain = true;
    return std::make_unique<engine::Runtime>(g_argc, argv, o);
}

// Reaches home with the onboarding marked done.
void toHome(engine::Runtime& rt, App& app, bool stepped) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    shell::registerShellScenes(app.services());
    registerScenes(app.services());
    app.start();
    if (stepped) {
        rt.step(3600);
    } else {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(4200);
        while (std::chrono::steady_clock::now() < until) rt.processEvents(20);
    }
}

void SlideTransitionFrame(benchmark::State& state) {
    auto rt = makeRuntime(true);
    App app;
    toHome(*rt, app, true);
    rt->drawFrame();
    // The guide page slides in over home and back, frame by frame.
    bool toGuide = true;
    int frame = 0;
    for (auto _ : state) {
        if (frame == 0) {
            engine::scenes().gotoScene(toGuide ? "guide1" : "home",
                                       {.effect = toGuide ? "slideLeft" : "slideRight", .time = 500, .params = nullptr});
            toGuide = !toGuide;
        }
        rt->step(1000.0 / 30);
        const double ms = rt->drawFrame();
        state.SetIterationTime(ms / 1000.0);
        frame = (frame + 1) % 16;
    }
}
BENCHMARK(SlideTransitionFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

int startup(int runs) {
    std::string self(g_argv0);
    const std::string client = self.substr(0, self.rfind('/')) + "/legal-client";
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        int out[2];
        if (pipe(out) != 0) return 1;
        const auto t0 = std::chrono::steady_clock::now();
        pid_t pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            execl(client.c_str(), client.c_str(), "--probe-first-frame", nullptr);
            _exit(127);
        }
        close(out[1]);
        char buf[64];
        const ssize_t n = read(out[0], buf, sizeof buf);
        const auto t1 = std::chrono::steady_clock::now();
        close(out[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        if (n <= 0) {
            std::fprintf(stderr, "legal-client --probe-first-frame failed (%s)\n", client.c_str());
            return 1;
        }
        times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    std::printf("process start to first frame of the launch cover: median %.1f ms over %d runs (min %.1f, max %.1f)\n",
                median(times), runs, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()));
    return 0;
}

long residentKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int idle() {
    auto rt = makeRuntime(false);
    App app;
    toHome(*rt, app, false);
    std::printf("scene after start-up: %s\n", engine::scenes().currentName().c_str());
    std::printf("resident memory at home: %.1f MB\n", residentKb() / 1024.0);
    const long f0 = rt->framesDrawn();
    const double c0 = cpuSeconds();
    rt->processEvents(5000);
    const double c1 = cpuSeconds();
    std::printf("CPU while idle at home: %.2f ms over 5 s (%.3f %%), clock frames meanwhile: %ld\n",
                (c1 - c0) * 1000, (c1 - c0) / 5 * 100, rt->framesDrawn() - f0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_argv0 = argv[0];
    if (argc >= 2 && std::strcmp(argv[1], "--startup") == 0) return startup(argc >= 3 ? std::atoi(argv[2]) : 20);
    if (argc >= 2 && std::strcmp(argv[1], "--idle") == 0) return idle();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
