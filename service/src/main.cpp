// legal-demo-service: a local legal-information service with a generated
// sample data set, answering the member service under "/member", the data
// service under "/rest" and the web site at the root.
#include <httplib.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

#include "content.h"
#include "faults.h"
#include "generate.h"
#include "member.h"
#include "query.h"
#include "server.h"
#include "storage.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: legal-demo-service [--port N] [--data DIR] [--seed S] [--scale small|default|large]\n"
    "                          [--request-log FILE] [--faults SPEC] [--bind ADDRESS]\n"
    "                          [--demo-account ACCOUNT] [--demo-password PASSWORD] [--ephemeral]\n"
    "  --port N          port on the bind address (default 8600; 0 picks a free port)\n"
    "  --data DIR        data folder (default $XDG_DATA_HOME/legal-demo-service/SCALE-SEED)\n"
    "  --seed S          seed of the generated data set (default 1)\n"
    "  --scale NAME      small (~400 judgments), default (~20,000) or large (~1,000,000)\n"
    "  --request-log F   append one JSON line per request to F (secrets masked)\n"
    "  --faults SPEC     inject faults, e.g. '/rest/search:status=500@0.3;/member/*:delay=2000'\n"
    "  --bind ADDRESS    listen address (default 127.0.0.1; loopback only unless told otherwise)\n"
    "  --demo-account A  account of the demo member (default demo@example.com)\n"
    "  --demo-password P password of the demo member when it is first created (default demo12345)\n"
    "  --ephemeral       remove the --data folder (missing or empty at the start) when the service exits\n";

std::string defaultDataDir(const std::string& scale, uint64_t seed) {
    fs::path base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
    else base = fs::temp_directory_path();
    return (base / "legal-demo-service" / (scale + "-" + std::to_string(seed))).string();
}

int fail(const std::string& message) {
    std::cerr << "legal-demo-service: " << message << "\n";
    return 2;
}

// Removes the data folder when it goes out of scope (--ephemeral).
struct EphemeralFolder {
    std::string path;  // empty: keep the folder
    void remove() const {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    ~EphemeralFolder() { remove(); }
};

// SIGINT and SIGTERM, blocked in every thread, are taken by one thread that
// stops the server; the normal exit path then runs in main. Should that take
// more than kGraceMs (a long data generation, a long injected delay), the
// thread removes an ephemeral folder itself and ends the process.
class SignalStopper {
public:
    static constexpr int kGraceMs = 2000;

    SignalStopper(ServiceServer& server, const sigset_t& signals, const EphemeralFolder& folder)
        : thread_([this, &server, signals, &folder] { run(server, signals, folder); }) {}
    ~SignalStopper() {
        done_ = true;
        thread_.join();
    }
    bool requested() const { return requested_; }

private:
    void run(ServiceServer& server, sigset_t signals, const EphemeralFolder& folder) {
        const timespec poll{0, 50 * 1000 * 1000};
        while (!done_ && sigtimedwait(&signals, nullptr, &poll) < 0) {
        }
        if (done_) return;
        requested_ = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMs);
        bool stopped = false;
        while (!done_ && std::chrono::steady_clock::now() < deadline) {
            // stop() acts only on a running server; main checks requested()
            // before it starts listening, so a signal before that still counts.
            if (!stopped && server.is_running()) {
                server.stopAndRelease();
                stopped = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (done_) return;
        folder.remove();
        std::_Exit(0);
    }

    std::atomic<bool> done_{false}, requested_{false};
    std::thread thread_;
};

struct Options {
    int port = 8600;
    uint64_t seed = 1;
    bool seedGiven = false, scaleGiven = false;
    std::string scale = "default", dataDir, requestLog, faultSpec, bind = "127.0.0.1";
    bool ephemeral = false;
    std::vector<FaultRule> faultRules;
    MemberSettings settings;
};

// Reads the command line into `o`; an exit status when the program ends here
// (help, or a malformed option).
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    if (const char* a = std::getenv("LEGAL_DEMO_ACCOUNT")) o.settings.demoAccount = a;
    if (const char* p = std::getenv("LEGAL_DEMO_PASSWORD")) o.settings.demoPassword = p;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--port" && value(v)) {
            auto n = parseInt(v);
            if (!n || *n < 0 || *n > 65535) return fail("--port needs a number from 0 to 65535");
            o.port = static_cast<int>(*n);
        } else if (arg == "--seed" && value(v)) {
            auto n = parseInt(v);
            if (!n || *n < 0) return fail("--seed needs a non-negative whole number");
            o.seed = static_cast<uint64_t>(*n);
            o.seedGiven = true;
        } else if (arg == "--scale" && value(v)) {
            ScaleSizes sizes;
            if (!scaleSizes(v, sizes)) return fail("--scale must be small, default or large");
            o.scale = v;
            o.scaleGiven = true;
        } else if (arg == "--data" && value(v)) {
            o.dataDir = v;
        } else if (arg == "--request-log" && value(v)) {
            o.requestLog = v;
        } else if (arg == "--faults" && value(v)) {
            o.faultSpec = v;
        } else if (arg == "--bind" && value(v)) {
            o.bind = v;
        } else if (arg == "--demo-account" && value(v)) {
            o.settings.demoAccount = v;
        } else if (arg == "--demo-password" && value(v)) {
            o.settings.demoPassword = v;
        } else if (arg == "--ephemeral") {
            o.ephemeral = true;
        } else {
            std::cerr << kUsage;
            return fail("unknown or incomplete option " + arg);
        }
    }
    return std::nullopt;
}

// Checks the options against each other and fills in the default data folder;
// the message when they do not fit.
std::optional<std::string> checkOptions(Options& o) {
    std::string faultError;
    if (!parseFaults(o.faultSpec, o.faultRules, faultError)) return "--faults: " + faultError;
    if (!MemberService::validAccount(o.settings.demoAccount))
        return "the demo account must be a mobile number or an e-mail address";
    if (o.settings.demoPassword.size() < 8) return "the demo password needs at least 8 characters";
    if (o.ephemeral) {
        // Only a folder this run makes is removed: never the default one, never one holding files.
        std::error_code ec;
        if (o.dataDir.empty()) return "--ephemeral needs a --data folder";
        if (fs::exists(o.dataDir, ec) && !(fs::is_directory(o.dataDir, ec) && fs::is_empty(o.dataDir, ec)))
            return "--ephemeral needs a --data folder that is missing or empty: " + o.dataDir;
    }
    if (o.dataDir.empty()) o.dataDir = defaultDataDir(o.scale, o.seed);
    return std::nullopt;
}

// Every connection holds a file descriptor, idle or slow ones too: the soft
// limit (often 1,024) is raised to the hard one, so that thousands of them
// never keep the accept loop from taking the next.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t{1} << 20 : limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Blocks SIGINT and SIGTERM in every thread to come (the stopper takes them)
// and ignores SIGPIPE; returns the blocked set.
sigset_t blockStopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    return signals;
}

// The data set of the folder: loaded when it holds a complete one, else
// generated and stored. The message when the folder holds another seed or
// scale than the one given.
std::optional<std::string> openDataset(Db& db, const Options& o, Dataset& ds) {
    createSchema(db);
    uint64_t storedSeed = 0;
    std::string storedScale;
    if (storedIdentity(db, storedSeed, storedScale)) {
        if ((o.seedGiven && storedSeed != o.seed) || (o.scaleGiven && storedScale != o.scale))
            return "the data folder " + o.dataDir + " holds seed " + std::to_string(storedSeed) + ", scale " +
                   storedScale + "; give another --data folder or the same seed and scale";
        loadDataset(db, ds);
    } else {
        generateDataset(ds, o.seed, o.scale);
        saveDataset(db, ds);
    }
    ds.buildIndexes();
    return std::nullopt;
}

// Opens the data, starts the services and answers until the stopper stops
// the server; the exit status.
int serve(Options& o, ServiceServer& server, const SignalStopper& stopper) {
    fs::create_directories(o.dataDir);
    Db db((fs::path(o.dataDir) / "data.sqlite").string());
    Dataset ds;
    const auto started = std::chrono::steady_clock::now();
    if (auto error = openDataset(db, o, ds)) return fail(*error);
    Catalog catalog(ds);
    if (!fs::exists(fs::path(o.dataDir) / "reports" / reportFiles().back().file)) writeDataFiles(catalog, o.dataDir);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

    Outbox outbox((fs::path(o.dataDir) / "outbox.jsonl").string());
    MemberService members(db, outbox, o.settings);
    FaultInjector faults(o.faultRules, ds.seed);
    RequestLog log(o.requestLog);
    if (!o.requestLog.empty() && !log.enabled()) return fail("cannot open the request log " + o.requestLog);

    ServerConfig config;
    config.dataDir = o.dataDir;
    config.bindAddress = o.bind;
    installRoutes(server, catalog, members, faults, log, config);
    const int bound = server.bindAndListen(o.bind, o.port);
    if (bound < 0) {
        std::string address = o.bind;
        if (o.port) address.append(":").append(std::to_string(o.port));
        return fail("cannot bind " + address);
    }
    config.port = bound;
    std::cout << "listening on http://" << o.bind << ":" << bound << std::endl;
    std::cout << "data " << o.dataDir << " (seed " << ds.seed << ", scale " << ds.scale << ", "
              << ds.judgments.size() << " judgments, ready in " << seconds << " s)" << std::endl;

    if (!stopper.requested()) server.listen_after_bind();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (auto status = parseOptions(argc, argv, options)) return *status;
    if (auto error = checkOptions(options)) return fail(*error);
    const sigset_t signals = blockStopSignals();
    raiseOpenFileLimit();

    // Declared in this order so that the stopper ends first and the folder goes last.
    const EphemeralFolder folder{options.ephemeral ? options.dataDir : std::string()};
    ServiceServer server;
    SignalStopper stopper(server, signals, folder);
    try {
        return serve(options, server, stopper);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
}
