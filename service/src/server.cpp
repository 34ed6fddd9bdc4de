#include "server.h"

#include <chrono>
#include <thread>

#include "http_io.h"
#include "masking.h"
#include "routes.h"

using httplib::Request;
using httplib::Response;

namespace {

// Seconds a request may pause while its body comes in; its head and body
// have a deadline besides (ConnectionSettings::requestDeadline).
constexpr time_t kReadTimeoutSeconds = 1;

// The library's task queue, run by its accept loop: a connection goes to
// Connections (process_and_close_socket) on the accepting thread itself, and
// when the loop ends, the connections end with it.
class AcceptQueue : public httplib::TaskQueue {
public:
    explicit AcceptQueue(Connections& connections) : connections_(connections) {}
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override { connections_.stop(); }

private:
    Connections& connections_;
};

std::chrono::milliseconds toMs(time_t sec, time_t usec) {
    return std::chrono::milliseconds(sec * 1000 + usec / 1000);
}

}  // namespace

ServiceServer::ServiceServer()
    : connections_([this](httplib::Stream& strm, bool last,
                          bool& closed) { return process_request(strm, last, closed, nullptr); },
                   [](const std::string& path) {
                       const std::string body = failureBody(path, 400);
                       return "HTTP/1.1 400 Bad Request\r\nContent-Type: " + std::string(kJson) +
                              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                              body;
                   }) {
    new_task_queue = [this] {
        connections_.start(connectionSettings());
        return new AcceptQueue(connections_);
    };
}

ServiceServer::~ServiceServer() { connections_.stop(); }

ConnectionSettings ServiceServer::connectionSettings() const {
    ConnectionSettings s;
    s.idleLimit = std::chrono::seconds(keep_alive_timeout_sec_);
    s.requestsPerConnection = keep_alive_max_count_;
    s.readPause = toMs(read_timeout_sec_, read_timeout_usec_);
    s.writePause = toMs(write_timeout_sec_, write_timeout_usec_);
    return s;
}

bool ServiceServer::process_and_close_socket(socket_t sock) {
    connections_.admit(sock);
    return true;
}

int ServiceServer::bindAndListen(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound < 0) return -1;
    // On Linux, listen() on a listening socket sets its backlog anew.
    if (::listen(svr_sock_, kListenBacklog) != 0) return -1;
    return bound;
}

void ServiceServer::stopAndRelease() { stop(); }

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
    // Connections end the wait for a body after this pause (ServiceServer).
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
