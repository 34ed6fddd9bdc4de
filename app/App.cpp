#include "App.h"

#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include <algorithm>
#include <stdexcept>

#include "shell/helpers.h"
#include "shell/inputs.h"
#include "shell/service.h"

App::App() : App(Options{}) {}

App::App(const Options& options) {
    std::string origin = options.origin;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    if (!shell::originAllowed(origin)) {
        throw std::invalid_argument("service origin \"" + options.origin +
                                    "\" refused: use https, or plain http only to a loopback host "
                                    "(127.0.0.0/8, localhost, [::1]); sign-in sends the password in the query");
    }
    memberApiUrl = origin + "/member";
    serverUrl = origin + "/";
    serverApiUrl = origin + "/rest";
    debugable = options.debugable;
    guidePages = 4;
    // Web views follow the service's own pages only (and the app's page files).
    engine::setWebAllowedPrefixes({serverUrl});
    inputs_ = std::make_unique<shell::Inputs>(*this);
}

App::~App() = default;

void App::start() {
    const auto& d = engine::device();
    isAndroid = d.platformName == "Android";

    // The display's default background is the runtime's (config::background).
    if (isAndroid) {
        engine::registerForPushNotifications({config::androidSenderId});
    } else {
        engine::registerForPushNotifications(
            std::vector<std::string>(config::iosNotificationKinds.begin(), config::iosNotificationKinds.end()));
    }

    guidePath = engine::files::documentsPath("guide");
    isGuide.reset();
    if (engine::files::exists(guidePath)) isGuide = engine::files::read(guidePath);

    keywordPath = engine::files::documentsPath("keyword");
    accessToken = engine::secureStore().get("token");

    jsonFilePath = engine::files::documentsPath("json");
    networkLatch_ = {};
    history.clear();
    tabButtons.clear();
    pageSize = 10;

    statusBarHeight = d.statusBarHeight;
    if (isAndroid) {
        engine::setStatusBarHidden(true);
        statusBarHeight = 0;
    }
    keyboardHeight = 256;
    if (isAndroid) keyboardHeight = 270;
    if (d.model == "iPad") keyboardHeight = 270;

    headers.clear();
    headersCookie.clear();

    auto alive = weak();
    engine::onKey([this, alive](const std::string& key, const std::string& phase) {
        if (alive.expired() || key != "back") return false;  // other keys stay with the platform
        if (phase == "down") handleBackKey();
        return true;
    });
    // Notifications and application events take no action: the device token
    // is neither stored nor sent, nothing is saved on suspend or exit.
    engine::onNotification([](const engine::Notification&) {});
    engine::onSystemEvent([](const std::string&) {});

    // Launch cover: fills the screen, overflow cut off, above every screen.
    const std::string file = shell::launchImageFor(d.pixelWidth, d.pixelHeight);
    const auto natural = engine::imageSize(file).value_or(engine::Size{d.contentWidth, d.contentHeight});
    launchCover_ = engine::Image::make(nullptr, {.file = file, .x = d.contentWidth / 2, .y = d.contentHeight / 2,
                                                 .width = natural.width, .height = natural.height});
    const double s = std::max(d.contentWidth / natural.width, d.contentHeight / natural.height);
    launchCover_->setScale(s, s);
    launchCover_->setName("launchCover");

    auto tab = [this](const char* scene) {
        return [this, scene] { forwardTo(scene, nullptr, "fade", false, false, 300); };
    };
    auto def = [](const char* id, const char* label, const char* scene, const char* icon,
                  std::function<void()> onPress) {
        TabDefinition d;
        d.button.id = id;
        d.button.label = label;
        d.button.defaultFile = std::string("assets/tabbar_") + icon + ".png";
        d.button.overFile = std::string("assets/tabbar_") + icon + "_a.png";
        d.button.onPress = std::move(onPress);
        d.scene = scene;
        return d;
    };
    tabButtons.clear();
    tabButtons.push_back(def("search", "搜索", "home", "search", tab("home")));
    tabButtons.push_back(def("read", "观点", "listRecommend", "read", tab("listRecommend")));
    // A fresh table at each press: the reports screen may change its own.
    tabButtons.push_back(def("data", "报告", "data", "report", [this] {
        forwardTo("data", engine::Table::make({{"url", serverUrl + service::web::reportsPage}}), "fade", false, false,
                  300);
    }));
    tabButtons.push_back(def("account", "我", "account", "account", [this] { openAccount(); }));
    buildTabBar();

    engine::timer(3000, [this, alive] {
        if (!alive.expired()) startApp();
    });
}

void App::startApp() {
    if (launchCover_) launchCover_->removeSelf();
    launchCover_.reset();
    forwardTo(isGuide == std::optional<std::string>("true") ? "home" : "guide1", nullptr, "fade");
}
