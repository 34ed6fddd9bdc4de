#include "server.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <regex>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include "http_io.h"
#include "masking.h"
#include "routes.h"

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;

namespace {

// Seconds a started request may pause while its line, headers or body come
// in; a connection that promises more than it sends frees its worker then.
constexpr time_t kReadTimeoutSeconds = 1;

// A worker pool that starts another thread whenever a connection arrives and
// no worker is free, up to a cap: connections that hold their worker (open
// keep-alive connections, clients slow to send) never make the next one wait.
// Threads stay once started; past the cap, connections queue.
class GrowingPool : public httplib::TaskQueue {
public:
    explicit GrowingPool(size_t maxThreads) : max_(maxThreads) {}

    void enqueue(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(mu_);
        jobs_.push_back(std::move(fn));
        if (idle_ < jobs_.size() && threads_.size() < max_) threads_.emplace_back([this] { work(); });
        else wake_.notify_one();
    }

    // Runs the queued work to its end, then joins every thread.
    void shutdown() override {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(mu_);
            stopping_ = true;
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (std::thread& t : threads) t.join();
    }

private:
    void work() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(mu_);
                ++idle_;
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                --idle_;
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }

    const size_t max_;
    std::mutex mu_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    size_t idle_ = 0;
    bool stopping_ = false;
};

// The body of an answer that has none, in the shape of the path's service.
std::string errorMessage(int status) {
    switch (status) {
        case 400: return "请求无效";
        case 404: return "未知的接口";
        case 405: return "不支持该请求方法";
        case 413: return "请求内容过大";
        case 414: return "请求地址过长";
        default: return "请求无法处理（状态 " + std::to_string(status) + "）";
    }
}

}  // namespace

int ServiceServer::bindAndListen(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound < 0) return -1;
    // On Linux, listen() on a listening socket sets its backlog anew.
    if (::listen(svr_sock_, kListenBacklog) != 0) return -1;
    return bound;
}

namespace {

int localPort(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return -1;
}

}  // namespace

void ServiceServer::stopAndRelease() {
    if (!is_running()) return;
    const int port = localPort(svr_sock_);
    stop();
    if (port <= 0) return;
    // The library keeps no list of its connections; the process's open
    // sockets whose local port is the service's are exactly those (the
    // service opens no connections of its own).
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
        const auto fd = parseInt(entry.path().filename().string());
        struct stat st {};
        if (!fd || fstat(static_cast<int>(*fd), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        if (getpeername(static_cast<int>(*fd), reinterpret_cast<sockaddr*>(&peer), &len) != 0) continue;
        if (localPort(static_cast<int>(*fd)) == port) ::shutdown(static_cast<int>(*fd), SHUT_RD);
    }
}

json requestRecord(const Request& req, int status) {
    json query = json::object();
    for (const auto& [k, v] : req.params) {
        const json value = isSecretKey(k) ? json("***") : json(v);
        if (!query.contains(k)) query[k] = value;
        else if (query[k].is_array()) query[k].push_back(value);
        else query[k] = json::array({query[k], value});
    }
    json record = {{"method", req.method}, {"path", req.path}, {"query", std::move(query)}};
    record["body"] = loggedBody(req.body);
    record["cookies"] = cookieNames(req);
    record["status"] = status;
    return record;
}

RequestLog::RequestLog(const std::string& path) {
    if (!path.empty()) out_.open(path, std::ios::app);
}

void RequestLog::write(const Request& req, int status) {
    if (!out_.is_open()) return;
    const std::string line = jsonText(requestRecord(req, status));
    std::lock_guard<std::mutex> lock(mu_);
    out_ << line << '\n';
    out_.flush();
}

namespace {

void addRoute(httplib::Server& server, const std::shared_ptr<const RouteContext>& context, const Route& route) {
    auto handler = [context, call = route.handler](const Request& req, Response& res) { call(*context, req, res); };
    switch (route.method) {
        case Method::Get: server.Get(route.path, handler); break;
        case Method::Post: server.Post(route.path, handler); break;
        case Method::Delete: server.Delete(route.path, handler); break;
    }
}

}  // namespace

void installRoutes(httplib::Server& server, const Catalog& catalog, MemberService& members, FaultInjector& faults,
                   RequestLog& log, ServerConfig& config) {
    server.set_payload_max_length(64 * 1024);
    // A keep-alive connection holds a worker while it is open, so the pool
    // grows with the connections; a stalled request lets go after the read
    // time-out.
    server.new_task_queue = [] { return new GrowingPool(1024); };
    server.set_read_timeout(kReadTimeoutSeconds, 0);
    server.set_keep_alive_max_count(1000);
    server.set_tcp_nodelay(true);  // headers and body go out at once, no delayed-ACK stall

    server.set_pre_routing_handler([&faults](const Request& req, Response& res) {
        if (faults.empty()) return httplib::Server::HandlerResponse::Unhandled;
        auto action = faults.pick(req.path);
        if (!action) return httplib::Server::HandlerResponse::Unhandled;
        if (action->delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(action->delayMs));
        if (action->drop) {
            // Headers go out, then the connection closes before the promised body.
            res.set_header("X-Injected-Fault", "drop");
            res.set_content_provider(
                4096, kJson, [](size_t, size_t, httplib::DataSink&) { return false; });
            return httplib::Server::HandlerResponse::Handled;
        }
        if (action->garbage) {
            res.status = action->status ? action->status : 200;
            res.set_content("<html><body>502 Bad Gateway</body></html>{\"success\":", kJson);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (action->fail) {
            res.status = action->status ? action->status : 200;
            res.set_content(jsonText({{"success", false}, {"lastError", "服务暂时不可用（注入的故障）"}}), kJson);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (action->status) {
            res.status = action->status;
            res.set_content(jsonText({{"message", "注入的故障：状态 " + std::to_string(action->status)}}), kJson);
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;  // a delay alone
    });

    // Logged when the answer is ready, before it is sent: a client that sends
    // its next request once it has this answer finds the lines in its order.
    // A dropped answer is logged with status 0: the client never got one.
    server.set_post_routing_handler([&log](const Request& req, Response& res) {
        log.write(req, res.get_header_value("X-Injected-Fault") == "drop" ? 0 : res.status);
    });

    // Every answer has a body: one the routes left empty (an unknown path or
    // method, a request the library refused) gets the failure of the path's
    // service, the envelope everywhere but under /member.
    server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        // After a request the library could not read (a bad request line, a
        // body that never came) the stream holds no clear next request.
        if (res.status == 400 || res.status == 413 || res.status == 414) res.set_header("Connection", "close");
        answerUnrouted(req, res, errorMessage(res.status));
        return httplib::Server::HandlerResponse::Handled;
    }));

    server.set_exception_handler([](const Request& req, Response& res, std::exception_ptr) {
        // Never a stack trace: a plain failure in the shape of the path's service.
        if (req.path.rfind("/rest/", 0) == 0) sendFailure(res, "服务器内部错误");
        else {
            res.status = 500;
            res.set_content(jsonText({{"message", "服务器内部错误"}}), kJson);
        }
    });

    // The route tables, the catch-alls of /rest and /member last. The context
    // lives as long as the handlers.
    auto context = std::make_shared<const RouteContext>(
        RouteContext{catalog, members, config, postSearchText(catalog.data())});
    for (auto table : {searchRoutes(), profileRoutes(), listRoutes(), reportRoutes(), articleRoutes(), memberRoutes(),
                       siteRoutes(), unknownRoutes()})
        for (const Route& route : table) addRoute(server, context, route);
}
