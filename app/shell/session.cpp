#include "shell/session.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "shell/alerts.h"

namespace shell {

void Session::load() {
    known_ = false;
    std::weak_ptr<char> alive = alive_;
    // The read starts at the next clock frame, after the first one is on
    // screen: opening the keychain (its libraries, the bus) is not on the
    // first frame's path either.
    engine::timer(0, [this, alive] {
        if (alive.expired() || known_) return;
        engine::secureStore().read("token", [this, alive](std::optional<std::string> token) {
            // A token stored or dropped meanwhile is newer than this answer.
            if (alive.expired() || known_) return;
            accessToken_ = std::move(token);
            becomeKnown();
        });
    });
}

void Session::whenTokenKnown(std::function<void()> then) {
    if (known_) {
        then();
        return;
    }
    waiting_.push_back(std::move(then));
}

void Session::becomeKnown() {
    known_ = true;
    // A waiting step may itself wait again or drop the token: run a copy.
    auto waiting = std::move(waiting_);
    waiting_.clear();
    std::weak_ptr<char> alive = alive_;
    for (auto& then : waiting) {
        if (alive.expired()) return;
        then();
    }
}

void Session::storeToken(const std::string& token) {
    accessToken_ = token;
    auto& store = engine::secureStore();
    const bool kept = store.set("token", token) && store.keepsAcrossRuns();
    if (!known_) becomeKnown();
    if (kept || storeFailureReported_) return;
    storeFailureReported_ = true;
    alerts_.showMessage(nullptr, kTokenNotKept, std::string("注意"));
}

void Session::dropToken() {
    engine::secureStore().remove("token");
    accessToken_.reset();
    if (!known_) becomeKnown();
}

}  // namespace shell
