// Run: QT_QPA_PLATFORM=offscreen build-test/report_bench            (page assembly and rewrites, 200 KB)
//      QT_QPA_PLATFORM=offscreen build-test/report_bench --open 15  (row tap to the loaded judgment, 15 rounds)
//      tools/with-display.sh build-test/report_bench --open 15 --window  (the same in a window, on Xvfb)
#include <benchmark/benchmark.h>
#include <engine/automation/flow.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "App.h"
#include "scenes/profiles/listReport.h"
#include "scenes/profiles/report.h"
#include "scenes/scenes.h"
#include "shell/environment.h"
#include "shell/readerPanel.h"
#include "support/demo_figures.h"

namespace {

// A judgment's fragment of about `bytes`: titles and paragraphs in the
// service's inline styles, with links and colours by name.
std::string judgmentFragment(std::size_t bytes) {
    // Two centred 18pt title lines head the text, and the paragraphs after them are 15pt, so a
    // page made from it has both sizes to restyle.
    std::string html = "<div style='TEXT-ALIGN: center; FONT-SIZE: 18pt;'>苏州市开发区人民法院</div>"
                       "<div style='TEXT-ALIGN: center; FONT-SIZE: 18pt;'>民事判决书</div>";
    // The size is tested before each paragraph is added, so the result passes `bytes` by less than
    // one paragraph; a very small `bytes` gives the titles alone. size() counts bytes, not
    // characters, and a Chinese character takes three in UTF-8.
    for (int i = 1; html.size() < bytes; ++i)
        html += "<div style='LINE-HEIGHT: 25pt; TEXT-INDENT: 30pt; FONT-SIZE: 15pt; color:black;'>证据" +
                std::to_string(i) +
                "：借款合同原件一份，载明原告向被告交付款项人民币20000元，委托诉讼代理人："
                "<a href='http://127.0.0.1:8600/lawyer?id=7&amp;name=x'>何国</a>。</div>";
    return html;
}

void BM_ReportPageAssembly200KB(benchmark::State& state) {
    // Built once outside the loop, so the figure holds the assembly alone.
    const std::string fragment = judgmentFragment(200 * 1024);
    const shell::ReadingStyle style{.titleSize = 22, .contentSize = 19, .colour = "white"};
    for (auto _ : state) benchmark::DoNotOptimize(profiles::reportPage(fragment, style));
    // The real length of the input, a little over 204800 because the last paragraph is added
    // whole.
    state.counters["bytes"] = double(fragment.size());
}
BENCHMARK(BM_ReportPageAssembly200KB)->Unit(benchmark::kMillisecond);

void BM_SetPatternSizes200KB(benchmark::State& state) {
    // The page is assembled with a default style and `from` is a default style too. The two must
    // stay equal, since `from` tells setPattern what the page now holds. The page is const, so
    // each pass rewrites the same input.
    const std::string page = profiles::reportPage(judgmentFragment(200 * 1024), {});
    const shell::ReadingStyle from{}, to{.titleSize = 20, .contentSize = 17, .colour = "black"};
    for (auto _ : state) benchmark::DoNotOptimize(profiles::setPattern(page, from, to));
}
BENCHMARK(BM_SetPatternSizes200KB)->Unit(benchmark::kMillisecond);

void BM_SetPatternColour200KB(benchmark::State& state) {
    // Same starting page as the size benchmark; here the target is white at 18 and 15 instead of
    // black at 20 and 17.
    const std::string page = profiles::reportPage(judgmentFragment(200 * 1024), {});
    const shell::ReadingStyle from{}, to{.titleSize = 18, .contentSize = 15, .colour = "white"};
    for (auto _ : state) benchmark::DoNotOptimize(profiles::setPattern(page, from, to));
}
BENCHMARK(BM_SetPatternColour200KB)->Unit(benchmark::kMillisecond);

// ---- --open: against the demo service ----------------------------------------

using bench::Clock;
using bench::Figures;
using bench::msSince;

// Steps the app a frame at a time (the clock is stepped: animations cost
// only their drawing) until `done`, at most 30 s.
bool runUntil(engine::Runtime& rt, const std::function<bool()>& done) {
    // The limit is in real time, while the app's own clock moves 33.3 ms a pass however long the
    // pass took.
    const auto start = Clock::now();
    // `done` is tested first, so a condition that already holds returns true without a frame being
    // stepped.
    while (!done()) {
        if (msSince(start) > 30000) return false;
        rt.processEvents(1);
        rt.step(1000.0 / 30);
    }
    return true;
}


int openBench(int argc, char** argv, int rounds, bool window) {
    engine::RuntimeOptions o;
    o.headless = !window;  // --window: a real window on the display (Xvfb), where pages paint
    o.steppedClock = true;
    o.memoryKeychain = true;
    engine::Runtime rt(argc, argv, o);
    engine::DemoService service;
    const std::string origin = bench::startDemoService(service);
    if (origin.empty()) return 2;
    engine::setHttpTransport(engine::makeNetworkTransport());
    App app(App::Options{.origin = origin});
    registerScenes(app.services());
    engine::files::write(engine::files::documentsPath("guide"), "true");
    app.start();
    rt.step(3100);
    // The judgments of lawyer 1, as a profile's count opens them.
    app.navigator().forwardTo("listReport", engine::Table::make({{"id", "1"}, {"baseType", "lawyer"}, {"name", "甲"}, {"rel", "乙"}}));
    auto* list = dynamic_cast<profiles::ListReportScene*>(engine::scenes().scene("listReport"));
    auto report = [] { return dynamic_cast<profiles::ReportScene*>(engine::scenes().scene("report")); };
    if (!runUntil(rt, [&] { return list->list().numRows() > 0 && engine::http().inFlight() == 0; })) return 3;
    rt.step(1200);

    Figures tapToLoaded, roundTrip, directLoad, baseline, sizeChange, styleChange;
    std::vector<double> ratios;
    for (int round = 0; round < rounds; ++round) {
        // The app: a release on the first row to the judgment's page loaded.
        const auto b = list->list().contentBounds();
        const double x = 160, y = b.yMin + list->list().rowHeight(0) / 2;
        const auto t0 = Clock::now();
        rt.touch(0, x, y);
        rt.touch(2, x, y);
        const bool ok = runUntil(rt, [&] {
            auto* r = report();
            return r && r->webView() && !r->webView()->loading() && !r->webView()->pageText().empty();
        });
        if (!ok) return 4;
        const double tapMs = msSince(t0);
        tapToLoaded.add(tapMs);
        const std::string page = report()->pagePath();
        const std::string id = *report()->identifier();

        // A size step and a style with another colour: rewrite and reload.
        auto timeButton = [&](shell::ReaderButton button, Figures& into) {
            const auto t = Clock::now();
            report()->pressReaderButton(button);
            runUntil(rt, [&] { return !report()->webView()->loading(); });
            into.add(msSince(t));
        };
        timeButton(shell::ReaderButton::Larger, sizeChange);
        timeButton(shell::ReaderButton::Smaller, sizeChange);
        timeButton(shell::ReaderButton::Style3, styleChange);
        timeButton(shell::ReaderButton::Style1, styleChange);
        app.navigator().backTo();
        rt.step(1200);

        // The baseline, in the same round: the same request's round trip ...
        const auto t1 = Clock::now();
        bool answered = false;
        engine::http().send({.method = "GET", .url = app.env().serverApiUrl + "/search/report/" + id + "?view=html"},
                            [&](const engine::HttpResponse&) { answered = true; });
        runUntil(rt, [&] { return answered; });
        const double rtt = msSince(t1);
        // ... and a web view of the same place loading the same page file.
        const auto& d = engine::device();
        const double top = report()->bannerBottom(), h = d.contentHeight - top;
        const auto t2 = Clock::now();
        auto view = engine::WebView::make(engine::scenes().scene("listReport")->viewPtr().get(),
                                          {.x = d.contentWidth / 2, .y = top + h / 2, .width = d.contentWidth,
                                           .height = h, .transparent = true, .untrustedPage = true});
        view->requestFile(page);
        runUntil(rt, [&] { return !view->loading() && !view->pageText().empty(); });
        const double load = msSince(t2);
        view->removeSelf();
        view.reset();
        // The list is read for a moment before the next tap, as between the rounds' first two.
        rt.step(1200);
        roundTrip.add(rtt);
        directLoad.add(load);
        baseline.add(rtt + load);
        ratios.push_back(tapMs / (rtt + load));
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("rounds: %d (stepped clock: the 300 ms slide costs only its frames' drawing)\n", rounds);
    std::printf("row tap -> judgment loaded     %s\n", tapToLoaded.line().c_str());
    std::printf("  round trip                   %s\n", roundTrip.line().c_str());
    std::printf("  page file loaded directly    %s\n", directLoad.line().c_str());
    std::printf("  round trip + direct load     %s\n", baseline.line().c_str());
    std::printf("  ratio per round              min %.2f  median %.2f  max %.2f\n", ratios.front(),
                ratios[ratios.size() / 2], ratios.back());
    std::printf("size step, rewrite + reload    %s\n", sizeChange.line().c_str());
    std::printf("style step, rewrite + reload   %s\n", styleChange.line().c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool window = false;
    for (int i = 1; i < argc; ++i) window = window || std::strcmp(argv[i], "--window") == 0;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--open") == 0)
            return openBench(argc, argv, std::max(1, std::atoi(argv[i + 1])), window);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
