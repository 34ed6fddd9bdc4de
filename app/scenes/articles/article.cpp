/*
 * Shows a web address below a back button and decides which addresses a reading view follows
 * itself. The scene fixes the top of the page area once on creation, makes a new web view after
 * each show that brings an address, and drops it before hiding. guardLinks builds two handlers on
 * followsInView and is called before the request, so the first load already falls under them.
 */
#include "scenes/articles/article.h"

#include <engine/platform.h>

#include "shell/answer.h"
#include "shell/environment.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"

bool followsInView(const std::string& url, const std::string& serverUrl, const std::string& ownPage) {
    // An empty serverUrl has to be ruled out first, since the empty text is a prefix of every
    // address.
    if (!serverUrl.empty() && url.rfind(serverUrl, 0) == 0) return true;
    // The page file itself, loaded and reloaded; no other local file.
    return !ownPage.empty() && (url == "file://" + ownPage || url == ownPage);
}

void guardLinks(engine::WebView& web, const std::string& serverUrl, const std::string& ownPage) {
    // This handler only passes tapped main-frame links on to openURL; keeping them out of the view
    // is the work of the policy below. Both lambdas hold copies of the texts, as they outlive this
    // call.
    web.onRequest([serverUrl, ownPage](const engine::WebRequestEvent& e) {
        if (e.type == "link" && e.mainFrame && !followsInView(e.url, serverUrl, ownPage)) engine::openURL(e.url);
    });
    web.setFollowPolicy([serverUrl, ownPage](const engine::WebRequestEvent& e) {
        return followsInView(e.url, serverUrl, ownPage);
    });
}

ArticleScene::ArticleScene(const shell::Services& services) : svc_(services) {}

void ArticleScene::onCreate(const engine::Params&) {
    shell::setSceneBg(view());
    const double top = svc_.env.statusBarHeight;
    shell::addBackButton(view(), 5, top, svc_.navigator);
    webTop_ = top + style::kIconButton + 10;
}

void ArticleScene::beforeShow(const engine::Params&) { svc_.tabBar.setTabBar(false); }

void ArticleScene::afterShow(const engine::Params& params) {
    if (!params) return;
    const auto url = shell::textOf(shell::field(params->values, "url"));
    if (!url || url->empty()) return;
    const auto& d = engine::device();
    const double h = d.contentHeight - webTop_;
    web_ = engine::WebView::make(viewPtr().get(), {.x = d.contentWidth / 2, .y = webTop_ + h / 2,
                                                   .width = d.contentWidth, .height = h, .transparent = true});
    shell::indicateWebLoading(*web_, svc_.env.isAndroid);
    guardLinks(*web_, svc_.env.serverUrl);
    web_->request(*url);
}

void ArticleScene::beforeHide() {
    if (web_) web_->removeSelf();
    web_.reset();
}
