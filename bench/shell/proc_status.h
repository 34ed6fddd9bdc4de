// A field of this process's /proc/self/status, in its own unit ("VmRSS" in
// kB, "Threads"); -1 when absent; and of /proc/self/smaps_rollup ("Pss",
// "Private_Clean", in kB). Shared by the shell benchmark and its yardstick
// program.
#pragma once
#include <cstdio>
#include <fstream>
#include <string>

inline long procField(const char* file, const char* name) {
    std::ifstream in(file);
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
    return -1;
}

inline long statusField(const char* name) { return procField("/proc/self/status", name); }
inline long rollupField(const char* name) { return procField("/proc/self/smaps_rollup", name); }

// The memory line both programs print: resident, proportional (shared pages
// split among the processes that map them) and private (mapped by this
// process alone), in MB.
inline std::string memoryLine() {
    char line[160];
    std::snprintf(line, sizeof line, "resident memory: %.1f MB, pss: %.1f MB, private: %.1f MB, threads: %ld",
                  statusField("VmRSS") / 1024.0, rollupField("Pss") / 1024.0,
                  (rollupField("Private_Clean") + rollupField("Private_Dirty")) / 1024.0, statusField("Threads"));
    return line;
}
