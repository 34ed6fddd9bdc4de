// An HTTP server with the service's connections and settings that answers every
// GET with one fixed JSON body: what the loopback, the HTTP library and the
// load itself cost, without any work behind the answer. The benchmarks
// measure it beside the service, with a body of the size of the service's
// answer, in the same run.
#pragma once

#include <algorithm>
#include <string>
#include <thread>

#include "../src/server.h"

class FixedJsonServer {
public:
    // A body of `bytes` bytes: "{}" and spaces.
    static std::string bodyOfSize(size_t bytes) { return std::string(std::max<size_t>(bytes, 2), ' ').replace(0, 2, "{}"); }

    explicit FixedJsonServer(std::string body) : body_(std::move(body)) {
        server_.set_keep_alive_max_count(1000);
        server_.set_tcp_nodelay(true);
        server_.Get(".*", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(body_, "application/json; charset=utf-8");
        });
        port_ = server_.bindAndListen("127.0.0.1", 0);
        // The socket listens already: connections wait in the backlog until the loop accepts them.
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~FixedJsonServer() {
        server_.stopAndRelease();
        thread_.join();
    }
    FixedJsonServer(const FixedJsonServer&) = delete;
    FixedJsonServer& operator=(const FixedJsonServer&) = delete;
    int port() const { return port_; }

private:
    std::string body_;
    ServiceServer server_;
    int port_ = -1;
    std::thread thread_;
};
