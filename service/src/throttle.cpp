#include "throttle.h"

#include <algorithm>

int64_t ThrottleRules::waitAfter(int failures) const {
    if (failures < freeFailures) return 0;
    const int doublings = std::min(failures - freeFailures, 30);
    return std::min(firstWait << doublings, maxWait);
}

int64_t ThrottleRules::wait(Tries& t, int64_t now) const {
    if (t.pending == 0 && t.failures > 0 && now - t.lastFailure >= forget) t.failures = 0;
    if (t.failures + t.pending < freeFailures) return 0;
    // Past the free failures one try at a time: while one runs, the next
    // waits at least as long as a failure of it would make it.
    if (t.pending > 0) return waitAfter(t.failures + t.pending);
    return std::max<int64_t>(0, t.lastFailure + waitAfter(t.failures) - now);
}

int64_t Throttle::wait(const std::string& key, int64_t now) {
    Tries* t = tries_.find(key);
    return t ? rules_.wait(*t, now) : 0;
}

void Throttle::fail(const std::string& key, int64_t now) { tries_.get(key).fail(now); }

void Throttle::pass(const std::string& key) {
    Tries* t = tries_.find(key);
    if (!t) return;
    if (t->pending > 0) --t->pending;
    if (t->pending == 0 && t->failures == 0) tries_.erase(key);
}

int64_t waitMinutes(int64_t seconds) { return std::max<int64_t>(1, (seconds + 59) / 60); }
