#include "scenes/articles/article.h"

#include <engine/platform.h>

#include "shell/answer.h"
#include "shell/environment.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"

bool followsInView(const std::string& url, const std::string& serverUrl) {
    return (!serverUrl.empty() && url.rfind(serverUrl, 0) == 0) || url.rfind("file:", 0) == 0 || url == "about:blank";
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
    web_->onRequest([serverUrl = svc_.env.serverUrl](const engine::WebRequestEvent& e) {
        // The view does not follow other sites; a link the user tapped opens
        // in the system browser instead.
        if (e.type == "link" && !followsInView(e.url, serverUrl)) engine::openURL(e.url);
    });
    web_->request(*url);
}

void ArticleScene::beforeHide() {
    if (web_) web_->removeSelf();
    web_.reset();
}
