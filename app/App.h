// The application object: every app-wide value under its own name and the
// global operations the screens use. Screens get it by reference; it is the
// only holder of app-wide state.
//
// Definitions are grouped by subsystem: App.cpp (construction, start-up),
// shell/api.cpp, shell/navigation.cpp, shell/alerts.cpp, shell/helpers.cpp.
#pragma once
#include <engine/clock.h>
#include <engine/display.h>
#include <engine/native.h>
#include <engine/table.h>
#include <engine/widgets.h>

#include <any>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "config.h"
#include "shell/api.h"
#include "shell/navigation.h"

namespace shell { class Inputs; }

using shell::History;
using shell::HistoryEntry;

// One button of the tab bar.
// A tab: the engine's button (icons 18 x 18, label, press) and the tab
// screen it opens.
struct TabDefinition {
    engine::TabButton button;
    std::string scene;
};

// The text-input module plugs in here: navigation starts its keyboard
// restore, and the popup takes the caller's native fields down while it
// covers them. Unset hooks do nothing.
struct InputHooks {
    std::function<void()> restoreKeyboard;  // moveGroupForKeyboard with its hide flag
    std::function<void(const std::any& inputInfo)> removeInput;
    std::function<void(const std::any& inputInfo)> reCreateInput;
};

// Per-button functions of a popup (element i runs for button i).
using PopupCallbacks = std::vector<std::function<void()>>;

class App {
public:
    struct Options {
        std::string origin = config::defaultOrigin;  // scheme://host[:port]
        bool debugable = false;
    };
    // Throws std::invalid_argument when the origin is not allowed (plain
    // http to a host other than loopback) or cannot be read.
    explicit App(const Options& options);
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The start-up sequence: app-wide values from files, keychain and
    // device, handlers, launch cover, tab bar, and startApp after 3000 ms.
    void start();
    // Removes the launch cover and opens home (onboarding done) or guide1.
    void startApp();

    // ---- app-wide values --------------------------------------------------
    std::string memberApiUrl;  // origin + "/member"
    std::string serverUrl;     // origin + "/"
    std::string serverApiUrl;  // origin + "/rest"
    bool debugable = false;
    int guidePages = 4;
    std::string guidePath;               // "guide" in the documents folder
    std::optional<std::string> isGuide;  // content of "guide" when it exists
    std::string keywordPath;             // "keyword" in the documents folder
    std::optional<std::string> accessToken;
    // Kept as a value of the app; request bodies are sent from memory and
    // nothing writes this file (it would hold passwords in clear).
    std::string jsonFilePath;
    bool isAndroid = false;
    // The network-error latch: on for 5000 ms after a reported transport failure.
    bool isNetworkError() const;
    History history;
    std::vector<TabDefinition> tabButtons;
    int pageSize = 10;
    double statusBarHeight = 0;
    double keyboardHeight = 256;
    shell::HeaderMap headers;
    shell::CookieJar headersCookie;  // lives in memory for the run only

    std::optional<engine::AlertId> nowAlert;
    bool isPanelMoving = false;
    std::shared_ptr<engine::Image> captcha;
    engine::GroupPtr tabBarGroup;
    std::shared_ptr<engine::TabBar> tabBar;
    std::shared_ptr<engine::Line> border;

    InputHooks inputHooks;

    // ---- text inputs (shell/inputs.cpp) -----------------------------------
    // createInput, removeInput, reCreateInput, moveGroupForKeyboard and
    // setAutocomplete with their keyboard and panel state; it fills inputHooks.
    shell::Inputs& inputs() { return *inputs_; }

    // ---- API client (shell/api.cpp) ---------------------------------------
    using Callback = std::function<void(const nlohmann::json& result)>;
    using ErrorHandler = std::function<void(const nlohmann::json& result, std::optional<int> status)>;
    // `params`: a JSON object or null. The result is the decoded JSON when
    // the Content-Type contains "json", else the body as a JSON string. A
    // transport failure reaches errorHandler with {"transportError": text}
    // and no status (once per 5000 ms window).
    void callApi(const std::string& api, const std::string& method, const nlohmann::json* params,
                 Callback callBack = {}, ErrorHandler errorHandler = {}, bool hideActivityIndicator = false,
                 double timeout = 7);
    void callApi(const std::string& api, const std::string& method, const nlohmann::json& params,
                 Callback callBack = {}, ErrorHandler errorHandler = {}, bool hideActivityIndicator = false,
                 double timeout = 7) {
        callApi(api, method, &params, std::move(callBack), std::move(errorHandler), hideActivityIndicator, timeout);
    }
    // The error handler of a call whose answer fills a screen: a failure
    // status shows the server's message or "发生错误", titled "错误"; a lost
    // connection "连线发生异常" (already limited to one per 5000 ms).
    void showCallFailure(const nlohmann::json& result, std::optional<int> status);
    // Answer handlers that failed on a value they could not read (each one
    // was reported to the user as "发生错误"); the fuzzers require none.
    int handlerFaults() const { return handlerFaults_; }
    std::string getCookies(bool isJsessionidToLowerCase = false, bool isEncode = false) const;
    const shell::HeaderMap& getHeaders();
    std::string printParams(const nlohmann::json& params, bool disableOutput = false) const;
    // Writes to the debug output when `debugable` is on.
    void debugLog(const std::string& text) const;

    // ---- navigation (shell/navigation.cpp) --------------------------------
    // Empty `effect` / time <= 0 take the defaults ("slideLeft", 500 ms).
    void forwardTo(const std::string& scene, engine::Params params = nullptr, const std::string& effect = "slideLeft",
                   bool isClear = false, bool isSaveHistory = false, double time = 500, bool isNotTop = false);
    void backTo(const std::string& effect = "slideRight", engine::Params params = nullptr);
    bool updateHistory(const std::string& key, const nlohmann::json& value, std::optional<int> index = std::nullopt,
                       std::optional<std::string> scene = std::nullopt);
    void updateHistoryParam(const std::string& key, const nlohmann::json& value, const std::string& scene);
    bool toTop(const std::string& scene);
    std::string getCurrentSceneName() const;
    // `index` is 1-based, as the tab positions.
    void setTabBar(bool isShow, std::optional<int> index = std::nullopt);
    // A link to a profile: `kind` is an entity kind ("lawfirm") or a profile
    // screen name ("firm"); opens the twin when that screen is on display.
    void openProfileLink(const std::string& kind, engine::Params params);
    // The fourth tab: login without a token, else "/me" then account.
    void openAccount();
    // The device back key (press): overlay, close question, or backTo.
    void handleBackKey();
    // Token kept in secure storage and memory only.
    void storeToken(const std::string& token);
    void dropToken();

    // ---- alerts (shell/alerts.cpp) ----------------------------------------
    // `result` null means absent; `defaultTitle` absent gives "Message".
    void showMessage(const nlohmann::json& result, const std::string& defaultMessage,
                     std::optional<std::string> defaultTitle = std::nullopt, std::function<void()> callback = {},
                     std::any inputInfo = {});
    void showConfirm(const std::string& title, const std::string& message, std::function<void()> determineCallback = {},
                     std::function<void()> cancelCallback = {},
                     std::vector<std::string> buttons = {"确认", "取消"}, std::any inputInfo = {});
    // The popup overlay; `buttons` absent gives one "OK" button and no callbacks.
    void showAlert(const std::string& messageTitle, const std::string& errorMessage, PopupCallbacks callback = {},
                   std::any inputInfo = {}, std::optional<std::vector<std::string>> buttons = std::nullopt);
    bool olderIOS() const;

    // ---- screen helpers (shell/helpers.cpp) -------------------------------
    std::shared_ptr<engine::Image> setSceneBg(engine::Group& sceneGroup);
    // The 30-by-30 back button of a pushed screen, its top-left corner at
    // (`left`, `top`); a tap goes back.
    std::shared_ptr<engine::Image> addBackButton(engine::Group& sceneGroup, double left, double top);
    void resizeTextFitWidth(double maxWidth, engine::Text& target, double desize = 2);
    void resizeTextFitHeight(double maxHeight, engine::Text& target);
    void moveFilterPanel(const engine::GroupPtr& parentGroup, std::function<void()> callback = {});
    void createCaptcha(engine::GroupPtr sceneGroup, double x, double y);
    void createCaptcha2(engine::GroupPtr sceneGroup, double x, double y);
    void setSceneStamp();
    std::optional<long long> getSceneStamp() const;
    static double round(double val, std::optional<int> decimal = std::nullopt);
    static std::vector<std::string> split(const std::string& text, char sep);
    static nlohmann::json parseQueryString(const std::string& urlString);

private:
    void leaveScreen();  // keyboard, indicator and keyboard restore before a move
    void buildTabBar();
    void reportTransportFailure(const nlohmann::json& record, const ErrorHandler& errorHandler);
    void deliverAnswer(const nlohmann::json& result, int status, const Callback& callBack,
                       const ErrorHandler& errorHandler);
    int handlerFaults_ = 0;

    shell::NetworkErrorLatch networkLatch_;
    std::unique_ptr<shell::Inputs> inputs_;
    std::shared_ptr<engine::Image> launchCover_;
    // Callbacks scheduled on the engine hold a weak copy: nothing runs on a
    // destroyed App.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    std::weak_ptr<char> weak() const { return alive_; }
};

// Adds the shell's own screens (the popup overlay) to the scene manager.
void registerShellScenes(App& app);
