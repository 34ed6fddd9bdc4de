#include "service_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string freshDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("legal-demo-test-" + std::to_string(getpid()) + "-" + tag + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

ServiceProcess::ServiceProcess(std::vector<std::string> extraArgs, std::string dataDir) : dataDir_(std::move(dataDir)) {
    if (dataDir_.empty()) {
        dataDir_ = freshDir("svc");
        ownsDir_ = true;
    }
    std::vector<std::string> args = {LEGAL_DEMO_SERVICE_BINARY, "--port", "0", "--scale", "small", "--data", dataDir_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    // The first line names the port; the rest of the output is drained so
    // that the service never blocks on a full pipe.
    FILE* f = fdopen(out[0], "r");
    char buf[512];
    if (fgets(buf, sizeof buf, f)) firstLine_ = buf;
    if (!firstLine_.empty() && firstLine_.back() == '\n') firstLine_.pop_back();
    const std::string prefix = "listening on http://127.0.0.1:";
    if (firstLine_.rfind(prefix, 0) == 0) port_ = std::stoi(firstLine_.substr(prefix.size()));
    std::thread([f] {
        char line[4096];
        while (fgets(line, sizeof line, f)) {
        }
        fclose(f);
    }).detach();
}

ServiceProcess::~ServiceProcess() {
    stop();
    if (ownsDir_) {
        std::error_code ec;
        fs::remove_all(dataDir_, ec);
    }
}

void ServiceProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

httplib::Client ServiceProcess::client() const {
    httplib::Client c("127.0.0.1", port_);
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
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
    return out;
}
