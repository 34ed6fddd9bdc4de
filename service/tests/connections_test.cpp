// Clients slow to send, and many connections from one address: a request
// head has a deadline however its bytes trickle in, waiting connections hold
// no worker thread, idle workers end, and one address holds a bounded number
// of connections without locking others out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "connections.h"
#include "service_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A loopback TCP connection from the source address given (any of 127/8).
int connectFrom(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Whether the service has closed fd (end of stream or reset), reading and
// dropping whatever it sent before; waits up to `limit`.
bool closedByService(int fd, std::chrono::milliseconds limit = 0ms) {
    const auto deadline = Clock::now() + limit;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) return true;
        if (n > 0) continue;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
}

bool normalRequestAnswered(const ServiceProcess& s) {
    auto c = s.client();
    c.set_read_timeout(2, 0);
    c.set_connection_timeout(2, 0);
    auto res = c.Get("/rest/lawyer/search?t=&page=1");
    return res && res->status == 200;
}

}  // namespace

// Some hundreds of clients that send their heads a byte at a time, from a few
// addresses (each under its bound): a normal request is still answered, the
// waiting connections hold no thread each, every one of them is closed by
// the head deadline although a byte comes every 200 ms, and once they are
// gone the worker threads end again.
TEST(SlowSenders, HoldNoThreadAndAreClosedAtTheHeadDeadline) {
    const ConnectionSettings settings;
    ServiceProcess s;
    ASSERT_GT(s.port(), 0);
    ASSERT_TRUE(normalRequestAnswered(s));
    const size_t base = threadCount(s.pid());

    const char* sources[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"};
    const std::string head = "GET /rest/lawyer/search?t=&page=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ";
    std::vector<int> slow;
    for (const char* source : sources)
        for (int i = 0; i < 75; ++i) {
            const int fd = connectFrom(source, s.port());
            ASSERT_GE(fd, 0) << source << " " << i;
            slow.push_back(fd);
        }
    const auto started = Clock::now();
    std::vector<bool> closed(slow.size(), false);
    size_t open = slow.size();
    bool answered = true;
    size_t mostThreads = 0;
    for (size_t tick = 0; open > 0 && Clock::now() - started < settings.requestDeadline + 3s; ++tick) {
        for (size_t i = 0; i < slow.size(); ++i) {
            if (closed[i]) continue;
            const char byte = head[std::min(tick, head.size() - 1)];
            if (send(slow[i], &byte, 1, MSG_NOSIGNAL) != 1 || closedByService(slow[i])) {
                closed[i] = true;
                --open;
            }
        }
        if (tick == 3) {
            // A burst of normal requests at once, which takes some workers.
            std::vector<std::thread> burst;
            std::atomic<int> ok{0};
            for (int i = 0; i < 16; ++i) burst.emplace_back([&] { ok += normalRequestAnswered(s) ? 1 : 0; });
            for (std::thread& t : burst) t.join();
            answered = ok == 16;
        }
        mostThreads = std::max(mostThreads, threadCount(s.pid()));
        std::this_thread::sleep_for(200ms);
    }
    const auto took = Clock::now() - started;
    EXPECT_TRUE(answered) << "a normal request waited behind the slow senders";
    EXPECT_LT(mostThreads, base + 50) << "the slow senders held a thread each";
    EXPECT_EQ(open, 0u) << "slow senders still open after "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_GE(took, settings.requestDeadline - 200ms) << "closed before the deadline";
    for (int fd : slow) close(fd);

    // The workers that answered end after their idle time.
    const auto gone = Clock::now() + settings.workerIdleTime + 4s;
    while (threadCount(s.pid()) > base && Clock::now() < gone) std::this_thread::sleep_for(100ms);
    EXPECT_LE(threadCount(s.pid()), base);
    EXPECT_TRUE(normalRequestAnswered(s));
}

// A head, or a body after its head, whose bytes trickle in (one every
// 300 ms, inside any pause limit) is given up at the request's deadline with
// a 400 in the shape of the path's service, asking the client to close.
TEST(SlowSenders, ATrickledRequestIsGivenUpWithA400) {
    const ConnectionSettings settings;
    ServiceProcess s;
    ASSERT_GT(s.port(), 0);
    struct Case {
        std::string head;
        std::string key;  // of the JSON failure
    } cases[] = {
        {"GET /member/me?token=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "message"},
        {"GET /rest/lawyer/search HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ", "lastError"},
        {"POST /member/token HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
         "Content-Length: 1000\r\n\r\n{\"account\":\"",
         "message"},
    };
    std::vector<int> fds;
    std::vector<std::string> answers(std::size(cases));
    for (const Case& c : cases) {
        const int fd = connectFrom("127.0.0.1", s.port());
        ASSERT_GE(fd, 0);
        ASSERT_EQ(send(fd, c.head.data(), c.head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.head.size()));
        fds.push_back(fd);
    }
    std::vector<bool> done(fds.size(), false);
    const auto deadline = Clock::now() + settings.requestDeadline + 2s;
    while (Clock::now() < deadline && std::count(done.begin(), done.end(), false) > 0) {
        for (size_t i = 0; i < fds.size(); ++i) {
            char buf[4096];
            ssize_t n = 0;
            while (!done[i] && (n = recv(fds[i], buf, sizeof buf, MSG_DONTWAIT)) > 0)
                answers[i].append(buf, static_cast<size_t>(n));
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) done[i] = true;
            if (!done[i]) send(fds[i], "a", 1, MSG_NOSIGNAL);
        }
        std::this_thread::sleep_for(300ms);
    }
    for (size_t i = 0; i < fds.size(); ++i) {
        close(fds[i]);
        const std::string& answer = answers[i];
        EXPECT_EQ(answer.rfind("HTTP/1.1 400 ", 0), 0u) << cases[i].head << ": [" << answer << "]";
        EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;
        const size_t body = answer.find("\r\n\r\n");
        if (body == std::string::npos) continue;
        const json j = json::parse(answer.substr(body + 4), nullptr, false);
        EXPECT_TRUE(j.is_object() && j[cases[i].key].is_string()) << answer;
    }
}

// One address holds at most its bound of connections: the next is closed at
// once, while the ones it holds stay open and another address, with the
// keep-alive connections of a load test, is still served.
TEST(ConnectionsPerAddress, AreBoundedWithoutLockingOthersOut) {
    const ConnectionSettings settings;
    ServiceProcess s;
    ASSERT_GT(s.port(), 0);
    std::vector<int> held;
    for (size_t i = 0; i < settings.connectionsPerAddress; ++i) {
        const int fd = connectFrom("127.0.0.9", s.port());
        ASSERT_GE(fd, 0) << i;
        held.push_back(fd);
    }
    std::this_thread::sleep_for(200ms);  // every one is admitted
    const int extra = connectFrom("127.0.0.9", s.port());
    ASSERT_GE(extra, 0);
    EXPECT_TRUE(closedByService(extra, 1000ms)) << "a connection past the bound was kept";
    close(extra);
    size_t stillOpen = 0;
    for (int fd : held) stillOpen += closedByService(fd) ? 0 : 1;
    EXPECT_EQ(stillOpen, held.size());

    std::vector<httplib::Client> clients;
    for (int i = 0; i < 16; ++i) {
        clients.push_back(s.client());
        clients.back().set_keep_alive(true);
    }
    for (int round = 0; round < 3; ++round)
        for (auto& c : clients) {
            auto res = c.Get("/rest/blog/valid_categs");
            ASSERT_TRUE(res) << round;
            EXPECT_EQ(res->status, 200);
        }
    for (int fd : held) close(fd);
}
