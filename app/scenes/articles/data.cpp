/*
 * Shows the page whose address comes in the screen's parameters, in a web view that is made after
 * the screen appears and removed before it hides.
 */
#include "scenes/articles/data.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include <algorithm>

#include "shell/environment.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"


DataScene::DataScene(const shell::Services& services) : svc_(services) {}

bool DataScene::isPdfAddress(const std::string& url) {
    // For a shorter text, size() - 4 would wrap around and substr() would throw.
    if (url.size() < 4) return false;
    std::string tail = url.substr(url.size() - 4);
    // std::tolower is undefined for negative values, which a plain char may hold, hence the
    // unsigned char.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return tail == ".pdf";
}

void DataScene::beforeShow(const engine::Params&) { svc_.tabBar.setTabBar(true, 3); }

void DataScene::afterShow(const engine::Params& params) {
    // Without a text `url` no web view is made, which is why beforeHide() tests the pointer.
    if (!params || !params->get("url") || !params->get("url")->is_string()) return;
    const auto& d = engine::device();
    const double h = d.contentHeight - style::kTabBarHeight;
    web_ = engine::WebView::make(viewPtr().get(), {.x = d.contentWidth / 2, .y = h / 2, .width = d.contentWidth,
                                                   .height = h, .transparent = true});
    shell::indicateWebLoading(*web_, svc_.env.isAndroid);
    // Attached before the first request, so that this address passes the check as well.
    web_->onRequest([this](const engine::WebRequestEvent& e) {
        if (svc_.env.isAndroid && isPdfAddress(e.url)) engine::openURL(e.url);
    });
    web_->request(params->text("url"));
}

void DataScene::beforeHide() {
    if (web_) web_->removeSelf();
    web_.reset();
}
