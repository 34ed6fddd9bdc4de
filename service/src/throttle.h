// Failure counting with a growing wait: a key (an account from one address,
// an address, a session) may fail a few times freely; after that each try
// waits, and each further failure doubles the wait up to a ceiling. Nothing
// is ever locked for good, and a key that stops failing is forgotten.
#pragma once

#include <cstdint>
#include <string>

#include "lru_map.h"

// The failures of one key. `pending` counts tries begun and not yet ended,
// which are held as failures until they end: however many tries arrive at
// once, no more begin than the free ones.
struct Tries {
    int failures = 0;
    int pending = 0;
    int64_t lastFailure = 0;

    // A try failed (begun or not).
    void fail(int64_t now) {
        if (pending > 0) --pending;
        ++failures;
        lastFailure = now;
    }
};

struct ThrottleRules {
    int freeFailures;   // failures in a row before any wait
    int64_t firstWait;  // seconds after failure number freeFailures
    int64_t maxWait;    // the ceiling of the doubling wait
    int64_t forget;     // seconds without a failure after which a key starts afresh (>= maxWait)

    // Seconds before `t` may begin another try, 0 when it may now; failures
    // older than `forget` are dropped first.
    int64_t wait(Tries& t, int64_t now) const;
    // The wait that follows `failures` failures in a row.
    int64_t waitAfter(int failures) const;
};

// Tries by key, at most `capacity` keys (the least recently used goes first).
// Not thread-safe: its owner locks.
class Throttle {
public:
    Throttle(const ThrottleRules& rules, size_t capacity) : rules_(rules), tries_(capacity) {}

    int64_t wait(const std::string& key, int64_t now);
    // A try begins: it counts as a failure until `fail` or `pass` ends it.
    void begin(const std::string& key) { ++tries_.get(key).pending; }
    // A try failed (begun or not).
    void fail(const std::string& key, int64_t now);
    // A begun try ended without failing.
    void pass(const std::string& key);
    // The key's failures are forgiven.
    void clear(const std::string& key) { tries_.erase(key); }
    size_t size() const { return tries_.size(); }

private:
    ThrottleRules rules_;
    LruMap<Tries> tries_;
};

// Whole minutes, at least 1, for a wait in seconds: the "N分钟" of a refusal.
int64_t waitMinutes(int64_t seconds);
