// A field of this process's /proc/self/status, in its own unit ("VmRSS" in
// kB, "Threads"); -1 when absent. Shared by the shell benchmark and its
// yardstick program.
#pragma once
#include <fstream>
#include <string>

inline long statusField(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}
