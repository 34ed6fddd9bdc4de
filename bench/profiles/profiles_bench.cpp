// Run: QT_QPA_PLATFORM=offscreen build/bench/profiles/profiles_bench
#include <benchmark/benchmark.h>
#include <engine/accessibility.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <fstream>
#include <sstream>

#include "App.h"
#include "lib/drawKit.h"
#include "scenes/profiles/profile.h"
#include "scenes/scenes.h"
#include "shell/charts.h"

namespace {

engine::Runtime& runtime() {
    static int argc = 1;
    static char name[] = "profiles_bench";
    static char* argv[] = {name, nullptr};
    static engine::Runtime* rt = [] {
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        static std::string docs = [] {
            char dir[] = "/tmp/profiles_bench_XXXXXX";
            return std::string(mkdtemp(dir));
        }();
        o.documentsDir = docs;
        return new engine::Runtime(argc, argv, o);
    }();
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
    void answer(const std::string& part, const std::string& body) {
        for (auto it = held.begin(); it != held.end(); ++it) {
            if (it->url.find(part) == std::string::npos) continue;
            auto h = std::move(*it);
            held.erase(it);
            engine::HttpResponse r;
            r.status = 200;
            r.body = body;
            r.headers = {{"Content-Type", "application/json"}};
            h.done(r);
            return;
        }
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

void BM_PieChartFiveSlicesWithMask(benchmark::State& state) {
    runtime().reset();
    drawKit::PieData data{80, {}};
    for (double p : {40.0, 25.0, 15.0, 12.5, 7.5}) data.values.push_back({p, shell::pieColor(data.values.size())});
    for (auto _ : state) {
        auto pie = drawKit::createPieChart(data);
        benchmark::DoNotOptimize(pie.get());
        state.PauseTiming();
        pie->removeSelf();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PieChartFiveSlicesWithMask)->Unit(benchmark::kMillisecond)->MinTime(2);

}  // namespace

BENCHMARK_MAIN();
