// Latency of the service's calls over loopback HTTP, as the client makes them.
//
// The benchmark starts the service binary on a free port with the data folder
// of LEGAL_DEMO_BENCH_DATA (default /tmp/legal-demo-bench-SCALE, generated on
// first use and reused after) at the scale LEGAL_DEMO_BENCH_SCALE (small,
// default or large; default "default"). Each benchmark cycles through the
// busiest entities and a spread of quieter ones, one keep-alive connection,
// and reports the median and 99th percentile in milliseconds as counters.
//
// A separate benchmark measures how long a start with a fresh data folder at
// --scale small takes until the listening line.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../tests/service_child.h"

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
BENCHMARK(BM_StartSmallFresh)->Iterations(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    stopService(shared().child);
    benchmark::Shutdown();
    return 0;
}
