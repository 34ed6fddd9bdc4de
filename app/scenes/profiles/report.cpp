#include "scenes/profiles/report.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "shell/alerts.h"
#include "shell/answer.h"
#include "shell/apiClient.h"
#include "shell/entityKinds.h"
#include "shell/environment.h"
#include "shell/helpers.h"
#include "shell/navigator.h"
#include "shell/screenKit.h"
#include "shell/service.h"
#include "shell/style.h"
#include "shell/tabBar.h"

using nlohmann::json;

namespace profiles {

namespace {

std::string sizeText(int points) { return "SIZE: " + std::to_string(points) + "pt"; }

// Both texts replaced in one pass, so that a text just written is never
// taken for the other (a title size of 15 is not then made the content's).
std::string replaceBoth(const std::string& text, const std::string& a, const std::string& toA, const std::string& b,
                        const std::string& toB) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    std::size_t at = 0;
    // The next hit of each, found again only once it is used up.
    std::size_t ha = text.find(a), hb = text.find(b);
    while (ha != std::string::npos || hb != std::string::npos) {
        const bool first = hb == std::string::npos || (ha != std::string::npos && ha <= hb);
        const std::size_t hit = first ? ha : hb;
        out.append(text, at, hit - at);
        out += first ? toA : toB;
        at = hit + (first ? a.size() : b.size());
        if (first) ha = text.find(a, at);
        else hb = text.find(b, at);
        // A hit of the other inside the text just replaced is not one.
        if (ha != std::string::npos && ha < at) ha = text.find(a, at);
        if (hb != std::string::npos && hb < at) hb = text.find(b, at);
    }
    out.append(text, at, std::string::npos);
    return out;
}

// The judgment's fragment is written for these sizes.
constexpr int kFragmentTitleSize = shell::kTitleSizeStart;
constexpr int kFragmentContentSize = shell::kContentSizeStart;

// The fragments fix their line heights in points (25pt lines for 15pt text),
// which the size buttons do not touch: from about 27pt text up the lines
// would overlap. One rule in the head makes every line height the fragment
// declares a factor of its element's own font size instead (1.7, the
// fragments' own 25/15 and 30/18 rounded), inherited as a factor, so the
// lines grow with the text. The fragment itself stays as given.
constexpr const char* kLineHeightRule = "<style>[style*='line-height' i]{line-height:1.7 !important}</style>";

constexpr const char* kPagePrefix = "R";

}  // namespace

std::string reportPage(const std::string& content, const shell::ReadingStyle& style) {
    std::string page = "<!DOCTYPE html><html><head>";
    page += "<meta charset='UTF-8'>";
    page += "<meta name='viewport' content='width=device-width,initial-scale=1.0'>";
    page += kLineHeightRule;
    page += "</head><body style='color:";
    page += style.colour;
    page += ";'>";
    page += content;
    page += "</body></html>";
    return replaceBoth(page, sizeText(kFragmentTitleSize), sizeText(style.titleSize), sizeText(kFragmentContentSize),
                       sizeText(style.contentSize));
}

std::string setPattern(const std::string& page, const shell::ReadingStyle& from, const shell::ReadingStyle& to) {
    std::string out = from.colour != to.colour ? shell::recolour(page, to.colour) : page;
    if (from.titleSize != to.titleSize) out = shell::replaceAll(out, sizeText(from.titleSize), sizeText(to.titleSize));
    if (from.contentSize != to.contentSize)
        out = shell::replaceAll(out, sizeText(from.contentSize), sizeText(to.contentSize));
    return out;
}

std::optional<ReportLink> reportLinkTarget(const std::string& url, const std::string& serverUrl) {
    // Only the web site itself: an address that merely mentions it is another site's.
    if (serverUrl.empty() || url.rfind(serverUrl, 0) != 0) return std::nullopt;
    std::string rest = url.substr(serverUrl.size());
    rest = rest.substr(0, rest.find('#'));
    const std::size_t q = rest.find('?');
    if (q == std::string::npos || q + 1 >= rest.size()) return std::nullopt;
    std::string path = rest.substr(0, q);
    if (!serverUrl.empty() && serverUrl.back() == '/') path = "/" + path;
    static constexpr const char* kLinked[] = {"corporate", "lawyer", "lawfirm", "judge"};
    for (const char* kind : kLinked) {
        if (path != std::string("/") + kind) continue;
        json params = shell::parseQueryString(rest);
        if (!params.is_object()) params = json::object();
        // The web site's judge links carry the court's name under `lawfirm`.
        if (path == "/judge") params["court"] = params.contains("lawfirm") ? params["lawfirm"] : json();
        if (params["court"].is_null()) params.erase("court");
        return ReportLink{kind, std::move(params)};
    }
    return std::nullopt;
}

ReportScene::ReportScene(const shell::Services& services) : svc_(services) {}

void ReportScene::onCreate(const engine::Params&) {
    const double W = engine::device().contentWidth, top = svc_.env.statusBarHeight;
    shell::setSceneBg(view());
    shell::addBackButton(view(), 5, top, svc_.navigator);

    bannerTop_ = top + style::kIconButton + 5;
    bannerHeight_ = 3 * engine::measureText("一", engine::Font::regular(style::kTitleText)).height + 10;
    engine::Rect::make(viewPtr(), {.x = W / 2, .y = bannerTop_ + bannerHeight_ / 2, .width = W, .height = bannerHeight_,
                                   .fill = style::kReportBanner});
    title_ = engine::Text::make(viewPtr(), {.text = {}, .x = W / 2, .y = bannerTop_ + bannerHeight_ / 2,
                                            .font = engine::Font::regular(style::kTitleText), .width = W - 10,
                                            .align = engine::Align::Center, .color = style::kWhite});
    panel_ = std::make_unique<shell::ReaderPanel>(
        view(), shell::ReaderPanelOptions{.left = 0, .top = bannerTop_, .width = W, .height = bannerHeight_,
                                          .fill = style::kReportPanel,
                                          .onButton = [this](shell::ReaderButton b) { pressReaderButton(b); }});
    panel_->addToggleButton(view(), top);
}

void ReportScene::beforeShow(const engine::Params& params) {
    svc_.tabBar.setTabBar(false);
    title_->setFontSize(style::kTitleText);
    title_->setText("");
    // Asked for as the screen starts to slide in: the answer and the page's
    // load run while it slides, and the page may come in with it.
    requestReport(params);
}

void ReportScene::afterShow(const engine::Params&) {}

void ReportScene::requestReport(const engine::Params& params) {
    const json* id = params ? params->get("id") : nullptr;
    if (!id || id->is_null()) return;
    const std::string identifier = shell::valueText(*id);
    const int showing = showing_;
    std::weak_ptr<char> alive = alive_;
    auto current = [this, alive, showing] { return !alive.expired() && showing == showing_; };
    svc_.api.callApi(
        service::data::report(identifier), "GET", json{{"view", "html"}},
        [this, current, identifier](const json& result) {
            if (!current()) return;  // the user has left this judgment
            if (!shell::isSuccess(result)) {
                svc_.alerts.showMessage(shell::field(result, "lastError"), "取得判决书信息失败",
                                        std::string("取得判决书信息"));
                return;
            }
            identifier_ = identifier;
            // The page is made in the frame after the answer's: that frame
            // already draws the slide, and making the page's view and loading
            // it there too would take it over a frame's time.
            if (auto page = showReport(result))
                engine::nextFrame([this, current, page = std::move(*page)] {
                    if (current()) showPage(page);
                });
        },
        [this, current](const json& result, std::optional<int> status) {
            if (current()) svc_.api.showCallFailure(result, status);
        });
}

std::optional<std::string> ReportScene::showReport(const json& result) {
    const json& base = shell::field(shell::field(result, "response"), "reportBase");
    if (!base.is_object()) return std::nullopt;
    if (const json& title = shell::field(base, "title"); !title.is_null()) {
        title_->setText(shell::valueText(title));
        shell::resizeTextFitHeight(bannerHeight_, *title_);
    }
    const json& content = shell::field(base, "content");
    if (!content.is_string()) return std::nullopt;
    return content.get<std::string>();
}

void ReportScene::showPage(const std::string& content) {
    pageFile_ = shell::pageFileName(kPagePrefix, *identifier_);
    if (pageFile_.empty()) {
        svc_.env.errorLog("report: no page file can be named after the identifier");
        return;
    }
    if (!style_) style_ = shell::ReadingStyle{};
    if (!engine::files::writeScratch(pagePath(), reportPage(content, *style_))) {
        svc_.env.errorLog("report: the page file could not be written");
        pageFile_.clear();
        return;
    }
    const auto& d = engine::device();
    const double top = bannerBottom(), h = d.contentHeight - top;
    dropPage();
    // Behind the page: the background that suits its text colour.
    const engine::Color background = background_ = shell::backgroundFor(style_->colour);
    contentBg_ = engine::Rect::make(viewPtr(), {.x = d.contentWidth / 2, .y = top + h / 2, .width = d.contentWidth,
                                                .height = h, .fill = background});
    web_ = engine::WebView::make(viewPtr().get(), {.x = d.contentWidth / 2, .y = top + h / 2, .width = d.contentWidth,
                                                   .height = h, .transparent = true, .untrustedPage = true});
    web_->setBackground(background);
    web_->setFollowPolicy([this](const engine::WebRequestEvent& e) { return followRequest(e); });
    shell::indicateWebLoading(*web_, svc_.env.isAndroid);
    web_->requestFile(pagePath());
}

// A link to a profile opens the profile instead of loading in the view; the
// view's own history entry stays unheld, so coming back loads the judgment again.
bool ReportScene::followRequest(const engine::WebRequestEvent& e) {
    if (!e.mainFrame || (e.type != "link" && e.type != "other")) return true;
    auto target = reportLinkTarget(e.url, svc_.env.serverUrl);
    if (!target) return true;
    // The move waits for the next frame: the view is inside its own request.
    std::weak_ptr<char> alive = alive_;
    engine::timer(0, [this, alive, target = std::move(*target)]() mutable {
        if (alive.expired()) return;
        svc_.navigator.openProfileLink(target.kind, engine::Table::make(std::move(target.params)));
    });
    return false;
}

std::string ReportScene::pagePath() const { return pageFile_.empty() ? std::string() : engine::files::tempPath(pageFile_); }

void ReportScene::pressReaderButton(shell::ReaderButton button) {
    if (!identifier_ || !web_ || !style_) return;  // no judgment's page on display
    const auto step = shell::afterButton(*style_, button);
    if (!step) return;
    if (step->background) {
        background_ = *step->background;
        if (contentBg_) contentBg_->setFill(background_);
        web_->setBackground(background_);
    }
    if (step->style != *style_) setPattern(pageFile_, step->style);
}

void ReportScene::setPattern(const std::string& fileName, const shell::ReadingStyle& to) {
    if (fileName.empty() || !style_) return;
    const std::string path = engine::files::tempPath(fileName);
    const shell::ReadingStyle from = *style_;
    if (!shell::rewritePageFile(path, [&](const std::string& page) { return profiles::setPattern(page, from, to); }))
        return;
    style_ = to;
    if (web_ && fileName == pageFile_) web_->requestFile(path);
}

void ReportScene::dropPage() {
    if (web_) web_->removeSelf();
    web_.reset();
    if (contentBg_) contentBg_->removeSelf();
    contentBg_.reset();
}

void ReportScene::beforeHide() {
    if (web_) web_->removeSelf();
    web_.reset();
}

void ReportScene::afterHide() {
    ++showing_;
    panel_->hide();
    dropPage();
    identifier_.reset();
}

}  // namespace profiles
