// Fault injection for tests and flows: per path pattern, with a probability,
// a delay, an error status, a body that is not JSON, a `success` false
// envelope or a dropped connection.
//
//   SPEC   := RULE { ";" RULE }
//   RULE   := PATTERN ":" ACTION { "+" ACTION } [ "@" PROBABILITY ]
//   ACTION := "delay=" MILLISECONDS | "status=" CODE | "garbage" | "fail" | "drop"
//
// PATTERN is matched against the whole request path; "*" stands for any run
// of characters. Rules are tried in order and the first whose pattern matches
// and whose probability fires is applied; PROBABILITY is between 0 and 1
// (default 1). The draws come from a generator seeded with --seed, so a run
// with the same requests in the same order meets the same faults.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "util.h"

struct FaultAction {
    int delayMs = 0;
    int status = 0;  // 0: keep the real status
    bool garbage = false;
    bool fail = false;
    bool drop = false;
};

struct FaultRule {
    std::string pattern;
    FaultAction action;
    double probability = 1.0;
};

// Parses SPEC; on a syntax error returns false and a message in `error`.
bool parseFaults(const std::string& text, std::vector<FaultRule>& rules, std::string& error);
bool globMatch(const std::string& pattern, const std::string& text);

class FaultInjector {
public:
    FaultInjector(std::vector<FaultRule> rules, uint64_t seed) : rules_(std::move(rules)), rng_(seed ^ 0xFA17u) {}
    std::optional<FaultAction> pick(const std::string& path);
    bool empty() const { return rules_.empty(); }

private:
    std::vector<FaultRule> rules_;
    std::mutex mu_;
    Rng rng_;
};
