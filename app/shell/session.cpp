#include "shell/session.h"

#include <engine/platform.h>

namespace shell {

void Session::load() { accessToken_ = engine::secureStore().get("token"); }

void Session::storeToken(const std::string& token) {
    accessToken_ = token;
    engine::secureStore().set("token", token);
}

void Session::dropToken() {
    engine::secureStore().remove("token");
    accessToken_.reset();
}

}  // namespace shell
