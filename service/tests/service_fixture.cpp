/*
 * Gives tests a running service on a data folder and turns its HTTP answers into JSON. The
 * constructor starts the child and client() connects to the port read at that start. getResponse
 * builds on getEnvelope; both report problems as non-fatal failures and still return a JSON value,
 * so the calling test runs on.
 */
#include "service_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string freshDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("legal-demo-test-" + std::to_string(getpid()) + "-" + tag + "-" + std::to_string(counter++));
    // Process ids come round again, so a folder of an earlier run may bear this name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

ServiceProcess::ServiceProcess(std::vector<std::string> extraArgs, std::string dataDir) : dataDir_(std::move(dataDir)) {
    if (dataDir_.empty()) {
        dataDir_ = freshDir("svc");
        // Only a folder made here is deleted at the end; one passed in stays, and a later service
        // can start on it.
        ownsDir_ = true;
    }
    std::vector<std::string> args = {"--scale", "small", "--data", dataDir_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    child_ = spawnService(args);
}

ServiceProcess::~ServiceProcess() {
    stop();
    if (ownsDir_) {
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the test program.
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

void ServiceProcess::stop() { stopService(child_); }

httplib::Client ServiceProcess::client() const {
    httplib::Client c("127.0.0.1", child_.port);
    c.set_read_timeout(10, 0);
    c.set_connection_timeout(5, 0);
    return c;
}

json getEnvelope(const ServiceProcess& s, const std::string& path, const httplib::Params& params) {
    auto c = s.client();
    auto res = c.Get(path, params, httplib::Headers{});
    if (!res) {
        ADD_FAILURE() << "no answer for " << path;
        return json::object();
    }
    EXPECT_EQ(res->status, 200) << path;
    EXPECT_NE(res->get_header_value("Content-Type").find("json"), std::string::npos) << path;
    // With false as its third argument, parse returns a discarded value for bad JSON and does not
    // throw.
    json j = json::parse(res->body, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << path << ": " << res->body.substr(0, 200);
    return j.is_discarded() ? json::object() : j;
}

json getResponse(const ServiceProcess& s, const std::string& path, const httplib::Params& params) {
    json env = getEnvelope(s, path, params);
    EXPECT_EQ(env.value("success", false), true) << path << ": " << env.dump().substr(0, 300);
    return env.contains("response") ? env["response"] : json();
}

std::vector<json> readJsonLines(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    std::string line;
    // Blank lines are skipped, but a line that is not JSON still adds a discarded value, so the
    // size counts every non-empty line.
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
    return out;
}
