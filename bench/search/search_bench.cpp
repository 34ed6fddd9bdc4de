// Figures of directory search on a headless runtime with answers scripted
// in memory:
//   AppendPage       a page of 10 lawyer rows arriving: decoded, heights
//                    measured, rows inserted (those in view drawn)
//   ScrollThousand   a list of 1,000 rows scrolled end to end, one frame per
//                    step: p99 of the frame time and the most rows drawn
//   KeystrokeToSuggestionRequest
//                    one typed character to its suggestion request sent
//
//   QT_QPA_PLATFORM=offscreen search_bench
#include <benchmark/benchmark.h>
#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "App.h"
#include "scenes/scenes.h"
#include "scenes/search/entityList.h"
#include "scenes/search/home.h"
#include "scenes/search/listMembers.h"
#include "scenes/search/search.h"
#include "shell/inputs.h"

namespace {

using nlohmann::json;

// Queues each request's callback until a benchmark answers it, oldest first. `sent` keeps the
// address of every request and does not shrink; `pending` holds only those still unanswered.
class MemoryTransport : public engine::HttpTransport {
public:
    int send(const engine::HttpRequest& r, std::function<void(const engine::HttpResponse&)> done) override {
        sent.push_back(r.url);
        pending.push_back(std::move(done));
        return ++id_;
    }
    // A cancelled request stays in the queue: it still counts as in flight and still takes its
    // turn in answer().
    void cancel(int) override {}
    int inFlight() const override { return static_cast<int>(pending.size()); }
    void answer(const std::string& body) {
        if (pending.empty()) return;
        // Taken off the queue before it is called, so a request sent from inside the callback
        // joins a queue that no longer holds this one.
        auto done = std::move(pending.front());
        pending.pop_front();
        engine::HttpResponse r;
        r.status = 200;
        r.body = body;
        r.headers = {{"Content-Type", "application/json"}};
        done(r);
    }
    std::vector<std::string> sent;
    std::deque<std::function<void(const engine::HttpResponse&)>> pending;

private:
    int id_ = 0;
};

// `app` is declared after `rt` so that it is destroyed first. `http` does not own its transport;
// it is valid until the next one is installed.
struct World {
    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<App> app;
    MemoryTransport* http = nullptr;
};

// Made at the first call and shared by all the benchmarks: the runtime is built once, and
// freshApp() replaces only the app and the transport.
World& world() {
    static World w = [] {
        // Static, so that the arguments outlive the lambda and stay valid as long as the runtime
        // does.
        static int argc = 1;
        static char name[] = "search_bench";
        static char* argv[] = {name, nullptr};
        World w;
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        w.rt = std::make_unique<engine::Runtime>(argc, argv, o);
        return w;
    }();
    return w;
}

// A fresh app on home.
World& freshApp() {
    World& w = world();
    // The old app goes before the runtime under it is reset, and the new transport is installed
    // before the new app can send anything.
    w.app.reset();
    w.rt->reset();
    auto t = std::make_unique<MemoryTransport>();
    w.http = t.get();
    engine::setHttpTransport(std::move(t));
    w.app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    engine::files::write(engine::files::documentsPath("guide"), "true");
    shell::registerShellScenes(w.app->services());
    registerScenes(w.app->services());
    w.app->start();
    w.rt->step(3700);
    return w;
}

// Ten rows with ids from `first` on. Each has 1 + id % 4 causes, so rows differ in content: id 0
// has one, id 3 four, id 10 three. The total of 100000 is far above what the benchmarks load, so
// more pages always seem to remain.
std::string lawyerPage(int first) {
    const char* causes[] = {"买卖合同纠纷", "机动车交通事故责任纠纷", "民间借贷纠纷", "劳动合同纠纷"};
    json list = json::array();
    for (int i = 0; i < 10; ++i) {
        json tags = json::array();
        for (int k = 0; k < 1 + (first + i) % 4; ++k) tags.push_back({{"name", causes[k]}});
        list.push_back({{"id", first + i}, {"name", "律师" + std::to_string(first + i)},
                        {"office", "北京恒信律师事务所"}, {"cause", tags}, {"practiceYear", 9}, {"lawsuit", 20}});
    }
    return json{{"success", true}, {"response", {{"total", 100000}, {"list", list}}}}.dump();
}

// Leaves the list's first request unanswered; the caller answers it with page 0.
EntityListScene& openLawyers(World& w) {
    auto params = engine::Table::make({{"t", ""}, {"location", json::array()}, {"cause", json::array()}});
    w.app->navigator().forwardTo("listLawyer", params);
    w.rt->step(700);
    return *dynamic_cast<EntityListScene*>(engine::scenes().scene("listLawyer"));
}

void AppendPage(benchmark::State& state) {
    World& w = freshApp();
    EntityListScene& list = openLawyers(w);
    w.http->answer(lawyerPage(0));
    int first = 10;
    for (auto _ : state) {
        state.PauseTiming();
        // Keeps the list from growing without end. At 10 rows a page the restart comes at 2010
        // rows, untimed, and `first` returns to 10 to follow page 0.
        if (list.table()->numRows() > 2000) {
            list.listNew();
            w.http->answer(lawyerPage(0));
            first = 10;
        }
        // Built while the timing is paused, so making the JSON is not counted.
        const std::string body = lawyerPage(first);
        // Must come before the answer: with nothing pending, answer() returns at once and the pass
        // would time nothing.
        list.list();  // the request goes out
        state.ResumeTiming();
        w.http->answer(body);
        first += 10;
    }
    // The rows in the list at the end, not the number appended over the whole run.
    state.counters["rows"] = list.table()->numRows();
}
BENCHMARK(AppendPage)->Unit(benchmark::kMillisecond);

void ScrollThousand(benchmark::State& state) {
    World& w = freshApp();
    EntityListScene& list = openLawyers(w);
    for (int page = 0; page < 100; ++page) {
        w.http->answer(lawyerPage(page * 10));
        // The opening request plus 99 more make 100 pages; none is asked for after the last, so no
        // answer is left owing.
        if (page < 99) list.list();
    }
    auto table = list.table();
    // The content's height less that of the table's first child. With 60000 and 400 the range is
    // 59600, which at 24 a step makes 2484 frames.
    const double range = table->contentHeight() - (table->child(0)->contentBounds().height());
    std::vector<double> frames;
    int mostDrawn = 0;
    for (auto _ : state) {
        // The frame figures are therefore those of the last pass, while `mostDrawn` is the highest
        // of all passes.
        frames.clear();
        for (double y = 0; y <= range; y += 24) {
            const auto t0 = std::chrono::steady_clock::now();
            // Scrolling down moves the content up, hence the minus sign.
            table->scrollToY(-y);
            w.rt->drawFrame();
            frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            mostDrawn = std::max(mostDrawn, table->drawnRows());
        }
    }
    // The percentiles are read by index from the sorted times: of 2484 frames, p50 is index 1242
    // and p99 index 2459.
    std::sort(frames.begin(), frames.end());
    state.counters["rows"] = table->numRows();
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["p50_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[static_cast<std::size_t>(frames.size() * 0.99)];
    state.counters["max_ms"] = frames.back();
    state.counters["most_drawn_rows"] = mostDrawn;
}
BENCHMARK(ScrollThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

void KeystrokeToSuggestionRequest(benchmark::State& state) {
    World& w = freshApp();
    auto* home = dynamic_cast<HomeScene*>(engine::scenes().scene("home"));
    home->searchInfo()[1].tap();
    w.rt->step(700);
    auto* overlay = dynamic_cast<SearchScene*>(engine::scenes().scene("search"));
    auto field = overlay->field()->input;
    field->focus();
    w.rt->step(400);
    auto& inputs = w.app->inputs();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied untimed, so each keystroke takes the field from nothing to one character.
        inputs.putText(*field, "");
        // Drops the unanswered requests after the field is emptied, so any that the emptying sent
        // go too and the queue does not grow from pass to pass.
        w.http->pending.clear();
        const std::size_t before = w.http->sent.size();
        state.ResumeTiming();
        w.rt->typeInto(*field, "王");
        benchmark::DoNotOptimize(w.http->sent.size() - before);
    }
    // Counts everything sent since freshApp() installed the transport, including requests from the
    // start and from opening the search.
    state.counters["requests"] = static_cast<double>(w.http->sent.size());
}
BENCHMARK(KeystrokeToSuggestionRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The runtime goes before the statics made after the world (the HTTP
    // transport's holder among them) are destroyed at exit.
    world().app.reset();
    // The app has to be gone by now, as in freshApp(). If no benchmark ran, world() makes the
    // runtime here first and it is then ended in the same way.
    world().rt.reset();
    benchmark::Shutdown();
    return 0;
}
