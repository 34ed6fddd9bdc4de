#include "App.h"

#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include <algorithm>

#include "shell/helpers.h"
#include "shell/service.h"

App::App() : App(Options{}) {}

App::App(const Options& options)
    : env_(shell::Environment::forOrigin(options.origin, options.debugable)),
      api_(env_, alerts_),
      session_(alerts_),
      inputs_(env_, api_),
      panelSlide_(tabBar_),
      navigator_(env_, tabBar_, inputs_, api_, session_, alerts_),
      captcha_(env_, api_),
      services_{env_, navigator_, api_, alerts_, tabBar_, inputs_, panelSlide_, session_, captcha_} {
    // Web views follow the service's own pages only (and the app's page files).
    engine::setWebAllowedPrefixes({env_.serverUrl});
    // The popup takes the caller's native fields down while it covers them.
    alerts_.coveredFields() = {
        .takeDown = [this](const std::any& info) { inputs_.removeInput(shell::inputListOf(info)); },
        .putBack = [this](const std::any& info) { inputs_.reCreateInput(shell::inputListOf(info)); },
    };
}

App::~App() = default;

void App::start() {
    env_.readDevice();
    // The cover first: its picture is decoded beside everything else the
    // start does, and the first frame shows it.
    showLaunchCover();
    // The display's default background is the runtime's (config::background).
    if (env_.isAndroid) {
        engine::registerForPushNotifications({config::androidSenderId});
    } else {
        engine::registerForPushNotifications(
            std::vector<std::string>(config::iosNotificationKinds.begin(), config::iosNotificationKinds.end()));
    }
    env_.readDocuments();
    session_.load();
    api_.reset();
    navigator_.history().clear();

    std::weak_ptr<char> alive = alive_;
    engine::onKey([this, alive](const std::string& key, const std::string& phase) {
        if (alive.expired() || key != "back") return false;  // other keys stay with the platform
        if (phase == "down") navigator_.handleBackKey();
        return true;
    });
    // Notifications and application events take no action: the device token
    // is neither stored nor sent, nothing is saved on suspend or exit.
    engine::onNotification([](const engine::Notification&) {});
    engine::onSystemEvent([](const std::string&) {});

    tabBar_.build(tabDefinitions());

    engine::timer(3000, [this, alive] {
        if (!alive.expired()) startApp();
    });
}

// Fills the screen, overflow cut off, above every screen.
void App::showLaunchCover() {
    const auto& d = engine::device();
    const std::string file = shell::launchImageFor(d.pixelWidth, d.pixelHeight);
    const auto natural = engine::imageSize(file).value_or(engine::Size{d.contentWidth, d.contentHeight});
    launchCover_ = engine::Image::make(nullptr, {.file = file, .x = d.contentWidth / 2, .y = d.contentHeight / 2,
                                                 .width = natural.width, .height = natural.height});
    const double s = std::max(d.contentWidth / natural.width, d.contentHeight / natural.height);
    launchCover_->setScale(s, s);
    launchCover_->setName("launchCover");
}

std::vector<shell::TabDefinition> App::tabDefinitions() {
    const shell::ForwardOptions tabMove{.effect = "fade", .time = 300};
    auto tab = [this, tabMove](const char* scene) {
        return [this, tabMove, scene] { navigator_.tabTo(scene, nullptr, tabMove); };
    };
    auto def = [](const char* id, const char* label, const char* scene, const char* icon,
                  std::function<void()> onPress) {
        shell::TabDefinition d;
        d.button.id = id;
        d.button.label = label;
        d.button.defaultFile = std::string("assets/tabbar_") + icon + ".png";
        d.button.overFile = std::string("assets/tabbar_") + icon + "_a.png";
        d.button.onPress = std::move(onPress);
        d.scene = scene;
        return d;
    };
    std::vector<shell::TabDefinition> tabs;
    tabs.push_back(def("search", "搜索", "home", "search", tab("home")));
    tabs.push_back(def("read", "观点", "listRecommend", "read", tab("listRecommend")));
    // A fresh table at each press: the reports screen may change its own.
    tabs.push_back(def("data", "报告", "data", "report", [this, tabMove] {
        navigator_.tabTo("data", engine::Table::make({{"url", env_.serverUrl + service::web::reportsPage}}), tabMove);
    }));
    tabs.push_back(def("account", "我", "account", "account", [this] { openAccountTab(); }));
    return tabs;
}

// The account tab needs the stored token. Until the keychain has answered
// the tab shows the activity indicator, as it does for the member record's
// request that follows, and opens once the token is known.
void App::openAccountTab() {
    if (session_.tokenKnown()) {
        navigator_.openAccount();
        return;
    }
    if (waitingForToken_) return;
    waitingForToken_ = true;
    engine::setActivityIndicator(true);
    session_.whenTokenKnown([this] {
        waitingForToken_ = false;
        engine::setActivityIndicator(false);
        navigator_.openAccount();
    });
}

void App::startApp() {
    if (launchCover_) {
        const std::string file = launchCover_->file();
        launchCover_->removeSelf();
        launchCover_.reset();
        // Shown once: its pixels (a screen's worth) need not stay loaded.
        engine::releaseImage(file);
    }
    navigator_.forwardTo(env_.isGuide == std::optional<std::string>("true") ? "home" : "guide1", nullptr,
                         {.effect = "fade"});
}
