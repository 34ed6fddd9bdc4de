// Starting and stopping the service binary as a child process, shared by the
// HTTP tests and the benchmark.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct ServiceChild {
    int pid = -1;
    int port = 0;           // from the listening line; 0 when it did not come
    std::string firstLine;  // without its line break
};

// Runs LEGAL_DEMO_SERVICE_BINARY --port 0 ARGS..., reads the first line of
// its output for the port and drains the rest, so that the service never
// blocks on a full pipe.
ServiceChild spawnService(const std::vector<std::string>& args);
// The same with another build's binary.
ServiceChild spawnServiceAt(const std::string& binary, const std::vector<std::string>& args);

// SIGTERM, then SIGKILL if it is still running after two seconds.
void stopService(ServiceChild& child);

// The number of threads of the process `pid` (its entries under /proc/PID/task).
size_t threadCount(int pid);
