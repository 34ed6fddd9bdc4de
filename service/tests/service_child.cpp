/*
 * Forks a child whose standard output is a pipe, takes the port from the first line it prints, and
 * leaves a detached thread reading until the pipe ends. The caller hands the returned record to
 * stopService, which ends and reaps the child and sets pid to -1, so that a second call returns at
 * once.
 */
#include "service_child.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

ServiceChild spawnService(const std::vector<std::string>& extra) {
    return spawnServiceAt(LEGAL_DEMO_SERVICE_BINARY, extra);
}

ServiceChild spawnServiceAt(const std::string& binary, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {binary, "--port", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    ServiceChild c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers that
        // fork copied from the parent.
        _exit(127);
    }
    // While the parent held this write end open, the draining thread would never see end of file
    // after the child exits.
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    char buf[512];
    if (fgets(buf, sizeof buf, f)) c.firstLine = buf;
    if (!c.firstLine.empty() && c.firstLine.back() == '\n') c.firstLine.pop_back();
    const std::string prefix = "listening on http://127.0.0.1:";
    if (c.firstLine.rfind(prefix, 0) == 0) c.port = std::stoi(c.firstLine.substr(prefix.size()));
    std::thread([f] {
        char line[4096];
        while (fgets(line, sizeof line, f)) {
        }
        fclose(f);
    }).detach();
    return c;
}

void stopService(ServiceChild& c) {
    if (c.pid <= 0) return;
    kill(c.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100; ++i) {
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
            c.pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
    c.pid = -1;
}

size_t threadCount(int pid) {
    size_t n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec);
         it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}
