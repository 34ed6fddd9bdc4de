// Latency of the service's calls over loopback HTTP, as the client makes them.
//
// The benchmark starts the service binary on a free port with the data folder
// of LEGAL_DEMO_BENCH_DATA (default /tmp/legal-demo-bench-SCALE, generated on
// first use and reused after) at the scale LEGAL_DEMO_BENCH_SCALE (small,
// default or large; default "default"). Each benchmark cycles through the
// busiest entities and a spread of quieter ones, one keep-alive connection,
// and reports the median and 99th percentile in milliseconds as counters.
//
// Two benchmarks load the service from 16 keep-alive connections at once and
// report p50, p99 and requests per second: the busiest law firm's statistics,
// measured beside an in-process server that answers a fixed JSON body of the
// same size (the ratio of the two in the same run), and keyword searches.
//
// A separate benchmark measures how long a start with a fresh data folder at
// --scale small takes until the listening line.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "../src/server.h"
#include "../tests/service_child.h"
#include "fixed_json_server.h"

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

std::string env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}

struct Shared {
    ServiceChild child;
    std::vector<std::string> ids[5];  // sample ids per kind
    std::vector<std::string> identifiers;
    std::vector<std::pair<std::string, std::string>> relations;  // query strings for /rest/search
};

const char* kKinds[] = {"lawyer", "lawfirm", "court", "judge", "corporate"};

Shared& shared() {
    static Shared* s = [] {
        auto* sh = new Shared;
        const std::string scale = env("LEGAL_DEMO_BENCH_SCALE", "default");
        const std::string dir = env("LEGAL_DEMO_BENCH_DATA", "/tmp/legal-demo-bench-" + scale);
        sh->child = spawnService({"--scale", scale, "--data", dir});
        httplib::Client c("127.0.0.1", sh->child.port);
        c.set_read_timeout(60, 0);
        for (int k = 0; k < 5; ++k) {
            // The ten busiest and ten from further down the list.
            for (int pageNo : {1, 7}) {
                auto res = c.Get(std::string("/rest/") + kKinds[k] + "/search?count=10&page=" + std::to_string(pageNo));
                if (!res) std::abort();
                const json page = json::parse(res->body);
                for (const json& row : page["response"]["list"]) sh->ids[k].push_back(row["id"].dump());
            }
        }
        for (size_t i = 0; i < sh->ids[0].size(); ++i) {
            const std::string& id = sh->ids[0][i];
            const json rel = json::parse(c.Get("/rest/lawyer/rel/" + id)->body)["response"];
            for (const json& row : rel["lawfirmData"]["list"])
                sh->relations.push_back({"lawyer", "id=" + id + "&relType=lawfirm&relId=" + row["id"].dump()});
            for (const json& row : rel["causeData"]["list"])
                sh->relations.push_back({"lawyer", "id=" + id + "&relType=cause&relId=" + row["id"].dump()});
            const json page = json::parse(c.Get("/rest/search?baseType=lawyer&page=1&count=10&id=" + id)->body)["response"];
            for (const json& row : page["list"]) sh->identifiers.push_back(row["identifier"]);
        }
        for (size_t i = 0; i < sh->ids[1].size(); ++i)
            sh->relations.push_back({"lawfirm", "id=" + sh->ids[1][i] + "&relType=client&relId=1"});
        return sh;
    }();
    return *s;
}

// Runs `path(i)` once per iteration over one keep-alive connection and
// reports the latency percentiles.
void measure(benchmark::State& state, const std::function<std::string(size_t)>& path) {
    Shared& sh = shared();
    httplib::Client c("127.0.0.1", sh.child.port);
    c.set_keep_alive(true);
    c.set_tcp_nodelay(true);
    c.set_read_timeout(60, 0);
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        const std::string p = path(i++);
        const auto t0 = std::chrono::steady_clock::now();
        auto res = c.Get(p);
        const auto t1 = std::chrono::steady_clock::now();
        if (!res || res->status != 200) {
            state.SkipWithError(("request failed: " + p).c_str());
            break;
        }
        benchmark::DoNotOptimize(res->body.data());
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}

void BM_EntitySearch(benchmark::State& state) {
    static const char* queries[] = {"t=&page=1&count=10&sidx=value.count&location=&cause=",
                                    "t=&page=3&count=10&sidx=practiceYear&location=3&cause=1,2",
                                    "t=%E5%BE%8B&page=1&count=10&location=&cause=", "t=%E7%8E%8B&page=2&count=10"};
    measure(state, [](size_t i) {
        return std::string("/rest/") + kKinds[i % 5] + "/search?" + queries[(i / 5) % 4];
    });
}

void BM_ProfileInfo(benchmark::State& state) {
    measure(state, [](size_t i) {
        const auto& ids = shared().ids[i % 5];
        return std::string("/rest/") + kKinds[i % 5] + "/info/" + ids[(i / 5) % ids.size()];
    });
}

void BM_ProfileStatistics(benchmark::State& state) {
    measure(state, [](size_t i) {
        const auto& ids = shared().ids[i % 5];
        return std::string("/rest/") + kKinds[i % 5] + "/rel/" + ids[(i / 5) % ids.size()];
    });
}

void BM_SeeAllList(benchmark::State& state) {
    static const char* types[] = {"client", "cause", "lawfirm", "lawyer"};
    measure(state, [](size_t i) {
        const auto& ids = shared().ids[i % 5];
        return std::string("/rest/") + kKinds[i % 5] + "/data/" + ids[(i / 5) % ids.size()] + "/" + types[(i / 7) % 4];
    });
}

void BM_JudgmentSearch(benchmark::State& state) {
    measure(state, [](size_t i) {
        const auto& rels = shared().relations;
        const auto& r = rels[i % rels.size()];
        return "/rest/search?page=1&count=10&baseType=" + r.first + "&" + r.second;
    });
}

void BM_JudgmentFilterData(benchmark::State& state) {
    static const char* groups[] = {"typeList", "instance", "courtList", "causeList"};
    measure(state, [](size_t i) {
        const auto& ids = shared().ids[i % 5];
        return std::string("/rest/search?page=1&count=10&baseType=") + kKinds[i % 5] + "&id=" + ids[(i / 5) % ids.size()] +
               "&filter=" + groups[(i / 3) % 4];
    });
}

void BM_JudgmentReport(benchmark::State& state) {
    measure(state, [](size_t i) {
        const auto& ids = shared().identifiers;
        return "/rest/search/report/" + ids[i % ids.size()] + "?view=html";
    });
}

void BM_Autocomplete(benchmark::State& state) {
    static const char* terms[] = {"%E7%8E%8B", "%E5%8C%97%E4%BA%AC", "%E4%BA%BA%E6%B0%91", "%E5%85%AC%E5%8F%B8"};
    measure(state, [](size_t i) { return std::string("/rest/") + kKinds[i % 5] + "/autocomplete?term=" + terms[(i / 5) % 4]; });
}

void BM_Articles(benchmark::State& state) {
    measure(state, [](size_t i) {
        return i % 2 ? "/rest/blog/posts?page=" + std::to_string(1 + i % 3) + "&count=10&categoryId=0"
                     : std::string("/rest/blog/search?querySentence=%E8%A3%81%E5%88%A4&page=1&count=10");
    });
}

// ---- Under 16 connections ---------------------------------------------------

constexpr int kConnections = 16;
constexpr double kLoadSeconds = 3.0;

struct Load {
    double p50Ms = 0, p99Ms = 0, perSecond = 0;
    bool failed = false;
};

// Every connection sends the paths in turn, as fast as its answers come, for
// kLoadSeconds; the latencies of all connections make the percentiles.
Load underLoad(int port, const std::vector<std::string>& paths) {
    std::vector<std::vector<double>> ms(kConnections);
    std::atomic<bool> failed{false};
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::duration<double>(kLoadSeconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < kConnections; ++t)
        threads.emplace_back([&, t] {
            httplib::Client c("127.0.0.1", port);
            c.set_keep_alive(true);
            c.set_tcp_nodelay(true);
            c.set_read_timeout(60, 0);
            for (size_t i = static_cast<size_t>(t); std::chrono::steady_clock::now() < deadline; ++i) {
                const auto t0 = std::chrono::steady_clock::now();
                auto res = c.Get(paths[i % paths.size()]);
                const auto t1 = std::chrono::steady_clock::now();
                if (!res || res->status != 200) {
                    failed = true;
                    return;
                }
                ms[static_cast<size_t>(t)].push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
            }
        });
    for (std::thread& t : threads) t.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::vector<double> all;
    for (const auto& v : ms) all.insert(all.end(), v.begin(), v.end());
    Load load;
    load.failed = failed || all.empty();
    if (load.failed) return load;
    std::sort(all.begin(), all.end());
    load.p50Ms = all[all.size() / 2];
    load.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    load.perSecond = static_cast<double>(all.size()) / elapsed;
    return load;
}

void report(benchmark::State& state, const std::string& prefix, const Load& load) {
    state.counters[prefix + "p50_ms"] = load.p50Ms;
    state.counters[prefix + "p99_ms"] = load.p99Ms;
    state.counters[prefix + "req_per_s"] = load.perSecond;
}

// The busiest law firm's statistics (the firm with the most judgments), then
// the fixed-JSON server with an answer of the same size, in each repetition.
void BM_BusiestFirmStatistics16(benchmark::State& state) {
    Shared& sh = shared();
    const std::string path = "/rest/lawfirm/rel/" + sh.ids[1].front();
    httplib::Client c("127.0.0.1", sh.child.port);
    c.set_read_timeout(60, 0);
    auto answer = c.Get(path);
    if (!answer || answer->status != 200) {
        state.SkipWithError("no statistics answer");
        return;
    }
    FixedJsonServer fixed(FixedJsonServer::bodyOfSize(answer->body.size()));
    for (auto _ : state) {
        const Load stats = underLoad(sh.child.port, {path});
        const Load bare = underLoad(fixed.port(), {"/fixed"});
        if (stats.failed || bare.failed) {
            state.SkipWithError("request failed");
            break;
        }
        report(state, "", stats);
        report(state, "fixed_", bare);
        state.counters["fixed_per_stats"] = bare.perSecond / stats.perSecond;
        state.counters["answer_bytes"] = static_cast<double>(answer->body.size());
    }
}

// Keyword searches a person types: a surname, a city, a word of a company's
// name, part of a court's name.
void BM_KeywordSearch16(benchmark::State& state) {
    const std::vector<std::string> paths = {
        "/rest/lawyer/search?t=%E7%8E%8B&page=1&count=10",          // 王
        "/rest/lawfirm/search?t=%E5%8C%97%E4%BA%AC&page=1&count=10",  // 北京
        "/rest/judge/search?t=%E7%8E%8B&page=1&count=10",           // 王
        "/rest/corporate/search?t=%E7%A7%91%E6%8A%80&page=1&count=10",  // 科技
        "/rest/court/search?t=%E4%B8%AD%E7%BA%A7&page=1&count=10",      // 中级
    };
    for (auto _ : state) {
        const Load load = underLoad(shared().child.port, paths);
        if (load.failed) {
            state.SkipWithError("request failed");
            break;
        }
        report(state, "", load);
    }
}

double minOf(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maxOf(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// A start with a fresh data folder at --scale small, up to the listening line.
void BM_StartSmallFresh(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path dir = fs::temp_directory_path() / ("legal-demo-bench-start-" + std::to_string(getpid()));
        fs::remove_all(dir);
        state.ResumeTiming();
        ServiceChild c = spawnService({"--scale", "small", "--data", dir.string()});
        state.PauseTiming();
        if (c.port <= 0) state.SkipWithError("no listening line");
        stopService(c);
        fs::remove_all(dir);
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_EntitySearch)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileInfo)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProfileStatistics)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeeAllList)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgmentSearch)->Iterations(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgmentFilterData)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JudgmentReport)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Autocomplete)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Articles)->Iterations(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BusiestFirmStatistics16)
    ->Iterations(1)->Repetitions(3)->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf)
    ->DisplayAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeywordSearch16)
    ->Iterations(1)->Repetitions(3)->ComputeStatistics("min", minOf)->ComputeStatistics("max", maxOf)
    ->DisplayAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StartSmallFresh)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    stopService(shared().child);
    benchmark::Shutdown();
    return 0;
}
