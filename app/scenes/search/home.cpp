#include "scenes/search/home.h"

#include <engine/platform.h>

#include "App.h"

namespace {

constexpr double tabBarHeight = 38.4;

// Category colours: dark navy for the first bar down to a lighter navy.
const engine::Color shades[] = {
    engine::Color::rgb(22, 38, 72), engine::Color::rgb(31, 52, 94), engine::Color::rgb(41, 66, 114),
    engine::Color::rgb(54, 82, 134), engine::Color::rgb(69, 99, 153)};

}  // namespace

HomeScene::HomeScene(App& app) : app_(app) {}

void HomeScene::buildCategories() {
    struct Row { const char *title, *hint, *icon, *scene, *kind; std::vector<std::string> keys; };
    const Row rows[] = {
        {"找律所", "律所实力有多强？", "assets/type_lawfirm.png", "listFirm", "lawfirm", {"location", "cause"}},
        {"找律师", "查查TA靠不靠谱", "assets/type_lawyer.png", "listLawyer", "lawyer", {"location", "cause"}},
        {"找法院", "看看法院如何裁判", "assets/type_court.png", "listCourt", "court", {"location", "cause", "courtLevel"}},
        {"找法官", "法官如何判案？", "assets/type_judge.png", "listJudge", "judge", {"location", "cause", "courtLevel"}},
        {"找公司", "公司有什么诉讼历史？", "assets/type_corporate.png", "listCorporate", "corporate", {"location", "business"}},
    };
    int i = 0;
    for (const auto& r : rows) {
        SearchCategory c;
        c.title = r.title;
        c.hint = r.hint;
        c.icon = r.icon;
        c.bg = shades[i++];
        c.autocomplete = r.kind;
        c.listScene = r.scene;
        c.listKeys = r.keys;
        searchInfo_.push_back(std::move(c));
    }
    for (size_t k = 0; k < searchInfo_.size(); ++k) {
        auto& entry = searchInfo_[k];
        entry.submit = [this, k](const std::string& keyword) {
            const auto& info = searchInfo_[k];
            app_.setTabBar(false);
            auto params = engine::Table::make({{"t", keyword}});
            for (const auto& key : info.listKeys) params->set(key, nlohmann::json::array());
            app_.forwardTo(info.listScene, params);
        };
        entry.tap = [this, k] {
            auto params = engine::Table::make();
            params->setRef("info", &searchInfo_[k]);
            params->setRef("home", this);
            engine::scenes().showOverlay("search", {.effect = "slideUp", .time = 400, .params = params, .isModal = true});
        };
    }
}

void HomeScene::onCreate(const engine::Params&) {
    buildCategories();
    const auto& d = engine::device();
    const double W = d.contentWidth, H = d.contentHeight, top = app_.statusBarHeight;
    app_.setSceneBg(view());
    const double scrollH = H - tabBarHeight - top;
    scroll_ = engine::ScrollView::make(viewPtr(), {.left = 0, .top = top, .width = W, .height = scrollH,
                                                   .isBounceEnabled = false});
    double logoTop = top > 0 ? 0 : 10;
    if (scrollH > blockHeight) logoTop = (scrollH - blockHeight) / 2;
    auto& content = scroll_->content();
    auto logo = engine::Image::make(&content, {.file = "assets/logo.png", .width = 81, .height = 132});
    logo->setAnchor(0.5, 0);
    logo->setPosition(W / 2, logoTop);
    double barTop = logoTop + 132 + 15;
    for (const auto& info : searchInfo_) {
        drawBar(info, barTop);
        barTop += info.height;
    }
    drawFooter(barTop + 20);
}

void HomeScene::drawBar(const SearchCategory& info, double top) {
    const double W = engine::device().contentWidth;
    auto& content = scroll_->content();
    auto bar = engine::Group::make(&content);
    auto bg = engine::Rect::make(bar, {.x = W / 2, .y = top + info.height / 2, .width = W - 20, .height = info.height,
                                       .fill = info.bg});
    auto icon = engine::Image::make(bar, {.file = info.icon, .width = 40, .height = 40});
    icon->setAnchor(0, 0.5);
    icon->setPosition(30, top + info.height / 2);
    icon->setLabel(info.title + "列表");
    auto title = engine::Text::make(bar, {.text = info.title, .font = engine::Font::boldFont(18),
                                          .color = engine::Color::gray(1)});
    auto hint = engine::Text::make(bar, {.text = info.hint, .font = engine::Font::regular(12),
                                         .color = engine::Color::rgb(196, 210, 232)});
    const double block = title->height() + hint->height();
    title->setAnchor(0, 0);
    title->setPosition(90, top + (info.height - block) / 2);
    hint->setAnchor(0, 0);
    hint->setPosition(90, title->y() + title->height());
    bg->setLabel(info.title);
    // Zones by x: the icon opens the list at once, the text part the overlay,
    // the margins do nothing.
    const SearchCategory* entry = &info;
    bg->onTapAt([entry, W](double x, double) {
        if (x >= 30 && x <= 70) entry->submit("");
        else if (x > 90 && x < W - 10) entry->tap();
    });
}

void HomeScene::drawFooter(double top) {
    const double W = engine::device().contentWidth;
    footer_ = engine::Group::make(&scroll_->content());
    const engine::Color light = engine::Color::rgb(170, 182, 204);
    auto line1 = engine::Text::make(footer_, {.text = "© 2015 律衡 法律大数据  版权所有", .x = W / 2,
                                              .font = engine::Font::regular(12), .color = light});
    auto line2 = engine::Text::make(footer_, {.text = "ICP备案号：京ICP备00000000号", .x = W / 2,
                                              .font = engine::Font::regular(12), .color = light});
    const double pad = 12, h = pad + line1->height() + 4 + line2->height() + pad;
    auto band = engine::Rect::make(footer_, {.x = W / 2, .y = h / 2, .width = W, .height = h,
                                             .fill = engine::Color::rgb(16, 27, 51)});
    band->toBack();
    line1->setY(pad + line1->height() / 2);
    line2->setY(pad + line1->height() + 4 + line2->height() / 2);
    footer_->setY(top);
}

void HomeScene::placeFooter() {
    // The band never sits above the tab bar's top line (measured from the
    // top of the scroll content), and never moves further once below it.
    const double line = engine::device().contentHeight - tabBarHeight;
    if (footer_->y() < line) footer_->setY(line);
}

void HomeScene::beforeShow(const engine::Params&) {
    app_.setTabBar(true, 1);
    placeFooter();
}

void HomeScene::afterShow(const engine::Params& params) {
    if (params && params->flag("hold")) params->set("hold", false);
}

void HomeScene::callBackBySearch() { app_.setTabBar(true, 1); }
