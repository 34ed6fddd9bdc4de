// The HTTP face of the service: routes for the member service ("/member"),
// the data service ("/rest") and the web site (root), plus the request log
// and fault injection around them.
#pragma once

#include <httplib.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "connections.h"
#include "faults.h"
#include "member.h"
#include "query.h"

struct ServerConfig {
    std::string dataDir;
    std::string bindAddress = "127.0.0.1";
    int port = 0;  // the port actually bound, once known
};

// cpp-httplib's server with a listen backlog that holds a burst of new
// connections (the library listens with a backlog of 5), whose connections
// are held by Connections: a connection takes a worker only while a request
// of it is in and being answered, never while it is idle or slow to send.
// The library's keep-alive time and count, read and write time-outs, as set
// before listening, apply to them.
class ServiceServer : public httplib::Server {
public:
    static constexpr int kListenBacklog = 512;
    ServiceServer();
    ~ServiceServer() override;
    // Binds host:port (0: a free port) and listens; the bound port, or -1.
    int bindAndListen(const std::string& host, int port);
    // stop(): the accept loop ends, and with it every connection; answers in
    // progress still go out, idle keep-alive and stalled connections end at
    // once instead of after their time-outs.
    void stopAndRelease();

private:
    bool process_and_close_socket(socket_t sock) override;
    ConnectionSettings connectionSettings() const;

    Connections connections_;
};

class RequestLog {
public:
    explicit RequestLog(const std::string& path);
    void write(const httplib::Request& req, int status);
    bool enabled() const { return out_.is_open(); }

private:
    std::ofstream out_;
    std::mutex mu_;
};

// The JSON line logged for a request; secrets are masked.
json requestRecord(const httplib::Request& req, int status);

void installRoutes(httplib::Server& server, const Catalog& catalog, MemberService& members, FaultInjector& faults,
                   RequestLog& log, ServerConfig& config);
