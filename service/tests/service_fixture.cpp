/*
 * Runs the service on a data folder and talks to it in two ways: through an HTTP client for JSON
 * answers, and through raw sockets when a test needs control over the bytes or the connection. A
 * ServiceProcess starts its child on construction and stops it on destruction. getResponse builds
 * on getEnvelope; both report trouble to the running test and still return a JSON value, so the
 * test goes on. rawExchange joins openConnection and readAnswer and closes the descriptor, which
 * callers of openConnection must do themselves.
 */
#include "service_fixture.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string freshDir(const std::string& tag) {
    // The process id separates test programs running at once, and the counter separates calls
    // within one program that use the same tag.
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
    std::vector<std::string> args = {"--scale", "small", "--data", dataDir_};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    child_ = spawnService(args);
}

ServiceProcess::~ServiceProcess() {
    // The child must be gone before its folder is removed, or it could still be writing there. A
    // folder passed in by the caller is kept.
    stop();
    if (ownsDir_) {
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
    // Blank lines are skipped, but a line that does not parse stays in the result as a discarded
    // value instead of throwing.
    while (std::getline(in, line))
        if (!line.empty()) out.push_back(json::parse(line, nullptr, false));
    return out;
}

int openConnection(int port, const std::string& bytes, const std::string& from) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (!from.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (inet_pton(AF_INET, from.c_str(), &local.sin_addr) != 1 ||
            bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            close(fd);
            return -1;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size())) {
        close(fd);
        return -1;
    }
    return fd;
}

std::pair<int, std::string> readAnswer(int fd, std::chrono::milliseconds limit) {
    std::string answer;
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + limit;
    size_t head = std::string::npos, length = std::string::npos;
    while (std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line's "\r\n\r\n": with head at 80 and a length of 20, the answer is
        // complete at 104 bytes.
        if (head != std::string::npos && length != std::string::npos && answer.size() >= head + 4 + length) break;
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 50 ms lets the loop look at the deadline even when the peer sends
        // nothing.
        if (poll(&p, 1, 50) <= 0) continue;
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
        head = answer.find("\r\n\r\n");
        const size_t cl = answer.find("Content-Length: ");
        // A match beyond the head belongs to the body and is ignored. The number starts 16
        // characters on, after "Content-Length: ".
        if (cl != std::string::npos && cl < head) length = std::stoul(answer.substr(cl + 16));
    }
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || head == std::string::npos) return {0, ""};
    return {std::atoi(answer.c_str() + 9), answer.substr(head + 4)};
}

std::pair<int, std::string> rawExchange(int port, const std::string& request, const std::string& from) {
    const int fd = openConnection(port, request, from);
    if (fd < 0) return {0, ""};
    auto answer = readAnswer(fd, std::chrono::seconds(2));
    close(fd);
    return answer;
}
