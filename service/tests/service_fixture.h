// Starts the real service binary on a free port with a fresh data folder and
// talks to it over HTTP, as the client does.
#pragma once

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "service_child.h"

using json = nlohmann::json;

class ServiceProcess {
public:
    // Extra arguments are appended to --port 0 --scale small --data DIR.
    explicit ServiceProcess(std::vector<std::string> extraArgs = {}, std::string dataDir = "");
    ~ServiceProcess();
    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    int port() const { return child_.port; }
    int pid() const { return child_.pid; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& firstLine() const { return child_.firstLine; }
    httplib::Client client() const;
    void stop();

private:
    ServiceChild child_;
    std::string dataDir_;
    bool ownsDir_ = false;
};

std::string freshDir(const std::string& tag);

// GET on the data service; returns the decoded envelope.
json getEnvelope(const ServiceProcess& s, const std::string& path, const httplib::Params& params = {});
// GET returning the `response` of a successful envelope (fails the test otherwise).
json getResponse(const ServiceProcess& s, const std::string& path, const httplib::Params& params = {});
std::vector<json> readJsonLines(const std::string& path);

// A loopback TCP connection to `port` that has sent exactly the bytes given;
// from the loopback address `from` (say "127.0.0.2") when one is named, so
// that a test can be several clients. -1 when it failed.
int openConnection(int port, const std::string& bytes, const std::string& from = "");
// Reads one answer from fd: until its Content-Length is complete, the
// connection closes or `limit` passes; returns {status, body} ({0, ""}: none).
std::pair<int, std::string> readAnswer(int fd, std::chrono::milliseconds limit);
// One request's bytes on a new connection, and its answer.
std::pair<int, std::string> rawExchange(int port, const std::string& request, const std::string& from = "");

// A suite whose tests share one service, started before its first test and
// stopped after its last.
class SharedServiceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { service_ = new ServiceProcess(); }
    static void TearDownTestSuite() {
        delete service_;
        service_ = nullptr;
    }
    static const ServiceProcess& svc() { return *service_; }

private:
    static inline ServiceProcess* service_ = nullptr;
};
