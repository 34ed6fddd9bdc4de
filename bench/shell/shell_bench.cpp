// Figures of the shell: start-up to the launch cover's first frame, the cost
// of one frame of a full-screen slide, memory at home and CPU when idle.
//
//   shell_bench                      the frame benchmark (Google Benchmark)
//   shell_bench --startup [N]        N starts of legal-client beside a minimal Qt Widgets program (min/median/max, ratio)
//   shell_bench --idle [N]           N runs: memory (resident, PSS, private) and threads at home beside the minimal program, idle CPU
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
#include "proc_status.h"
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

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spread(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v.front(), v[v.size() / 2], v.back()};
}

std::string besideSelf(const std::string& program) {
    const std::string self(g_argv0);
    return self.substr(0, self.rfind('/')) + "/" + program;
}

// Runs `program arg` and answers the time from the start to its first output
// and everything it wrote (its exit status too: a benchmark that hides a
// crash at exit measures nothing).
struct ChildRun {
    double firstOutputMs = -1;
    std::string out;
    int status = -1;
};

ChildRun runChild(const std::string& program, const char* arg, bool offscreen) {
    ChildRun run;
    int out[2];
    if (pipe(out) != 0) return run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (offscreen) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(program.c_str(), program.c_str(), arg, nullptr);
        _exit(127);
    }
    close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0) {
        if (run.firstOutputMs < 0)
            run.firstOutputMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        run.out.append(buf, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

void printSpread(const char* what, const Spread& s, const char* unit) {
    std::printf("%s: median %.1f %s (min %.1f, max %.1f)\n", what, s.median, unit, s.min, s.max);
}

// Start to first frame of the client beside the minimal Qt Widgets program,
// one after the other in each round so both see the same machine load.
int startup(int runs) {
    const std::string client = besideSelf("legal-client"), minimal = besideSelf("minimal_widgets");
    std::vector<double> clientMs, minimalMs, ratios;
    for (int i = 0; i < runs; ++i) {
        const ChildRun c = runChild(client, "--probe-first-frame", true);
        const ChildRun m = runChild(minimal, "--probe-first-frame", true);
        for (const auto* r : {&c, &m})
            if (r->firstOutputMs < 0 || r->status != 0) {
                std::fprintf(stderr, "%s --probe-first-frame failed (status %d)\n",
                             r == &c ? client.c_str() : minimal.c_str(), r->status);
                return 1;
            }
        clientMs.push_back(c.firstOutputMs);
        minimalMs.push_back(m.firstOutputMs);
        ratios.push_back(c.firstOutputMs / m.firstOutputMs);
    }
    const Spread c = spread(clientMs), m = spread(minimalMs), r = spread(ratios);
    std::printf("process start to first frame of the launch cover: median %.1f ms over %d runs (min %.1f, max %.1f)\n",
                c.median, runs, c.min, c.max);
    printSpread("minimal Qt Widgets program, start to first frame", m, "ms");
    std::printf("ratio client / minimal, round by round: median %.2f (min %.2f, max %.2f)\n", r.median, r.min, r.max);
    return 0;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One run, in this process: the client at home, its memory and threads, then
// five seconds idle.
int idleOnce() {
    auto rt = makeRuntime(false);
    App app;
    toHome(*rt, app, false);
    std::printf("scene after start-up: %s\n", engine::scenes().currentName().c_str());
    std::printf("%s\n", memoryLine().c_str());
    const long f0 = rt->framesDrawn();
    const double c0 = cpuSeconds();
    rt->processEvents(5000);
    const double c1 = cpuSeconds();
    std::printf("idle CPU: %.2f ms, clock frames: %ld\n", (c1 - c0) * 1000, rt->framesDrawn() - f0);
    return 0;
}

double figure(const std::string& out, const char* label) {
    const auto at = out.find(label);
    return at == std::string::npos ? -1 : std::atof(out.c_str() + at + std::strlen(label));
}

// Memory and threads at home of the client beside the minimal Qt Widgets
// program, round by round, on the platform the environment names (a real X
// server under tools/with-display.sh, else offscreen).
int idle(int runs) {
    const std::string self = besideSelf("shell_bench"), minimal = besideSelf("minimal_widgets");
    std::vector<double> rss, threads, cpu, frames, minRss, minThreads, ratios, pss, minPss, pssRatios, priv, minPriv,
        privRatios;
    std::string scene;
    for (int i = 0; i < runs; ++i) {
        const ChildRun c = runChild(self, "--idle-once", false);
        const ChildRun m = runChild(minimal, "--idle", false);
        if (c.status != 0 || m.status != 0 || figure(c.out, "resident memory: ") < 0 || figure(m.out, "resident memory: ") < 0) {
            std::fprintf(stderr, "an idle run failed (client status %d, minimal status %d)\n%s%s", c.status, m.status,
                         c.out.c_str(), m.out.c_str());
            return 1;
        }
        const auto s = c.out.find("scene after start-up: ");
        scene = c.out.substr(s + 22, c.out.find('\n', s) - s - 22);
        rss.push_back(figure(c.out, "resident memory: "));
        threads.push_back(figure(c.out, "threads: "));
        cpu.push_back(figure(c.out, "idle CPU: "));
        frames.push_back(figure(c.out, "clock frames: "));
        minRss.push_back(figure(m.out, "resident memory: "));
        minThreads.push_back(figure(m.out, "threads: "));
        ratios.push_back(rss.back() / minRss.back());
        pss.push_back(figure(c.out, "pss: "));
        minPss.push_back(figure(m.out, "pss: "));
        pssRatios.push_back(pss.back() / minPss.back());
        priv.push_back(figure(c.out, "private: "));
        minPriv.push_back(figure(m.out, "private: "));
        privRatios.push_back(priv.back() / minPriv.back());
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::printf("platform: %s, %d runs; scene after start-up: %s\n", platform ? platform : "offscreen", runs, scene.c_str());
    const Spread r = spread(rss);
    std::printf("resident memory at home: %.1f MB median (min %.1f, max %.1f)\n", r.median, r.min, r.max);
    printSpread("threads at home", spread(threads), "");
    printSpread("minimal Qt Widgets program, resident memory", spread(minRss), "MB");
    printSpread("minimal Qt Widgets program, threads", spread(minThreads), "");
    std::printf("ratio of resident memory client / minimal, round by round: median %.2f (min %.2f, max %.2f)\n",
                spread(ratios).median, spread(ratios).min, spread(ratios).max);
    printSpread("PSS at home", spread(pss), "MB");
    printSpread("minimal Qt Widgets program, PSS", spread(minPss), "MB");
    std::printf("ratio of PSS client / minimal, round by round: median %.2f (min %.2f, max %.2f)\n",
                spread(pssRatios).median, spread(pssRatios).min, spread(pssRatios).max);
    printSpread("private memory at home", spread(priv), "MB");
    printSpread("minimal Qt Widgets program, private memory", spread(minPriv), "MB");
    std::printf("ratio of private memory client / minimal, round by round: median %.2f (min %.2f, max %.2f)\n",
                spread(privRatios).median, spread(privRatios).min, spread(privRatios).max);
    const Spread c = spread(cpu);
    std::printf("CPU while idle at home: %.2f ms over 5 s median (min %.2f, max %.2f), clock frames meanwhile: %.0f max\n",
                c.median, c.min, c.max, spread(frames).max);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    g_argv0 = argv[0];
    if (argc >= 2 && std::strcmp(argv[1], "--startup") == 0) return startup(argc >= 3 ? std::atoi(argv[2]) : 20);
    if (argc >= 2 && std::strcmp(argv[1], "--idle") == 0) return idle(argc >= 3 ? std::atoi(argv[2]) : 5);
    if (argc >= 2 && std::strcmp(argv[1], "--idle-once") == 0) return idleOnce();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
