// `article`: a web page given by its address (`url`) over the whole screen,
// with the tab bar hidden and a back button: the service's article pages
// from the article list and the member terms from registration. Links to
// the service's pages open in the same view; a link to another site goes
// to the system browser, where the user sees its address.
#pragma once
#include <engine/native.h>
#include <engine/scenes.h>

#include <string>

#include "shell/services.h"

// Whether a reading view follows an address inside itself: the service's
// pages, and `ownPage` (the page file the view shows, when it shows one).
bool followsInView(const std::string& url, const std::string& serverUrl, const std::string& ownPage = {});
// Makes `web` follow only those; a link the user taps to anything else goes
// to the system browser (openURL), where the user sees the address.
void guardLinks(engine::WebView& web, const std::string& serverUrl, const std::string& ownPage = {});

class ArticleScene : public engine::Scene {
public:
    explicit ArticleScene(const shell::Services& services);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;

    const std::shared_ptr<engine::WebView>& web() const { return web_; }

private:
    shell::Services svc_;
    double webTop_ = 0;
    std::shared_ptr<engine::WebView> web_;
};
