#include "scenes/articles/listRecommend.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "scenes/articles/articleRow.h"
#include "shell/alerts.h"
#include "shell/answer.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/inputs.h"
#include "shell/navigator.h"
#include "shell/panelSlide.h"
#include "shell/readerPanel.h"
#include "shell/screenKit.h"
#include "shell/service.h"
#include "shell/style.h"
#include "shell/tabBar.h"

using nlohmann::json;

namespace {

// The picture's file in the temporary folder: "A", the id's safe
// characters, ".jpg" (the same name rule as the page files).
std::string pictureFile(const std::string& id) {
    // An empty name means there is no picture file, and the empty path is passed on. Otherwise the
    // last five characters give way to ".jpg", so a name must have at least five: `size() - 5` is
    // unsigned and would wrap on a shorter one.
    std::string name = shell::pageFileName("A", id);
    if (name.empty()) return {};
    name.replace(name.size() - 5, 5, ".jpg");
    return engine::files::tempPath(name);
}

}  // namespace

ListRecommendScene::ListRecommendScene(const shell::Services& services) : svc_(services) {}

ListRecommendScene::~ListRecommendScene() = default;

void ListRecommendScene::onCreate(const engine::Params&) {
    const auto& d = engine::device();
    const double W = d.contentWidth, H = d.contentHeight;
    shell::setSceneBg(view());
    const double line = svc_.env.statusBarHeight + 20;  // the top row's centre
    auto title = engine::Text::make(viewPtr(), {.text = "推荐阅读", .font = engine::Font::regular(style::kTitleText)});
    title->setAnchor(0, 0.5);
    title->setPosition(10, line);
    // Everything below hangs on this edge. With a status bar of 20 and a title 20 high, `line` is
    // 40 and the edge 50, so the bar starts at 60 and the list at 110, which leaves the bar 50.
    const double titleBottom = line + title->height() / 2;
    auto search = engine::Image::make(viewPtr(), {.file = "assets/icon_search.png", .x = W - 20, .y = line,
                                                  .width = style::kIconButton, .height = style::kIconButton});
    search->setLabel("搜索文章");
    search->onTap([this] { togglePanel(); });

    // Only weak copies of `alive_` are handed out, so they expire when the scene is destroyed. A
    // callback that may run later tests its copy before it touches `this`.
    std::weak_ptr<char> alive = alive_;
    bar_ = std::make_unique<CategoryBar>(view(), titleBottom + 10, [this, alive](const json& id) {
        if (!alive.expired()) chooseFilter(id);
    });

    // The callback captures nothing and draws from the event alone. The pointer form of `any_cast`
    // gives null for params of another type, and such a row stays undrawn.
    rows_ = shell::RowList([](const engine::RowRenderEvent& e) {
        const auto* row = std::any_cast<ArticleRow>(e.params);
        if (!row) return;
        drawArticleRow(*row, *e.row, e.width, e.height, shell::getSceneStamp(), pictureFile(row->id));
    });
    const double listTop = titleBottom + 60;
    table_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = listTop, .width = W, .height = H - style::kTabBarHeight - listTop,
        .onRowTouch = [this](const engine::RowTouchEvent& e) {
            // The other touch phases pass through here too; acting on them would open the article
            // before the finger lifts.
            if (e.phase != engine::RowTouchEvent::Phase::Release) return;
            if (const auto* row = std::any_cast<ArticleRow>(e.params)) openArticle(row->id);
        },
        .listener = [this, alive](const engine::ScrollEvent& e) {
            // The limit may be reported again while a page is still loading. That is harmless
            // because listRecommends asks for nothing without a new ticket.
            if (!alive.expired() && e.phase == engine::ScrollEvent::Phase::LimitReached && e.direction == "up")
                listRecommends();
        },
        .source = rows_.source()});
    table_->setName("listRecommendRows");

    panel_ = std::make_unique<ArticleSearch>(
        view(), svc_.env.statusBarHeight + 5,
        ArticleSearch::Handlers{.toggle = [this] { togglePanel(); },
                                .keyword = [this] { searchKeyword(); },
                                .tag = [this](const json& id) { chooseTag(id); }});
}

// The hold is only looked at here, since afterShow must still find it. On a held return the rows,
// the filter, the scroll position and `visit_` all stay.
void ListRecommendScene::beforeShow(const engine::Params& params) {
    svc_.tabBar.setTabBar(true, 2);
    shell::setSceneStamp();
    if (!shell::Navigator::isHeld(params)) clear();
}

void ListRecommendScene::clear() {
    // Makes the category and tag answers still on their way stale: one asked for in visit 3 no
    // longer matches once this is 4.
    ++visit_;
    bar_->clear();
    panel_->clearChips();
    panel_->emptyKeyword();
    query_.restart(svc_.env.pageSize);
    rows_.restart(*table_);
    table_->scrollToY(0);
}

void ListRecommendScene::afterShow(const engine::Params& params) {
    // Uses up the hold that beforeShow saw, so the next show without a new one loads afresh.
    if (shell::Navigator::releaseHold(params)) return;
    buildCategories();
    // The opener may name a category to start with; without params the filter is a null value.
    query_.restart(svc_.env.pageSize, params ? shell::field(params->values, "categoryId") : json());
    listRecommends();
    buildTags();
}

void ListRecommendScene::beforeHide() {
    // Noted before the screen goes, for putBack in afterHide. `sliding_` covers a slide that has
    // begun while x is still 0.
    leftWithPanel_ = sliding_ || view().x() != 0;
    // The field goes with the screen; its text stays in the descriptor.
    svc_.inputs.removeInput({panel_->field()});
}

void ListRecommendScene::afterHide() {
    // Back in place at once: the panel is closed whenever the screen shows again.
    svc_.panelSlide.putBack(viewPtr(), sliding_, leftWithPanel_);
    sliding_ = false;
    leftWithPanel_ = false;
    // Left for good (another tab, not an article it returns from as it was):
    // the rows, whose pictures the list holds while they are drawn, go now
    // rather than when the screen next shows and starts afresh; so does a
    // page still on its way.
    if (!svc_.navigator.heldInHistory(name())) {
        query_.pager().restart();
        rows_.restart(*table_);
    }
}

void ListRecommendScene::buildCategories() {
    fetchList(service::data::blogValidCategs, "取得文章分类失败", "取得文章分类", [this](const json& list) {
        bar_->build(shell::namedEntries(list, shell::kArticleCategories));
        panel_->group()->toFront();
    });
}

void ListRecommendScene::buildTags() {
    fetchList(service::data::blogTopTags, "取得文章标签失败", "取得文章标签",
              [this](const json& list) { panel_->buildChips(shell::namedEntries(list, shell::kArticleTags)); });
}

void ListRecommendScene::fetchList(const std::string& path, const std::string& failure, const std::string& title,
                                   std::function<void(const json&)> build) {
    std::weak_ptr<char> alive = alive_;
    svc_.api.callApi(path, "GET", nullptr, [this, alive, visit = visit_, failure, title,
                                            build = std::move(build)](const json& result) {
        // An answer for an earlier visit is dropped: the bar and the chips are built anew.
        if (alive.expired() || visit != visit_) return;
        const json* list = shell::successList(result);
        if (!list) {
            svc_.alerts.showMessage(shell::field(result, "lastError"), failure, title);
            return;
        }
        build(*list);
    });
}

// Keeps the filter in `query_`, so callers set that first. The pager restarts before the request
// because listRecommends takes its page number from it.
void ListRecommendScene::listRecommendsNew() {
    query_.pager().restart();
    rows_.restart(*table_);
    table_->scrollToY(0);
    listRecommends();
}

void ListRecommendScene::listRecommends() {
    // At the end of the list, or while that page is on its way, nothing is asked.
    const auto ticket = query_.pager().request();
    if (!ticket) return;
    std::weak_ptr<char> alive = alive_;
    svc_.api.callApi(
        query_.endpoint(), "GET", query_.query(ticket->page),
        [this, alive, t = *ticket](const json& result) {
            // The order matters: `query_` belongs to the scene and may be used only after `alive`
            // has been tested.
            if (alive.expired() || !query_.pager().accept(t)) return;
            pageArrived(result);
        },
        [this, alive, t = *ticket](const json& result, std::optional<int> status) {
            // The page stays to be asked for again; only a lost connection is reported.
            if (alive.expired() || !query_.pager().accept(t)) return;
            if (!status) svc_.api.showCallFailure(result, status);
        });
}

void ListRecommendScene::pageArrived(const json& result) {
    const json* list = shell::successList(result);
    if (!list) {
        svc_.alerts.showMessage(shell::field(result, "lastError"), "取得文章列表失败", std::string("取得文章列表"));
        return;
    }
    const json& posts = *list;
    query_.pager().arrived(posts.size());
    const double W = engine::device().contentWidth;
    // A page holds `count` posts; more than that is not a page of this list.
    const std::size_t kept = std::min(posts.size(), static_cast<std::size_t>(std::max(query_.pager().pageSize(), 0)));
    const int before = rows_.size();
    for (std::size_t i = 0; i < kept; ++i) {
        if (!posts[i].is_object()) continue;
        ArticleRow row = articleRowOf(posts[i], svc_.env.serverUrl, W);
        const double height = articleRowHeight(row.lineHeight, row.titleHeight);
        rows_.add(std::move(row), height);
    }
    if (rows_.size() != before) table_->rowsAppended();
}

// Answers a tap on the bar, so the bar needs no select here; the panel's chips and keyword are
// reset to match.
void ListRecommendScene::chooseFilter(const json& id) {
    query_.chooseFilter(id);
    panel_->greyChips();
    panel_->emptyKeyword();
    listRecommendsNew();
}

void ListRecommendScene::chooseTag(const json& id) {
    query_.chooseFilter(id);
    panel_->emptyKeyword();
    bar_->select(0);
    closePanelThenList();
}

// An empty keyword leaves the filter, the list and the panel as they are.
void ListRecommendScene::searchKeyword() {
    const std::string keyword = panel_->keyword();
    if (keyword.empty()) {
        svc_.alerts.showMessage(json(), "请输入任意关键词", std::string("搜索文章"), {},
                                shell::InputList{panel_->field()});
        return;
    }
    query_.chooseKeyword(keyword);
    bar_->select(0);
    panel_->greyChips();
    closePanelThenList();
}

void ListRecommendScene::closePanelThenList() {
    svc_.inputs.removeInput({panel_->field()});
    // With the panel closed, or a slide already running, no slide is started whose end could load
    // the list, so it loads at once.
    if (view().x() == 0 || svc_.panelSlide.isPanelMoving()) {
        listRecommendsNew();
        return;
    }
    sliding_ = true;
    std::weak_ptr<char> alive = alive_;
    svc_.panelSlide.moveFilterPanel(viewPtr(), [this, alive] {
        if (alive.expired()) return;
        sliding_ = false;
        listRecommendsNew();
    });
}

void ListRecommendScene::togglePanel() {
    if (svc_.panelSlide.isPanelMoving()) return;
    // Read before the slide starts, since the slide changes x.
    const bool opening = view().x() == 0;
    // Closing takes the field away first; opening makes it once the slide is over.
    if (!opening) svc_.inputs.removeInput({panel_->field()});
    sliding_ = true;
    std::weak_ptr<char> alive = alive_;
    svc_.panelSlide.moveFilterPanel(viewPtr(), [this, alive, opening] {
        if (alive.expired()) return;
        sliding_ = false;
        // Tested again at the end: if the view is back at 0 by then, the panel is closed and must
        // not get a field.
        if (opening && view().x() != 0) svc_.inputs.createInput(panel_->field());
    });
}

void ListRecommendScene::openArticle(const std::string& id) {
    // Placed before leaving, so that the return finds it and keeps the list and its place.
    svc_.navigator.hold("listRecommend");
    svc_.navigator.forwardTo("article",
                             engine::Table::make({{"url", svc_.env.serverUrl + service::web::postPage(id)}}),
                             {.effect = "slideLeft", .time = 300});
}
