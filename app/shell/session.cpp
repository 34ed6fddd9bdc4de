#include "shell/session.h"

#include <engine/platform.h>

#include "shell/alerts.h"

namespace shell {

void Session::load() {
    known_ = false;
    std::weak_ptr<char> alive = alive_;
    engine::secureStore().read("token", [this, alive](std::optional<std::string> token) {
        // A token stored or dropped meanwhile is newer than this answer.
        if (alive.expired() || known_) return;
        accessToken_ = std::move(token);
        becomeKnown();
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
