#include "shell/navigation.h"

#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include "App.h"
#include "shell/service.h"

namespace shell {

HistoryEntry* pickHistoryEntry(History& history, std::optional<int> index, const std::optional<std::string>& scene,
                               const std::string& currentScene) {
    if (history.empty()) return nullptr;
    if (index) {
        if (*index < 1 || static_cast<std::size_t>(*index) > history.size()) return nullptr;
        HistoryEntry& e = history[history.size() - static_cast<std::size_t>(*index)];
        if (scene && e.scene != *scene) return nullptr;
        return &e;
    }
    if (scene) {
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->scene == *scene) return &*it;
        }
        return nullptr;
    }
    return history.back().scene == currentScene ? &history.back() : nullptr;
}

static void setParam(HistoryEntry& e, const std::string& key, const nlohmann::json& value) {
    if (!e.params) e.params = engine::Table::make();
    e.params->set(key, value);
}

bool updateHistory(History& history, const std::string& key, const nlohmann::json& value, std::optional<int> index,
                   const std::optional<std::string>& scene, const std::string& currentScene) {
    HistoryEntry* e = pickHistoryEntry(history, index, scene, currentScene);
    if (!e) return false;
    setParam(*e, key, value);
    return true;
}

void updateHistoryParam(History& history, const std::string& key, const nlohmann::json& value,
                        const std::string& scene) {
    for (auto& e : history) {
        if (e.scene == scene) setParam(e, key, value);
    }
}

const HistoryEntry* popHistoryForBack(History& history, const engine::Params& merge) {
    if (history.empty()) return nullptr;
    history.pop_back();
    if (history.empty()) return nullptr;
    HistoryEntry& target = history.back();
    if (merge) {
        if (!target.params) target.params = engine::Table::make();
        if (target.params != merge) {
            for (auto it = merge->values.begin(); it != merge->values.end(); ++it) target.params->set(it.key(), *it);
            for (const auto& [k, v] : merge->refs) target.params->refs[k] = v;
        }
    }
    return &target;
}

std::string profileSceneForKind(const std::string& kind) {
    if (kind == "lawyer" || kind == "court" || kind == "judge" || kind == "corporate") return kind;
    if (kind == "lawfirm" || kind == "firm") return "firm";
    return {};
}

std::string twinTarget(const std::string& profileScene, const std::string& currentScene) {
    return profileScene == currentScene ? "temp_" + profileScene : profileScene;
}

std::string applyTwinRule(History& history, const std::string& profileScene, const std::string& currentScene) {
    updateHistory(history, "hold", true, std::nullopt, currentScene, currentScene);
    std::string target = twinTarget(profileScene, currentScene);
    updateHistoryParam(history, "hold", false, target);
    return target;
}

BackKeyAction backKeyAction(bool overlayShowing, std::size_t historySize, bool currentIsTabScreen) {
    if (overlayShowing) return BackKeyAction::CloseOverlay;
    if (historySize == 0 || (historySize == 1 && currentIsTabScreen)) return BackKeyAction::ConfirmClose;
    return BackKeyAction::Back;
}

}  // namespace shell

// ---- App members ---------------------------------------------------------

void App::leaveScreen() {
    engine::dismissKeyboard();
    engine::setActivityIndicator(false);
    if (inputHooks.restoreKeyboard) inputHooks.restoreKeyboard();
}

void App::forwardTo(const std::string& scene, engine::Params params, const std::string& effect, bool isClear,
                    bool isSaveHistory, double time, bool isNotTop) {
    // A screen this build does not have (one still to come) is not gone to:
    // the history, the tab bar and the screen on display stay as they are.
    if (!engine::scenes().known(scene)) {
        debugLog("forwardTo: no screen " + scene);
        return;
    }
    leaveScreen();
    if (!isNotTop && toTop(scene)) history.clear();
    engine::SceneOptions options;
    options.effect = effect.empty() ? "slideLeft" : effect;
    options.time = time > 0 ? time : 500;
    if (isClear) {
        history.clear();
    } else if (!isSaveHistory) {
        history.push_back({scene, params});
    }
    options.params = std::move(params);
    engine::scenes().gotoScene(scene, std::move(options));
}

void App::backTo(const std::string& effect, engine::Params params) {
    leaveScreen();
    const HistoryEntry* target = shell::popHistoryForBack(history, params);
    if (!target) {
        forwardTo("home", nullptr, "slideRight");
        return;
    }
    engine::SceneOptions options;
    options.effect = effect.empty() ? "slideRight" : effect;
    options.time = 500;
    options.params = target->params;
    engine::scenes().gotoScene(target->scene, std::move(options));
}

bool App::updateHistory(const std::string& key, const nlohmann::json& value, std::optional<int> index,
                        std::optional<std::string> scene) {
    return shell::updateHistory(history, key, value, index, scene, getCurrentSceneName());
}

void App::updateHistoryParam(const std::string& key, const nlohmann::json& value, const std::string& scene) {
    shell::updateHistoryParam(history, key, value, scene);
}

bool App::toTop(const std::string& scene) {
    for (std::size_t i = 0; i < tabButtons.size(); ++i) {
        if (tabButtons[i].scene == scene) {
            if (tabBar) tabBar->setSelected(static_cast<int>(i));
            return true;
        }
    }
    return false;
}

std::string App::getCurrentSceneName() const { return engine::scenes().currentName(); }

void App::setTabBar(bool isShow, std::optional<int> index) {
    if (tabBarGroup) tabBarGroup->setX(0);
    const double alpha = isShow ? 1 : 0;
    if (tabBar) tabBar->setAlpha(alpha);
    if (border) border->setAlpha(alpha);
    if (isShow && index && tabBar && *index >= 1 && static_cast<std::size_t>(*index) <= tabButtons.size()) {
        tabBar->setSelected(*index - 1);
    }
}

void App::buildTabBar() {
    const double width = engine::device().contentWidth;
    const double top = engine::device().contentHeight - 38.4;
    tabBarGroup = engine::Group::make(nullptr);  // the stage: above every screen and overlay
    tabBarGroup->setName("tabBarGroup");

    engine::TabBarOptions o;
    o.left = 0;
    o.top = top;
    o.width = width;
    o.height = 38.4;
    o.sheet = {"assets/tabbar.png", 30, 30, 12};
    o.backgroundFrame = o.leftFrame = o.middleFrame = o.rightFrame = 6;
    o.pieceWidth = 6;
    for (std::size_t i = 0; i < tabButtons.size(); ++i) {
        engine::TabButton b = tabButtons[i].button;
        b.selected = i == 0;
        o.buttons.push_back(std::move(b));
    }
    tabBar = engine::TabBar::make(tabBarGroup.get(), std::move(o));
    border = engine::Line::make(tabBarGroup.get(), {.points = {{0, top}, {width, top}},
                                                    .color = engine::Color::rgb(220, 220, 220),
                                                    .width = 1});
    tabBar->setAlpha(0);
    border->setAlpha(0);
}

void App::openProfileLink(const std::string& kind, engine::Params params) {
    const std::string profile = shell::profileSceneForKind(kind);
    if (profile.empty()) return;
    const std::string target = shell::applyTwinRule(history, profile, getCurrentSceneName());
    forwardTo(target, std::move(params));
}

void App::storeToken(const std::string& token) {
    accessToken = token;
    engine::secureStore().set("token", token);
}

void App::dropToken() {
    engine::secureStore().remove("token");
    accessToken.reset();
}

void App::openAccount() {
    if (!accessToken) {
        forwardTo("login", nullptr, "fade", false, false, 300);
        return;
    }
    const nlohmann::json params{{"token", *accessToken}};
    callApi(
        memberApiUrl + service::member::me, "GET", params,
        [this](const nlohmann::json& record) { forwardTo("account", engine::Table::make(record), "fade", false, false, 300); },
        [this](const nlohmann::json& result, std::optional<int> status) {
            if (status == 403) {
                dropToken();
                forwardTo("login", nullptr, "fade", false, false, 300);
                return;
            }
            showMessage(result, "发生错误", std::string("错误"));
        });
}

void App::handleBackKey() {
    auto& sm = engine::scenes();
    const bool overlay = !sm.overlayName().empty();
    // toTop is asked only for a single entry, as it also selects that tab.
    const bool tabRoot = !overlay && history.size() == 1 && toTop(getCurrentSceneName());
    switch (shell::backKeyAction(overlay, history.size(), tabRoot)) {
        case shell::BackKeyAction::CloseOverlay:
            sm.hideOverlay("slideRight");
            break;
        case shell::BackKeyAction::ConfirmClose:
            showConfirm("注意", "是否确定要关闭？", [] { engine::requestExit(); });
            break;
        case shell::BackKeyAction::Back:
            backTo();
            break;
    }
}
