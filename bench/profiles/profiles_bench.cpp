// Profile screens and charts drawn as the screen draws them, on the busiest
// lawyer of the demo service's default data (tests/profiles/data: the
// answers of lawyer 2168, the first by litigation at the default scale):
//   BM_LawyerProfileToFirstFrame     its answers to the first frame drawn
//   BM_BusiestLawyerProfileScrolled  a scroll from top to bottom, one frame per
//                                    step: frame figures as `frames` gives them
//   BM_PieChartFiveSlicesWithMask    a ring chart of its five biggest causes,
//                                    built and drawn
//   BM_PieChartScrolled              that chart moved through the screen by
//                                    whole pixels, one frame per step
//   BM_LawyerProfileAccessibleList   a profile's accessible list, beside
//   BM_LawyerProfileFullFrame        one full frame of the same screen
// Run: QT_QPA_PLATFORM=offscreen build-test/profiles_bench
#include <benchmark/benchmark.h>
#include <engine/accessibility.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

#include "App.h"
#include "lib/drawKit.h"
#include "scenes/profiles/profile.h"
#include "scenes/scenes.h"
#include "shell/charts.h"
#include "shell/answer.h"

namespace {

// The benchmarks' one runtime, ended by main after the last benchmark.
std::unique_ptr<engine::Runtime>& runtimeSlot() {
    static std::unique_ptr<engine::Runtime> rt;
    return rt;
}

engine::Runtime& runtime() {
    static int argc = 1;
    static char name[] = "profiles_bench";
    static char* argv[] = {name, nullptr};
    auto& rt = runtimeSlot();
    if (!rt) {
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        static std::string docs = [] {
            char dir[] = "/tmp/profiles_bench_XXXXXX";
            return std::string(mkdtemp(dir));
        }();
        o.documentsDir = docs;
        rt = std::make_unique<engine::Runtime>(argc, argv, o);
    }
    return *rt;
}

// Holds every request until the benchmark answers it.
class HeldTransport : public engine::HttpTransport {
public:
    struct Held {
        std::string url;
        std::function<void(const engine::HttpResponse&)> done;
    };
    int send(const engine::HttpRequest& r, std::function<void(const engine::HttpResponse&)> done) override {
        held.push_back({r.url, std::move(done)});
        return int(held.size());
    }
    void cancel(int) override {}
    int inFlight() const override { return int(held.size()); }
    // Answers the first held request whose address holds `part`; false when none does.
    bool answer(const std::string& part, const std::string& body) {
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->url.find(part) == std::string::npos) continue;
            auto h = std::move(*it);
            held.erase(it);
            engine::HttpResponse r;
            r.status = 200;
            r.body = body;
            r.headers = {{"Content-Type", "application/json"}};
            h.done(r);
            return true;
        }
        return false;
    }
    std::deque<Held> held;
};

std::string readFile(const std::string& name) {
    std::ifstream in(std::string(PROFILES_DATA) + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `body` with the app built afresh at home, its requests held until
// answered.
void atHome(const std::function<void(App&, HeldTransport&)>& body) {
    runtime().reset();
    auto t = std::make_unique<HeldTransport>();
    HeldTransport* http = t.get();
    engine::setHttpTransport(std::move(t));
    App app(App::Options{.origin = "http://127.0.0.1:8600"});
    registerScenes(app.services());
    app.navigator().forwardTo("home");
    runtime().step(1000);
    body(app, *http);
    runtime().reset();
}

void BM_LawyerProfileToFirstFrame(benchmark::State& state) {
    atHome([&](App& app, HeldTransport& held) {
        HeldTransport* http = &held;
        const std::string info = readFile("lawyer_info.json"), rel = readFile("lawyer_rel.json");
        int id = 0;
        for (auto _ : state) {
            state.PauseTiming();
            // A fresh show of the profile for another lawyer: reset, two requests out.
            app.navigator().forwardTo("lawyer", engine::Table::make({{"id", ++id}}), {.effect = "", .time = 0});
            runtime().step(40);
            state.ResumeTiming();
            http->answer("/lawyer/info/", info);
            http->answer("/lawyer/rel/", rel);
            benchmark::DoNotOptimize(runtime().drawFrame());
            state.PauseTiming();
            app.navigator().backTo("", nullptr);
            runtime().step(40);
            state.ResumeTiming();
        }
    });
}
BENCHMARK(BM_LawyerProfileToFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// What a screen reader asks for on the busiest screen: the accessible list
// of a lawyer profile with every section (built afresh each time, as after
// any change), beside one full frame of the same screen.
void lawyerProfileShown(benchmark::State& state, bool tree) {
    atHome([&](App& app, HeldTransport& held) {
        HeldTransport* http = &held;
        app.navigator().forwardTo("lawyer", engine::Table::make({{"id", 1}}), {.effect = "", .time = 0});
        // The screen asks again once its slide is over: answered until it asks no more.
        for (int round = 0; round < 5 && (round == 0 || !http->held.empty()); ++round) {
            runtime().step(200);
            http->answer("/lawyer/info/", readFile("lawyer_info.json"));
            http->answer("/lawyer/rel/", readFile("lawyer_rel.json"));
            runtime().step(1500);
        }
        std::size_t nodes = 0;
        for (auto _ : state) {
            if (tree) {
                nodes = engine::accessibleNodes().size();
                benchmark::DoNotOptimize(nodes);
            } else {
                benchmark::DoNotOptimize(runtime().drawFrame());
            }
        }
        if (tree) state.counters["nodes"] = double(nodes);
    });
}
void BM_LawyerProfileAccessibleList(benchmark::State& state) { lawyerProfileShown(state, true); }
void BM_LawyerProfileFullFrame(benchmark::State& state) { lawyerProfileShown(state, false); }
BENCHMARK(BM_LawyerProfileAccessibleList)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_LawyerProfileFullFrame)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// Frame figures as counters, the way `frames` reports them.
void reportFrames(benchmark::State& state, const std::vector<double>& ms) {
    const engine::FrameReport f = engine::frameReport(ms);
    state.counters["frames"] = double(f.count);
    state.counters["over_16ms"] = double(f.over16);
    state.counters["over_33ms"] = double(f.over33);
    state.counters["p50_ms"] = f.p50;
    state.counters["p90_ms"] = f.p90;
    state.counters["p99_ms"] = f.p99;
    state.counters["max_ms"] = f.worst;
}

// One frame as the screen has it: the main thread's time for a frame step
// (timers, layout and the drawing of what changed).
double frameAfter(const std::function<void()>& change) {
    const double t0 = engine::threadCpuMs();
    change();
    runtime().step(1000.0 / 30);
    return engine::threadCpuMs() - t0;
}

void BM_BusiestLawyerProfileScrolled(benchmark::State& state) {
    atHome([&](App& app, HeldTransport& http) {
        app.navigator().forwardTo("lawyer", engine::Table::make({{"id", 2168}}), {.effect = "", .time = 0});
        // Both requests answered as soon as they are out.
        const std::string info = readFile("lawyer_info.json"), rel = readFile("lawyer_rel.json");
        for (int answered = 0, i = 0; answered < 2 && i < 200; ++i) {
            runtime().step(20);
            answered += http.answer("/lawyer/info/", info) + http.answer("/lawyer/rel/", rel);
        }
        runtime().step(1500);  // the activity indicator's hold ends
        auto* profile = dynamic_cast<profiles::ProfileScene*>(engine::scenes().scene("lawyer"));
        if (!profile) {
            state.SkipWithError("no lawyer profile");
            return;
        }
        engine::ScrollView& scroll = profile->scroll();
        scroll.scrollTo(0, -1e9);
        const double bottom = scroll.contentOffset().y;
        std::vector<double> frames;
        for (auto _ : state) {
            frames.clear();
            scroll.scrollTo(0, 0);
            runtime().step(1000.0 / 30);
            // 12 units a frame: a brisk scroll, on whole pixels as a finger's is.
            for (double y = 0; y >= bottom; y -= 12) frames.push_back(frameAfter([&] { scroll.scrollTo(0, y); }));
        }
        reportFrames(state, frames);
    });
}
BENCHMARK(BM_BusiestLawyerProfileScrolled)->Unit(benchmark::kMillisecond)->Iterations(3);

// The busiest lawyer's five biggest causes, as the profile's ring shows them.
drawKit::PieData busiestCauses() {
    const auto rel = shell::decodeAnswer(readFile("lawyer_rel.json"));
    std::vector<double> counts;
    if (rel)
        for (const auto& c : shell::listOf(shell::field(shell::field(shell::field(*rel, "response"), "causeData"), "categ")))
            if (auto n = shell::countOf(shell::field(c, "count"))) counts.push_back(double(*n));
    std::sort(counts.rbegin(), counts.rend());
    counts.resize(std::min<std::size_t>(counts.size(), 5));
    double total = 0;
    for (double c : counts) total += c;
    drawKit::PieData data{80, {}};
    for (double c : counts) data.values.push_back({total > 0 ? 100 * c / total : 0, shell::pieColor(data.values.size())});
    return data;
}

void BM_PieChartFiveSlicesWithMask(benchmark::State& state) {
    runtime().reset();
    engine::setHttpTransport(std::make_unique<HeldTransport>());  // nothing held: frames wait for no answer
    const drawKit::PieData data = busiestCauses();
    const auto& d = engine::device();
    for (auto _ : state) {
        auto pie = drawKit::createPieChart(data);
        pie->setPosition(d.contentWidth / 2, d.contentHeight / 2);
        benchmark::DoNotOptimize(runtime().drawFrame());
        state.PauseTiming();
        pie->removeSelf();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PieChartFiveSlicesWithMask)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_PieChartScrolled(benchmark::State& state) {
    runtime().reset();
    engine::setHttpTransport(std::make_unique<HeldTransport>());
    const auto& d = engine::device();
    auto holder = engine::Group::make(nullptr);
    auto pie = drawKit::createPieChart(busiestCauses());
    holder->insert(pie);
    std::vector<double> frames;
    for (auto _ : state) {
        frames.clear();
        // From below the screen to above it, 6 units (whole pixels) a frame.
        for (double y = d.contentHeight + 100; y >= -100; y -= 6)
            frames.push_back(frameAfter([&] { pie->setPosition(d.contentWidth / 2, y); }));
    }
    reportFrames(state, frames);
    holder->removeSelf();
}
BENCHMARK(BM_PieChartScrolled)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The runtime ends while main still runs, in its defined order, not
    // from the exit handlers.
    runtimeSlot().reset();
    return 0;
}
