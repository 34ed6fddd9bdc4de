#include "shell/navigator.h"

#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include "shell/alerts.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/inputs.h"
#include "shell/memberAnswer.h"
#include "shell/service.h"
#include "shell/session.h"
#include "shell/tabBar.h"

namespace shell {

Navigator::Navigator(const Environment& env, TabBar& tabBar, Inputs& inputs, ApiClient& api, Session& session,
                     Alerts& alerts)
    : env_(env), tabBar_(tabBar), inputs_(inputs), api_(api), session_(session), alerts_(alerts) {}

void Navigator::leaveScreen() {
    engine::dismissKeyboard();
    engine::setActivityIndicator(false);
    inputs_.restoreKeyboard();
}

void Navigator::forwardTo(const std::string& scene, engine::Params params, const ForwardOptions& o) {
    // A screen this build does not have (one still to come) is not gone to:
    // the history, the tab bar and the screen on display stay as they are.
    if (!engine::scenes().known(scene)) {
        env_.errorLog("forwardTo: no screen named \"" + scene + "\"");
        return;
    }
    leaveScreen();
    // toTop also selects the tab, so it must stay behind the isNotTop test: with that option set,
    // neither the tab bar nor the history is touched here. Reaching a tab screen starts a new
    // history.
    if (!o.isNotTop && toTop(scene)) history_.clear();
    engine::SceneOptions options;
    options.effect = o.effect.empty() ? "slideLeft" : o.effect;
    options.time = o.time > 0 ? o.time : 500;
    if (o.isClear) {
        history_.clear();
    } else if (!o.isSaveHistory) {
        // Pushed before `params` is moved from below, so the entry and the scene share one table.
        // That is what lets hold marks set on the history reach the screen. With isClear or
        // isSaveHistory set, no entry is added.
        history_.push_back({scene, params});
    }
    options.params = std::move(params);
    engine::scenes().gotoScene(scene, std::move(options));
}

void Navigator::backTo(const std::string& effect, engine::Params params) {
    leaveScreen();
    const HistoryEntry* target = popHistoryForBack(history_, params);
    if (!target) {
        // Nothing was left to return to, so home opens as a forward step with the backward effect.
        // The parameters meant for the previous screen are dropped.
        forwardTo("home", nullptr, {.effect = "slideRight"});
        return;
    }
    engine::SceneOptions options;
    options.effect = effect.empty() ? "slideRight" : effect;
    options.time = 500;
    // The entry's own table, with the caller's values already merged in. `target` points into
    // history_, so the history must not change before its last use.
    options.params = target->params;
    engine::scenes().gotoScene(target->scene, std::move(options));
}

bool Navigator::updateHistory(const std::string& key, const nlohmann::json& value, std::optional<int> index,
                              std::optional<std::string> scene) {
    // The qualifier is needed because the member of the same name hides the free function.
    return shell::updateHistory(history_, key, value, index, scene, getCurrentSceneName());
}

void Navigator::updateHistoryParam(const std::string& key, const nlohmann::json& value, const std::string& scene) {
    shell::updateHistoryParam(history_, key, value, scene);
}

bool Navigator::toTop(const std::string& scene) {
    const auto tab = tabBar_.tabOf(scene);
    // More than a query: a screen that belongs to a tab gets that tab selected as well.
    if (tab) tabBar_.select(*tab);
    return tab.has_value();
}

std::string Navigator::getCurrentSceneName() const { return engine::scenes().currentName(); }

// ---- hold ------------------------------------------------------------------

void Navigator::hold(const std::string& scene) { updateHistory("hold", true, std::nullopt, scene); }

bool Navigator::isHeld(const engine::Params& params) { return params && params->flag("hold"); }

bool Navigator::heldInHistory(const std::string& scene) const {
    for (const auto& e : history_)
        if (e.scene == scene && isHeld(e.params)) return true;
    return false;
}

bool Navigator::releaseHold(const engine::Params& params) {
    if (!isHeld(params)) return false;
    // Clears the mark in the shared table, so the history entry loses it too. A second call
    // answers false until the screen is held again.
    params->set("hold", false);
    return true;
}

// ---- links, tabs and keys --------------------------------------------------

void Navigator::openProfileLink(const std::string& kind, engine::Params params) {
    const std::string profile = profileSceneForKind(kind);
    if (profile.empty()) return;
    const std::string current = getCurrentSceneName();
    // The target is checked before the history is touched: a link to a
    // screen this build lacks leaves everything as it is.
    if (!engine::scenes().known(twinTarget(profile, current))) {
        env_.errorLog("openProfileLink: no screen for \"" + kind + "\"");
        return;
    }
    const std::string target = applyTwinRule(history_, profile, current);
    forwardTo(target, std::move(params));
}

void Navigator::tabTo(const std::string& scene, engine::Params params, ForwardOptions options) {
    // A tab screen starts the history afresh anyway; a screen reached by a
    // tab that is no tab screen (login) would be pushed once more.
    if (!tabBar_.tabOf(scene) && shownAgain(history_, scene, getCurrentSceneName())) {
        history_.back().params = params;
        options.isSaveHistory = true;
    }
    forwardTo(scene, std::move(params), options);
}

void Navigator::openAccount() {
    const ForwardOptions tab{.effect = "fade", .time = 300};
    if (!session_.accessToken()) {
        tabTo("login", nullptr, tab);
        return;
    }
    const nlohmann::json params{{"token", *session_.accessToken()}};
    api_.callApi(
        env_.memberApiUrl + service::member::me, "GET", params,
        [this, tab](const nlohmann::json& record) {
            if (!validMemberBody(MemberBody::Record, record)) {
                alerts_.showMessage(invalidBodyResult(record), "发生错误", std::string("错误"));
                return;
            }
            forwardTo("account", engine::Table::make(record), tab);
        },
        [this, tab](const nlohmann::json& result, std::optional<int> status) {
            if (status == 403) {
                session_.dropToken();
                tabTo("login", nullptr, tab);
                return;
            }
            alerts_.showMessage(result, "发生错误", std::string("错误"));
        });
}

void Navigator::handleBackKey() {
    auto& sm = engine::scenes();
    const bool overlay = !sm.overlayName().empty();
    // toTop is asked only for a single entry, as it also selects that tab.
    const bool tabRoot = !overlay && history_.size() == 1 && toTop(getCurrentSceneName());
    // With one entry on a tab screen the user is asked before closing; one entry elsewhere goes to
    // backTo, which finds no target and opens home.
    switch (backKeyAction(overlay, history_.size(), tabRoot)) {
        case BackKeyAction::CloseOverlay:
            sm.hideOverlay("slideRight");
            break;
        case BackKeyAction::ConfirmClose:
            alerts_.showConfirm("注意", "是否确定要关闭？", [] { engine::requestExit(); });
            break;
        case BackKeyAction::Back:
            backTo();
            break;
    }
}

}  // namespace shell
