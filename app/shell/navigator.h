// Navigation: the history, the moves between screens (forwardTo, backTo,
// toTop), the "hold" of an entry that is returned to as it was left, the
// links between profiles, the fourth tab and the device back key. The pure
// rules it applies are in navigation.h.
#pragma once
#include <engine/table.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/navigation.h"

namespace shell {

class Alerts;
class ApiClient;
class Inputs;
class Session;
class TabBar;
struct Environment;

// forwardTo's settings. Empty `effect` / time <= 0 take the defaults.
struct ForwardOptions {
    std::string effect = "slideLeft";
    bool isClear = false;        // the history is emptied, nothing pushed
    bool isSaveHistory = false;  // nothing pushed (the move is not a step back to)
    double time = 500;
    bool isNotTop = false;       // a tab screen keeps the history
};

class Navigator {
public:
    Navigator(const Environment& env, TabBar& tabBar, Inputs& inputs, ApiClient& api, Session& session,
              Alerts& alerts);

    // A screen the scene manager does not know is not gone to: history and
    // display stay as they are and the fault is logged.
    void forwardTo(const std::string& scene, engine::Params params = nullptr, const ForwardOptions& options = {});
    void backTo(const std::string& effect = "slideRight", engine::Params params = nullptr);
    bool updateHistory(const std::string& key, const nlohmann::json& value, std::optional<int> index = std::nullopt,
                       std::optional<std::string> scene = std::nullopt);
    void updateHistoryParam(const std::string& key, const nlohmann::json& value, const std::string& scene);
    // Selects the tab of `scene`; answers whether it is a tab screen.
    bool toTop(const std::string& scene);
    std::string getCurrentSceneName() const;
    History& history() { return history_; }
    const History& history() const { return history_; }

    // ---- hold: a screen left for one it opens is shown again as it was ----
    // Marks the top entry of `scene` (the screen on display) as held.
    void hold(const std::string& scene);
    // Whether the parameters a screen is shown with are held (beforeShow).
    static bool isHeld(const engine::Params& params);
    // Whether they are held, clearing the mark (afterShow): a held screen
    // keeps what it shows, any other starts afresh.
    static bool releaseHold(const engine::Params& params);
    // Whether an entry of `scene` in the history is held: that screen, left
    // now, is shown again as it was. Any other screen left starts afresh.
    bool heldInHistory(const std::string& scene) const;

    // A link to a profile: `kind` is an entity kind ("lawfirm") or a profile
    // screen name ("firm"); opens the twin when that screen is on display.
    void openProfileLink(const std::string& kind, engine::Params params);
    // A tab's move to `scene`. A tap on the tab whose screen is on display
    // shows it afresh but adds no entry: the back key would show it twice.
    void tabTo(const std::string& scene, engine::Params params, ForwardOptions options);
    // The fourth tab: login without a token, else "/me" then account.
    void openAccount();
    // The device back key (press): overlay, close question, or backTo.
    void handleBackKey();

private:
    void leaveScreen();  // keyboard, indicator and keyboard restore before a move

    const Environment& env_;
    TabBar& tabBar_;
    Inputs& inputs_;
    ApiClient& api_;
    Session& session_;
    Alerts& alerts_;
    History history_;
};

}  // namespace shell
