// The service's connections from accept to close, built so that clients slow
// to send hold no thread. A connection waits in one event thread (epoll)
// until the head of its next request is in; only then does a worker serve
// it, and after the answer it goes back to wait. The event thread gives up on
// a head that is not complete by its deadline (however often bytes trickle
// in) and on a connection idle past the keep-alive time, and each client
// address holds a bounded number of connections.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "worker_pool.h"

struct ConnectionSettings {
    // A request's head (its line and headers), and then its body, must be in
    // this long after its first byte; else the request is given up (400).
    std::chrono::milliseconds requestDeadline{2000};
    // A connection that sends no byte of a next request for this long closes.
    std::chrono::milliseconds idleLimit{5000};
    // The longest pause within a body, and while an answer goes out.
    std::chrono::milliseconds readPause{1000};
    std::chrono::milliseconds writePause{5000};
    // Open connections one client address may hold; the one past it is
    // closed as soon as it is accepted. The client holds a few keep-alive
    // connections, a load test from loopback 16 (wrk -c16) to some dozens.
    size_t connectionsPerAddress = 128;
    size_t requestsPerConnection = 1000;
    size_t maxWorkers = 1024;
    // After an answer the worker waits this long for the connection's next
    // request before it hands the connection back to the event thread: a
    // client that sends requests back to back stays on its worker, without
    // a hand-off (and two thread wake-ups) per request.
    std::chrono::milliseconds linger{50};
    // A worker that has waited this long for a request ends.
    std::chrono::milliseconds workerIdleTime{2000};
};

class Connections {
public:
    // Serves one request from the stream (the HTTP library's request
    // handling); false, or `closed` set, ends the connection.
    using ServeRequest = std::function<bool(httplib::Stream&, bool lastRequest, bool& closed)>;
    // The whole answer to a request given up at its deadline, by the path of
    // its request line (empty when the line is not complete).
    using StalledAnswer = std::function<std::string(const std::string& path)>;

    Connections(ServeRequest serve, StalledAnswer stalledAnswer);
    ~Connections();
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // Starts the event thread and the workers.
    void start(const ConnectionSettings& settings);
    // Takes an accepted socket. Closed at once when its address holds its
    // bound of connections already, or when the connections are not running.
    void admit(int fd);
    // Closes every waiting connection and ends the reads of those being
    // served (answers in progress still go out), then waits for the workers.
    void stop();

private:
    struct Connection;
    class Stream;
    using Shared = std::shared_ptr<Connection>;

    void run();
    void serve(Shared c);
    bool nextHead(Connection& c);
    void wait(Shared c);
    void giveUp(const Shared& c);
    void close(const Shared& c);
    void sweep();
    void wake();

    const ServeRequest serve_;
    const StalledAnswer stalledAnswer_;
    ConnectionSettings settings_;
    std::unique_ptr<WorkerPool> pool_;
    std::thread thread_;
    int epoll_ = -1, wake_ = -1;
    // Touched by the event thread only.
    std::unordered_map<Connection*, Shared> waiting_;

    std::mutex mu_;
    std::vector<Shared> inbox_;  // new and answered connections for the event thread
    std::unordered_set<Connection*> live_;
    std::unordered_map<std::string, size_t> perAddress_;
    bool running_ = false, stopping_ = false;
};
