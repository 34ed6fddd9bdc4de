// A normal request's latency while thousands of clients send their request
// heads a byte at a time, and the service's thread count before, during and
// after them.
//
// Each run starts the service (--scale small, a fresh folder), makes a few
// requests, then opens the slow senders: each sends the next byte of a head
// that never ends every 500 ms (inside any pause limit of a second), and
// when the service closes it, opens a new connection at its next turn, so
// the number held stays up while they last. The slow senders come from
// --addresses loopback addresses (127.0.1.1, 127.0.1.2, ...): by default 30,
// 100 connections each, under the service's bound per address, so that every
// one is let in; --addresses 1 shows the bound instead. While they hold on,
// a normal client opens a new connection from 127.0.0.1 every 20 ms for one
// request and times it (a failed one with its time to failure). Then the
// slow senders leave and the thread count (from /proc/PID/task) is read each
// second for 10 s.
//
//   legal-demo-service-slow-senders [--runs 5] [--senders 3000] [--addresses 30]
//                                   [--hold 8] [--service PATH]
#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tests/service_child.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Options {
    int runs = 5;
    int senders = 3000;
    int addresses = 30;
    int holdSeconds = 8;
    std::string service = LEGAL_DEMO_SERVICE_BINARY;
};

// Every connection of the slow senders, and the bench's own, holds a file
// descriptor; the service started from here inherits the raised limit.
void raiseOpenFileLimit(int needed) {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < static_cast<rlim_t>(needed))
        std::fprintf(stderr, "warning: open-file limit %llu is below the %d connections asked for\n",
                     static_cast<unsigned long long>(limit.rlim_cur), needed);
}

struct Sender {
    int fd = -1;
    size_t sent = 0;       // bytes of the head sent on this connection
    bool answered = false;  // the service sent something (its 400) before closing
    Clock::time_point next;
};

struct SenderCounts {
    std::atomic<int> open{0};       // connections on which a byte went out
    std::atomic<int> givenUp{0};    // closed by the service after an answer (the head deadline)
    std::atomic<int> closedBare{0}; // closed by the service without an answer (refused, or idle)
};

// Slow senders until `stop`: a byte of an endless head every 500 ms each.
void slowSenders(int port, const Options& o, const std::atomic<bool>& stop, SenderCounts& counts) {
    static const std::string head =
        "GET /rest/lawyer/search?t=&page=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Filler: " + std::string(4096, 'a');
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<Sender> senders(static_cast<size_t>(o.senders));
    const auto start = Clock::now();
    auto open = [&](size_t i) {
        Sender& s = senders[i];
        s = Sender{};
        s.fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        const unsigned host = 1u + static_cast<unsigned>(i) % static_cast<unsigned>(o.addresses);
        from.sin_addr.s_addr = htonl((127u << 24) | (1u << 8) | host);  // 127.0.1.host
        if (s.fd < 0 || bind(s.fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            if (s.fd >= 0) close(s.fd);
            s.fd = -1;
        } else {
            connect(s.fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        s.next = Clock::now() + 500ms;
    };
    for (size_t i = 0; i < senders.size(); ++i) {
        open(i);
        senders[i].next = start + std::chrono::microseconds(500000 * i / senders.size());
    }
    char buf[4096];
    while (!stop) {
        const auto now = Clock::now();
        for (size_t i = 0; i < senders.size(); ++i) {
            Sender& s = senders[i];
            if (now < s.next) continue;
            s.next += 500ms;
            if (s.fd < 0) {
                open(i);
                continue;
            }
            bool closed = false;
            for (;;) {
                const ssize_t n = recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n > 0) s.answered = true;
                if (n > 0) continue;
                closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN);
                break;
            }
            if (!closed) {
                const ssize_t n = send(s.fd, &head[s.sent], 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (n == 1 && s.sent++ == 0) ++counts.open;
                closed = n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN;
            }
            if (closed) {
                if (s.sent > 0) --counts.open;
                ++(s.answered ? counts.givenUp : counts.closedBare);
                close(s.fd);
                s.fd = -1;  // opened again at its next turn
            }
        }
        std::this_thread::sleep_for(10ms);
    }
    for (Sender& s : senders)
        if (s.fd >= 0) close(s.fd);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

struct Run {
    double p50 = 0, p99 = 0, max = 0;
    size_t requests = 0, failed = 0;
    size_t before = 0, during = 0, after10 = 0;
    double backSeconds = -1;  // until the thread count was back to `before`; -1: not within 10 s
};

Run oneRun(const Options& o, int index) {
    Run r;
    const fs::path dir = fs::temp_directory_path() /
                         ("legal-demo-slow-senders-" + std::to_string(getpid()) + "-" + std::to_string(index));
    fs::remove_all(dir);
    ServiceChild child = spawnServiceAt(o.service, {"--scale", "small", "--data", dir.string(), "--ephemeral"});
    if (child.port <= 0) {
        std::fprintf(stderr, "the service did not start: %s\n", child.firstLine.c_str());
        std::exit(1);
    }
    // The time of one request on a new connection; negative when it failed
    // (after as long, up to the 30 s the client waits).
    auto normal = [&]() -> double {
        httplib::Client c("127.0.0.1", child.port);
        c.set_connection_timeout(30, 0);
        c.set_read_timeout(30, 0);
        const auto t0 = Clock::now();
        auto res = c.Get("/rest/lawyer/info/1");
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        return res && res->status == 200 ? ms : -ms;
    };
    for (int i = 0; i < 20; ++i) normal();
    r.before = threadCount(child.pid);

    std::atomic<bool> stop{false};
    SenderCounts counts;
    std::thread senders([&] { slowSenders(child.port, o, stop, counts); });
    // They are all in (or as many as the service takes) before the measure.
    const auto rampEnd = Clock::now() + 3s;
    while (counts.open < o.senders && Clock::now() < rampEnd) std::this_thread::sleep_for(50ms);

    std::vector<double> ms;
    std::atomic<bool> measuring{true};
    std::thread watcher([&] {
        while (measuring) {
            r.during = std::max(r.during, threadCount(child.pid));
            std::this_thread::sleep_for(100ms);
        }
    });
    const auto holdEnd = Clock::now() + std::chrono::seconds(o.holdSeconds);
    int mostOpen = 0;
    while (Clock::now() < holdEnd) {
        const auto t0 = Clock::now();
        const double took = normal();
        if (took < 0) ++r.failed;
        ms.push_back(std::abs(took));
        mostOpen = std::max(mostOpen, counts.open.load());
        std::this_thread::sleep_until(t0 + 20ms);
    }
    measuring = false;
    watcher.join();
    const int givenUp = counts.givenUp, closedBare = counts.closedBare;
    stop = true;
    senders.join();

    std::string series;
    const auto left = Clock::now();
    for (int s = 0; s <= 10; ++s) {
        std::this_thread::sleep_until(left + std::chrono::seconds(s));
        const size_t n = threadCount(child.pid);
        if (s) series += ' ';
        series += std::to_string(n);
        if (r.backSeconds < 0 && n <= r.before) r.backSeconds = s;
        r.after10 = n;
    }
    stopService(child);
    fs::remove_all(dir);

    r.requests = ms.size();
    r.p50 = percentile(ms, 0.50);
    r.p99 = percentile(ms, 0.99);
    r.max = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    std::printf("run %d: %d slow senders from %d address(es): up to %d open at once, %d given up by the service "
                "with an answer, %d closed without one\n",
                index, o.senders, o.addresses, mostOpen, givenUp, closedBare);
    std::printf("  normal requests: %zu, %zu of them failed; p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", r.requests,
                r.failed, r.p50, r.p99, r.max);
    const std::string back =
        r.backSeconds < 0 ? "not within 10 s" : "after " + std::to_string(static_cast<int>(r.backSeconds)) + " s";
    std::printf("  threads: before %zu, during up to %zu, each second after they left: %s; back to %zu %s\n", r.before,
                r.during, series.c_str(), r.before, back.c_str());
    std::fflush(stdout);
    return r;
}

void summary(const char* what, std::vector<double> v, const char* unit) {
    std::sort(v.begin(), v.end());
    std::printf("  %-30s min %8.2f  median %8.2f  max %8.2f %s\n", what, v.front(), v[v.size() / 2], v.back(), unit);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i], value = argv[i + 1];
        if (arg == "--runs") o.runs = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--senders") o.senders = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--addresses") o.addresses = std::clamp(std::atoi(value.c_str()), 1, 250);
        else if (arg == "--hold") o.holdSeconds = std::max(1, std::atoi(value.c_str()));
        else if (arg == "--service") o.service = value;
        else {
            std::fprintf(stderr, "unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    raiseOpenFileLimit(o.senders + 256);
    std::vector<double> p50, p99, max, during, back;
    for (int i = 1; i <= o.runs; ++i) {
        const Run r = oneRun(o, i);
        p50.push_back(r.p50);
        p99.push_back(r.p99);
        max.push_back(r.max);
        during.push_back(static_cast<double>(r.during));
        back.push_back(r.backSeconds < 0 ? 99 : r.backSeconds);
    }
    std::printf("over %d runs (%s):\n", o.runs, o.service.c_str());
    summary("normal request p50", p50, "ms");
    summary("normal request p99", p99, "ms");
    summary("normal request max", max, "ms");
    summary("threads during", during, "");
    summary("seconds back to base (99: no)", back, "s");
    return 0;
}
