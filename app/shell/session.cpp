/*
 * Keeps the token in memory beside its secure-store entry, so reading it never goes back to
 * storage.
 */
#include "shell/session.h"

#include <engine/platform.h>

#include "shell/alerts.h"

namespace shell {

void Session::load() { accessToken_ = engine::secureStore().get("token"); }

void Session::storeToken(const std::string& token) {
    accessToken_ = token;
    auto& store = engine::secureStore();
    // A write that succeeds in a store lasting only this run still counts as not kept.
    const bool kept = store.set("token", token) && store.keepsAcrossRuns();
    if (kept || storeFailureReported_) return;
    storeFailureReported_ = true;
    alerts_.showMessage(nullptr, kTokenNotKept, std::string("注意"));
}

void Session::dropToken() {
    engine::secureStore().remove("token");
    accessToken_.reset();
}

}  // namespace shell
