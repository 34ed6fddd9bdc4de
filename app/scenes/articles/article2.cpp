/*
 * Fetches a post by its id and shows it as a local page file under a title block, with a panel for
 * changing text size and colours. The answer goes through showPost, which writes the file with
 * postPage and lets loadPage open it in a web view. Reader buttons recolour the rectangle behind
 * that transparent view or edit the file through rewrite and load it again. The style, the page
 * file and the post's id are the state these steps share, and buttons count only once a post has
 * set them.
 */
#include "scenes/articles/article2.h"

#include <engine/platform.h>

#include "scenes/articles/article.h"
#include "shell/alerts.h"
#include "shell/answer.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/screenKit.h"
#include "shell/service.h"
#include "shell/style.h"
#include "shell/tabBar.h"

using nlohmann::json;

namespace {

constexpr double kTitleText = 18, kTypeText = 16, kTypeBox = 40;

}  // namespace

// The size and colour are written into the body's style in a form that rewrite later finds again
// as text. A change to the wording around them, such as the space in \"size: \", has to be made
// there too.
std::string postPage(const shell::ReadingStyle& style, const std::string& postContent) {
    std::string page = "<!DOCTYPE html><html><head><meta charset='UTF-8'>"
                       "<meta name='viewport' content='width=device-width,initial-scale=1.0'>"
                       "</head><body style='font-size: ";
    page += std::to_string(style.contentSize);
    page += "pt;color:";
    page += style.colour;
    page += ";'>";
    page += postContent;
    page += "</body></html>";
    return page;
}

Article2Scene::Article2Scene(const shell::Services& services) : svc_(services) {}

Article2Scene::~Article2Scene() = default;

void Article2Scene::onCreate(const engine::Params&) {
    const auto& d = engine::device();
    const double W = d.contentWidth;
    shell::setSceneBg(view());
    const double top = svc_.env.statusBarHeight;
    shell::addBackButton(view(), 5, top, svc_.navigator);

    // The title block: three title lines plus 10 units, white.
    const double rowBottom = top + style::kIconButton;
    // The height of one line at the title's font decides the block: a line of 20 units gives 3 *
    // 20 + 10 = 70.
    const double line = engine::measureText("文", engine::Font::regular(kTitleText)).height;
    const double blockTop = rowBottom + 5, blockH = 3 * line + 10;
    engine::Rect::make(viewPtr(), {.x = W / 2, .y = blockTop + blockH / 2, .width = W, .height = blockH,
                                   .fill = style::kWhite});
    engine::Rect::make(viewPtr(), {.x = 5 + kTypeBox / 2, .y = blockTop + blockH / 2, .width = kTypeBox,
                                   .height = kTypeBox, .fill = style::kWhite, .stroke = {1, style::kBlack, {}}});
    // The label is just two characters wide, so that a longer type breaks into lines inside the
    // 40-unit box.
    const double twoChars = engine::measureText("文字", engine::Font::regular(kTypeText)).width;
    type_ = engine::Text::make(viewPtr(), {.text = "", .x = 5 + kTypeBox / 2, .y = blockTop + blockH / 2,
                                           .font = engine::Font::regular(kTypeText), .width = twoChars,
                                           .align = engine::Align::Center});
    // The title starts at 5 + 40 + 10 = 55; on a 320-unit screen its width is 320 - 5 - 55 = 260,
    // leaving 5 units free on the right.
    const double titleLeft = 5 + kTypeBox + 10;
    title_ = engine::Text::make(viewPtr(), {.text = "", .font = engine::Font::regular(kTitleText),
                                            .width = W - 5 - titleLeft});
    // Anchored at the left edge and the vertical middle, the title keeps its place in the block
    // whether it takes one line or three.
    title_->setAnchor(0, 0.5);
    title_->setPosition(titleLeft, blockTop + blockH / 2);
    contentTop_ = blockTop + blockH;

    std::weak_ptr<char> alive = alive_;
    panel_ = std::make_unique<shell::ReaderPanel>(
        view(), shell::ReaderPanelOptions{.left = 0, .top = rowBottom + 10, .width = W, .height = 60,
                                          .onButton = [this, alive](shell::ReaderButton b) {
                                              if (!alive.expired()) pressReaderButton(b);
                                          }});
    panel_->addToggleButton(view(), top);
}

void Article2Scene::beforeShow(const engine::Params&) {
    svc_.tabBar.setTabBar(false);
    // Empties both texts before the screen appears, as they would otherwise show the previous post
    // until the new answer arrives.
    title_->setText("");
    type_->setText("");
}

void Article2Scene::afterShow(const engine::Params& params) {
    // Counts before the early returns, so even a visit without an id makes older requests out of
    // date. An answer asked for in visit 3 is dropped once visit 4 has begun.
    ++visit_;
    if (!params) return;
    const auto id = shell::textOf(shell::field(params->values, "id"));
    if (!id || id->empty()) return;
    // The weak copy is tested before any member is touched, since the answer may come after the
    // scene is gone.
    std::weak_ptr<char> alive = alive_;
    svc_.api.callApi(service::data::blogPost(*id), "GET", nullptr, [this, alive, visit = visit_](const json& result) {
        if (!alive.expired() && visit == visit_) showPost(result);
    });
}

void Article2Scene::showPost(const json& result) {
    if (!shell::isSuccess(result)) {
        svc_.alerts.showMessage(shell::field(result, "lastError"), "取得文章失败", std::string("取得文章"));
        return;
    }
    const json& post = shell::field(result, "response");
    if (!post.is_object()) return;
    // Together with the background and the style, this id is what lets pressReaderButton act.
    postId_ = shell::textOf(shell::field(post, "id"));
    if (auto t = shell::textOf(shell::field(post, "postTitle"))) title_->setText(*t);
    if (auto t = shell::textOf(shell::field(post, "postType"))) type_->setText(*t);
    const auto content = shell::textOf(shell::field(post, "postContent"));
    if (!content) return;  // only the title and the type
    // The file's name keeps only the id's safe characters; an id of none
    // writes no file.
    const std::string name = postId_ ? shell::pageFileName("P", *postId_) : std::string();
    if (name.empty()) return;
    // Made for the first post only and not cleared in afterHide, so later posts in this scene open
    // with the size and colour chosen last.
    if (!style_) style_ = shell::ReadingStyle{};
    pageFile_ = engine::files::tempPath(name);
    if (!engine::files::writeScratch(pageFile_, postPage(*style_, *content))) {
        svc_.alerts.showMessage(json(), "取得文章失败", std::string("取得文章"));
        return;
    }
    const auto& d = engine::device();
    const double h = d.contentHeight - contentTop_;
    if (background_) background_->removeSelf();
    // White text opens on the dark background, never on white.
    backgroundColour_ = shell::backgroundFor(style_->colour);
    // The web view made by loadPage is transparent and lies over this rectangle, which therefore
    // gives the page its background. A new background colour needs no reload.
    background_ = engine::Rect::make(viewPtr(), {.x = d.contentWidth / 2, .y = contentTop_ + h / 2,
                                                 .width = d.contentWidth, .height = h, .fill = backgroundColour_});
    panel_->group()->toFront();
    loadPage();
}

// Used for the first load and after each rewrite. The old view is replaced by a new one, which is
// added on top of the panel, so the panel has to be brought to the front again.
void Article2Scene::loadPage() {
    const auto& d = engine::device();
    const double h = d.contentHeight - contentTop_;
    if (web_) web_->removeSelf();
    web_ = engine::WebView::make(viewPtr().get(), {.x = d.contentWidth / 2, .y = contentTop_ + h / 2,
                                                   .width = d.contentWidth, .height = h, .transparent = true,
                                                   .untrustedPage = true});
    shell::indicateWebLoading(*web_, svc_.env.isAndroid);
    // Set before the file is requested, and given its path, because the page file is not under the
    // service's address and would otherwise not be followed.
    guardLinks(*web_, svc_.env.serverUrl, pageFile_);
    panel_->group()->toFront();
    web_->requestFile(pageFile_);
}

void Article2Scene::pressReaderButton(shell::ReaderButton button) {
    if (!postId_ || !background_ || !style_) return;  // only while a post is shown
    // Sizes stay within their bounds: a step past them changes nothing.
    const auto step = shell::afterButton(*style_, button);
    if (!step) return;
    // Applied before the style is compared, because a button may change the background and leave
    // the text style as it is.
    if (step->background) {
        backgroundColour_ = *step->background;
        background_->setFill(backgroundColour_);
    }
    if (step->style == *style_) return;  // styles 1 and 2 on black text: the background alone
    rewrite(*style_, step->style);
}

// Edits the page file in place, since showPost keeps no copy of the content to build the page from
// again. Only what differs is replaced: going from 12 to 14 turns \"size: 12pt\" into \"size:
// 14pt\".
void Article2Scene::rewrite(const shell::ReadingStyle& before, const shell::ReadingStyle& after) {
    const bool written = shell::rewritePageFile(pageFile_, [&](const std::string& text) {
        std::string out = text;
        if (after.colour != before.colour) out = shell::recolour(out, after.colour);
        if (after.contentSize != before.contentSize)
            out = shell::replaceAll(out, "size: " + std::to_string(before.contentSize) + "pt",
                                    "size: " + std::to_string(after.contentSize) + "pt");
        return out;
    });
    if (!written) return;  // the page file cannot be opened: nothing changes
    // Stored only after a successful write, so style_ keeps matching the file and the next edit
    // finds the size it looks for. `before` refers to style_ itself and must not be read after
    // this line.
    style_ = after;
    loadPage();
}

void Article2Scene::beforeHide() {
    if (web_) web_->removeSelf();
    web_.reset();
}

// Clears what belongs to the post, while beforeHide has already removed the web view. Without id
// and background, reader buttons do nothing until the next post is shown.
void Article2Scene::afterHide() {
    panel_->hide();
    if (background_) background_->removeSelf();
    background_.reset();
    postId_.reset();
}
