/*
 * Turns a fault specification into rules and picks the action for a request path. parseFaults cuts
 * the text into rules, then each into pattern, probability and actions, and stops at the first
 * mistake. FaultInjector::pick walks the rules under a lock, because requests share one generator
 * whose draws must not interleave.
 */
#include "faults.h"

#include <cstdlib>

namespace {

// Keeps empty pieces: "a;;b" gives three, and an empty text gives one empty piece.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t pos = s.find(sep, start);
        out.push_back(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start));
        if (pos == std::string::npos) break;
        start = pos + 1;
    }
    return out;
}

}  // namespace

bool globMatch(const std::string& pattern, const std::string& text) {
    // Iterative wildcard match with backtracking to the last star.
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            // The star first stands for nothing; mark remembers where its run ends in the text.
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            // On a mismatch the last star takes one more character and the rest of the pattern
            // starts over. For "/a*c" on "/abbc", mark goes 2, 3, 4 and then c fits.
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool parseFaults(const std::string& text, std::vector<FaultRule>& rules, std::string& error) {
    // After a failure, rules holds those read before the bad one.
    rules.clear();
    for (const std::string& rawRule : split(text, ';')) {
        const std::string ruleText = trim(rawRule);
        if (ruleText.empty()) continue;
        // The last colon separates, so a pattern may contain colons: "/a:b:fail" has the pattern
        // "/a:b".
        const size_t colon = ruleText.rfind(':');
        if (colon == std::string::npos || colon == 0) {
            error = "rule \"" + ruleText + "\" needs PATTERN:ACTION";
            return false;
        }
        FaultRule rule;
        rule.pattern = trim(ruleText.substr(0, colon));
        std::string actions = trim(ruleText.substr(colon + 1));
        const size_t at = actions.find('@');
        if (at != std::string::npos) {
            const std::string prob = trim(actions.substr(at + 1));
            char* end = nullptr;
            rule.probability = std::strtod(prob.c_str(), &end);
            // end must reach the end of the text, which rejects input such as "0.5x".
            if (prob.empty() || *end != '\0' || rule.probability < 0 || rule.probability > 1) {
                error = "probability \"" + prob + "\" must be a number from 0 to 1";
                return false;
            }
            actions = trim(actions.substr(0, at));
        }
        // A rule with nothing after its colon yields one empty action and is refused as unknown.
        for (const std::string& rawAction : split(actions, '+')) {
            const std::string a = trim(rawAction);
            if (a == "garbage") {
                rule.action.garbage = true;
            } else if (a == "fail") {
                rule.action.fail = true;
            } else if (a == "drop") {
                rule.action.drop = true;
            } else if (a.rfind("delay=", 0) == 0) {
                auto ms = parseInt(a.substr(6));
                if (!ms || *ms < 0 || *ms > 600000) {
                    error = "delay \"" + a.substr(6) + "\" must be 0 to 600000 milliseconds";
                    return false;
                }
                rule.action.delayMs = static_cast<int>(*ms);
            } else if (a.rfind("status=", 0) == 0) {
                auto code = parseInt(a.substr(7));
                if (!code || *code < 100 || *code > 599) {
                    error = "status \"" + a.substr(7) + "\" must be an HTTP status from 100 to 599";
                    return false;
                }
                rule.action.status = static_cast<int>(*code);
            } else {
                error = "unknown action \"" + a + "\" (delay=MS, status=CODE, garbage, fail, drop)";
                return false;
            }
        }
        rules.push_back(rule);
    }
    return true;
}

std::optional<FaultAction> FaultInjector::pick(const std::string& path) {
    std::lock_guard<std::mutex> lock(mu_);
    for (const FaultRule& rule : rules_) {
        if (!globMatch(rule.pattern, path)) continue;
        // A certain rule takes no draw; a rule whose draw misses lets later matching rules have
        // their turn.
        if (rule.probability >= 1.0 || rng_.unit() < rule.probability) return rule.action;
    }
    return std::nullopt;
}
