// The composition root: builds the shell services, wires them together and
// runs the start-up sequence. Screens never see App; they get the services
// (shell/services.h).
#pragma once
#include <memory>
#include <string>

#include "config.h"
#include "shell/alerts.h"
#include "shell/apiClient.h"
#include "shell/captcha.h"
#include "shell/environment.h"
#include "shell/inputs.h"
#include "shell/navigator.h"
#include "shell/panelSlide.h"
#include "shell/services.h"
#include "shell/session.h"
#include "shell/tabBar.h"

namespace engine { class Image; }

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

    // The start-up sequence: app-wide values from files and device, the
    // keychain's read of the stored token started (it answers later; the
    // first frame does not wait for it), handlers, launch cover, tab bar,
    // and startApp after 3000 ms.
    void start();
    // Removes the launch cover and opens home (onboarding done) or guide1.
    void startApp();

    const shell::Services& services() const { return services_; }
    shell::Environment& env() { return env_; }
    shell::Navigator& navigator() { return navigator_; }
    shell::ApiClient& api() { return api_; }
    shell::Alerts& alerts() { return alerts_; }
    shell::TabBar& tabBar() { return tabBar_; }
    shell::Inputs& inputs() { return inputs_; }
    shell::PanelSlide& panelSlide() { return panelSlide_; }
    shell::Session& session() { return session_; }
    shell::Captcha& captcha() { return captcha_; }

private:
    std::vector<shell::TabDefinition> tabDefinitions();
    void showLaunchCover();
    // The fourth tab: the account once the stored token is known.
    void openAccountTab();

    // In the order they need each other; destroyed the other way round.
    shell::Environment env_;
    shell::Alerts alerts_;
    shell::ApiClient api_;
    shell::Session session_;
    shell::Inputs inputs_;
    shell::TabBar tabBar_;
    shell::PanelSlide panelSlide_;
    shell::Navigator navigator_;
    shell::Captcha captcha_;
    shell::Services services_;
    std::shared_ptr<engine::Image> launchCover_;
    bool waitingForToken_ = false;  // the account tab waits for the keychain
    // Callbacks scheduled on the engine hold a weak copy: nothing runs on a
    // destroyed App.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
