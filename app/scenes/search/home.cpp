/*
 * Builds one search category per entity kind, draws a tappable bar for each between the logo and
 * the footer, and sends the user on to a list or to the search overlay. Two callbacks in each
 * category do the sending: submit opens the list for a keyword, tap opens the overlay and hands it
 * pointers to the category and to this scene. The bars and the overlay keep pointers into
 * searchInfo_, so it has to be filled before the first bar is drawn and must not be resized
 * afterwards.
 */
#include "scenes/search/home.h"

#include <engine/platform.h>

#include "scenes/search/listMembers.h"
#include "shell/entityKinds.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"

HomeScene::HomeScene(const shell::Services& services) : svc_(services) {}

void HomeScene::buildCategories() {
    // Sized before the loop because each kind is stored at its own homePosition, not in table
    // order. The positions must therefore be distinct and run from 0 to one less than the table's
    // size; the same number also picks the bar's shade.
    searchInfo_.resize(shell::kEntityKinds.size());
    for (const auto& kind : shell::kEntityKinds) {
        SearchCategory& c = searchInfo_[static_cast<std::size_t>(kind.homePosition)];
        c.title = kind.homeTitle;
        c.hint = kind.homeHint;
        c.icon = kind.homeIcon;
        c.bg = style::kHomeShades[kind.homePosition];
        c.autocomplete = kind.key;
        c.listScene = kind.listScene;
        // A list scene without a member leaves listKeys empty, and its list is then opened with
        // the keyword alone.
        if (const ListMember* member = listMember(kind.listScene)) c.listKeys = member->filterKeys;
    }
    for (size_t k = 0; k < searchInfo_.size(); ++k) {
        auto& entry = searchInfo_[k];
        // The lambda keeps the index and looks the category up when it is called.
        entry.submit = [this, k](const std::string& keyword) {
            const auto& info = searchInfo_[k];
            svc_.tabBar.setTabBar(false);
            auto params = engine::Table::make({{"t", keyword}});
            // Each filter is passed as an empty array next to the keyword: for lawyers the list
            // receives t, location = [] and cause = [].
            for (const auto& key : info.listKeys) params->set(key, nlohmann::json::array());
            svc_.navigator.forwardTo(info.listScene, params);
        };
        entry.tap = [this, k] {
            auto params = engine::Table::make();
            // SearchScene::beforeShow asks for these two entries as SearchCategory* and
            // HomeScene*, so the pointer types stored here have to match.
            params->setRef("info", &searchInfo_[k]);
            params->setRef("home", this);
            engine::scenes().showOverlay("search", {.effect = "slideUp", .time = 400, .params = params, .isModal = true});
        };
    }
}

void HomeScene::onCreate(const engine::Params&) {
    // Has to come first: the drawing below loops over searchInfo_, and the tap handlers keep the
    // addresses of its elements.
    buildCategories();
    const auto& d = engine::device();
    const double W = d.contentWidth, H = d.contentHeight, top = svc_.env.statusBarHeight;
    shell::setSceneBg(view());
    const double scrollH = H - style::kTabBarHeight - top;
    scroll_ = engine::ScrollView::make(viewPtr(), {.left = 0, .top = top, .width = W, .height = scrollH,
                                                   .isBounceEnabled = false, .listener = {}});
    // Positions inside the scroll view start at its own top, which already lies below the status
    // bar; the 10 units are added only when there is no status bar.
    double logoTop = top > 0 ? 0 : 10;
    // Centres logo and bars when there is room to spare: with scrollH 537 the logo starts at (537
    // - 437) / 2 = 50, the first bar at 197, and the footer at 487 + 20 = 507.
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
    // The icon is a control of its own: it opens the list at once.
    const SearchCategory* opener = &info;
    icon->onTap([opener] { opener->submit(""); });
    auto title = engine::Text::make(bar, {.text = info.title, .font = engine::Font::boldFont(style::kTitleText),
                                          .color = style::kWhite});
    auto hint = engine::Text::make(bar, {.text = info.hint, .font = engine::Font::regular(style::kSmallText),
                                         .color = style::kHomeHint});
    // Title and hint are centred as one block: heights of 20 and 16 in a bar of 58 put the title
    // 11 below the bar's top and the hint at 31.
    const double block = title->height() + hint->height();
    title->setAnchor(0, 0);
    title->setPosition(90, top + (info.height - block) / 2);
    hint->setAnchor(0, 0);
    hint->setPosition(90, title->y() + title->height());
    bg->setLabel(info.title);
    // Zones by x: the icon opens the list at once, the text part the overlay,
    // the margins do nothing.
    const SearchCategory* entry = &info;
    // With W = 320, x from 30 to 70 is the icon and x between 90 and 310 the text. The strip
    // between icon and text does nothing either.
    bg->onTapAt([entry, W](double x, double) {
        if (x >= 30 && x <= 70) entry->submit("");
        else if (x > 90 && x < W - 10) entry->tap();
    });
}

void HomeScene::drawFooter(double top) {
    const double W = engine::device().contentWidth;
    footer_ = engine::Group::make(&scroll_->content());
    // The texts are made first because the band's height comes from theirs: two lines of 15 give
    // 12 + 15 + 4 + 15 + 12 = 58.
    auto line1 = engine::Text::make(footer_, {.text = "© 2015 律衡 法律大数据  版权所有", .x = W / 2,
                                              .font = engine::Font::regular(style::kSmallText), .color = style::kFooterText});
    auto line2 = engine::Text::make(footer_, {.text = "ICP备案号：京ICP备00000000号", .x = W / 2,
                                              .font = engine::Font::regular(style::kSmallText), .color = style::kFooterText});
    const double pad = 12, h = pad + line1->height() + 4 + line2->height() + pad;
    auto band = engine::Rect::make(footer_, {.x = W / 2, .y = h / 2, .width = W, .height = h,
                                             .fill = style::kFooterBand});
    // The band is created after the texts and would cover them if it were not sent to the back.
    band->toBack();
    line1->setY(pad + line1->height() / 2);
    line2->setY(pad + line1->height() + 4 + line2->height() / 2);
    footer_->setY(top);
}

void HomeScene::placeFooter() {
    // The band never sits above the tab bar's top line (measured from the
    // top of the scroll content), and never moves further once below it.
    const double line = engine::device().contentHeight - style::kTabBarHeight;
    if (footer_->y() < line) footer_->setY(line);
}

void HomeScene::beforeShow(const engine::Params&) {
    svc_.tabBar.setTabBar(true, 1);
    // Needs the footer_ that onCreate made. Running it on every show is harmless, since a footer
    // already at or below the line stays put.
    placeFooter();
}

void HomeScene::afterShow(const engine::Params& params) { shell::Navigator::releaseHold(params); }

// Brings back the tab bar that the overlay's beforeShow has hidden; the overlay calls this from
// its afterHide.
void HomeScene::callBackBySearch() { svc_.tabBar.setTabBar(true, 1); }
