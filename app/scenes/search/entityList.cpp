/*
 * Runs one paged search and shows it as a scrolling list with a keyword line, a total, an optional
 * sort menu and a filter panel. A new search enters through afterShow, which resets sort, panel
 * and parameters and then calls list; a change of sort or filters goes through listNew, which
 * keeps the parameters and starts again at page 1. Requests take a ticket from pager_, and an
 * answer reaches pageArrived or pageFailed only while the scene lives and the pager still accepts
 * that ticket. The filter panel is built from the first good answer of a search and writes its
 * choices into searchParams_, where searchQuery reads them for the next request. Opening a profile
 * places a hold with the navigator, so coming back leaves the list as it was.
 */
#include "scenes/search/entityList.h"

#include <engine/platform.h>

#include <algorithm>
#include <cmath>

#include "shell/alerts.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/panelSlide.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"
#include "shell/answer.h"
#include "shell/api.h"
#include "shell/service.h"

using nlohmann::json;

namespace {

constexpr double kSortBarHeight = 32;

// Turns a filter value into query text: a missing or null value gives an empty string, a single
// value its own text, and an array its texts with commas between, so [3, 7] becomes "3,7".
std::string joined(const json* list) {
    if (!list || list->is_null()) return {};
    if (!list->is_array()) return shell::queryValueText(*list);
    std::string out;
    for (const auto& v : *list) {
        if (!out.empty()) out += ",";
        out += shell::queryValueText(v);
    }
    return out;
}

}  // namespace

json searchQuery(const ListMember& member, const engine::Table& params, int sortIndex, int page, int pageSize) {
    json q = json::object();
    q["t"] = params.text("t");
    q["page"] = page;
    q["count"] = pageSize;
    if (member.sendsSidx && !member.sortTypes.empty()) {
        // sortIndex is 1-based, so index 1 reads sortTypes[0]; with three sort types an index of 9
        // is clamped to 3. The empty check above has to come first, because std::clamp needs an
        // upper bound no smaller than 1.
        const int i = std::clamp(sortIndex, 1, static_cast<int>(member.sortTypes.size()));
        q["sidx"] = member.sortTypes[static_cast<std::size_t>(i - 1)].id;
    }
    // Each filter key of the member goes into the query even when nothing is selected, then with
    // an empty string as its value.
    for (const auto& key : member.filterKeys) q[key] = joined(params.get(key));
    return q;
}

// member_ is a reference, so the ListMember passed in must outlive the scene.
EntityListScene::EntityListScene(const shell::Services& services, const ListMember& member) : svc_(services), member_(member) {}

// alive_ is the last member declared and so the first destroyed: the weak copies held by callbacks
// expire before the table, the rows and the panel go.
EntityListScene::~EntityListScene() = default;

void EntityListScene::onCreate(const engine::Params&) {
    shell::setSceneBg(view());
    // Must run before the table is made, since it works out listTop_, the top edge of the table
    // and of the sort menu.
    buildHeader();
    const double W = engine::device().contentWidth, H = engine::device().contentHeight;
    std::weak_ptr<char> alive = alive_;
    rows_ = shell::RowList([this](const engine::RowRenderEvent& e) {
        // The pointer form of any_cast gives null instead of throwing when the row carries
        // something other than a json record; such a row is left undrawn.
        const auto* record = std::any_cast<json>(e.params);
        if (record) drawRow(layoutRow(member_, *record, e.width), *e.row);
    });
    table_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = listTop_, .width = W, .height = H - style::kTabBarHeight - listTop_,
        .onRowTouch = [this](const engine::RowTouchEvent& e) {
            // A profile opens on the release of a touch, not on its earlier phases.
            if (e.phase != engine::RowTouchEvent::Phase::Release) return;
            if (const auto* record = std::any_cast<json>(e.params)) openProfile(*record);
        },
        .listener = [this, alive](const engine::ScrollEvent& e) {
            // Either end of the scroll range asks for the next page.
            if (!alive.expired() && e.phase == engine::ScrollEvent::Phase::LimitReached) list();
        },
        .source = rows_.source()});
    table_->setName(member_.scene + "Rows");
    engine::Line::make(viewPtr(), {.points = {{0, listTop_}, {W, listTop_}}, .color = style::kHairline, .width = 1});
    emptyLine_ = engine::Text::make(viewPtr(), {.text = member_.emptyText(), .font = engine::Font::regular(16),
                                                .color = style::kControlGrey});
    emptyLine_->setPosition(W / 2, listTop_ + 40);
    emptyLine_->setVisible(false);
    // With a sort bar, listTop_ is the bar's lower edge, so the menu drops down directly beneath
    // it and over the first rows.
    if (member_.sortBar) buildSortMenu(listTop_);
    setResultTitle("0");
}

// Lays the header out from the status bar downwards and leaves two results for other methods:
// headerLine_, which the filter panel aligns its title with, and listTop_, where the rows begin.
void EntityListScene::buildHeader() {
    const double W = engine::device().contentWidth;
    const double top = svc_.env.statusBarHeight;
    headerLine_ = top + 20;
    shell::addBackButton(view(), 5, headerLine_ - 15, svc_.navigator);  // centred on the header line, 20 from the left
    auto filter = engine::Image::make(viewPtr(), {.file = "assets/icon_filter.png", .x = W - 20, .y = headerLine_,
                                                  .width = 30, .height = 30});
    filter->setLabel("过滤");
    filter->onTap([this] { togglePanel(); });

    const double keywordTop = top + 35 + 5;
    keyword_ = engine::Text::make(viewPtr(), {.text = "搜索“”", .font = engine::Font::regular(style::kTitleText)});
    keyword_->setAnchor(0, 0);
    keyword_->setPosition(5, keywordTop);
    // The line height comes from a sample text because result_ is still empty here and the layout
    // has to reserve a line for it.
    const double lineH = engine::measureText("搜索", engine::Font::regular(style::kTitleText)).height;
    result_ = engine::Text::make(viewPtr(), {.text = "", .font = engine::Font::regular(style::kTitleText), .width = W - 10});
    result_->setAnchor(0, 0);
    result_->setPosition(5, keywordTop + lineH);
    const double resultBottom = keywordTop + 2 * lineH;
    // With a status bar of 20 and a line height of 20, the keyword starts at 60 and the result
    // line ends at 100. A sort bar then covers 105 to 137 and the list starts at 137; without one
    // it starts at 105.
    if (member_.sortBar) {
        buildSortBar(resultBottom + 5);
        listTop_ = resultBottom + 5 + kSortBarHeight;
    } else {
        listTop_ = resultBottom + 5;
    }
}

// Needs at least one sort type, because the bar opens with the name of the first.
void EntityListScene::buildSortBar(double top) {
    const double W = engine::device().contentWidth;
    sortBar_ = engine::Group::make(viewPtr());
    auto band = engine::Rect::make(sortBar_, {.x = W / 2, .y = top + kSortBarHeight / 2, .width = W,
                                              .height = kSortBarHeight, .fill = style::kWhite});
    band->setLabel("排序");
    band->onTap([this] { toggleSortMenu(); });
    engine::Image::make(sortBar_, {.file = "assets/icon_arrow_down.png", .x = W - 10 - 20,
                                   .y = top + kSortBarHeight / 2, .width = 40, .height = 40});
    sortName_ = engine::Text::make(sortBar_, {.text = member_.sortTypes.front().name,
                                              .font = engine::Font::regular(style::kBodyText), .color = style::kControlGrey});
    sortName_->setAnchor(1, 0.5);
    // The arrow is 40 wide and centred at W - 30, so it starts at W - 50; the name is anchored by
    // its right edge and ends exactly there, whatever its length.
    sortName_->setPosition(W - 50, top + kSortBarHeight / 2);
}

void EntityListScene::buildSortMenu(double top) {
    const double W = engine::device().contentWidth;
    const engine::Font font = engine::Font::regular(style::kBodyText);
    const std::size_t n = member_.sortTypes.size();
    double widest = 0, nameH = 0;
    for (const auto& s : member_.sortTypes) {
        const auto size = engine::measureText(s.name, font);
        widest = std::max(widest, size.width);
        nameH = size.height;
    }
    const double right = W - 50;  // the arrow's left edge
    // n names have n + 1 gaps of 5 around them: three names 14 high give 42 + 20 = 62. The width
    // leaves 5 on either side of the widest name, which is why the box reaches 5 past the names'
    // right edge.
    const double boxW = widest + 10, boxH = n * nameH + 5.0 * (n + 1);
    const double boxLeft = right + 5 - boxW;
    menu_ = engine::Group::make(viewPtr());
    menu_->setName("sortMenu");
    menuBox_ = engine::Rect::make(menu_, {.x = boxLeft + boxW / 2, .y = top + boxH / 2, .width = boxW, .height = boxH,
                                          .fill = style::kWhite, .cornerRadius = 2,
                                          .stroke = {1, style::kMenuStroke, {}}});
    menuBox_->onTouch([](const engine::TouchEvent&) { return true; });
    // A tap between the names still picks one, as the box is divided into n equal bands. With a
    // height of 62 and three names a band is about 20.7, so a tap 25 below the top gives
    // ceil(1.21) = 2. The clamp turns a tap right on the top edge, which gives 0, into 1.
    menuBox_->onTapAt([this, n](double, double y) {
        const engine::Bounds b = menuBox_->contentBounds();
        const double band = b.height() / static_cast<double>(n);
        const int index = static_cast<int>(std::ceil((y - b.yMin) / band));
        pickSort(std::clamp(index, 1, static_cast<int>(n)));
    });
    menuBox_->setAccessibleRole(engine::AccessibleRole::Hidden);  // its names are the controls
    for (std::size_t i = 0; i < n; ++i) {
        // With names 14 high the tops lie 5, 24 and 43 below the menu's top; the dividing line
        // sits 2.5 above a name, in the middle of the gap.
        const double nameTop = top + 5 + static_cast<double>(i) * (nameH + 5);
        auto t = engine::Text::make(menu_, {.text = member_.sortTypes[i].name, .font = font, .color = style::kControlGrey});
        t->setAnchor(1, 0);
        t->setPosition(right, nameTop);
        // Each name is a control of its own (a reader presses it by name).
        t->onTap([this, i] { pickSort(static_cast<int>(i) + 1); });
        if (i > 0) {
            const double y = nameTop - 2.5;
            engine::Line::make(menu_, {.points = {{boxLeft, y}, {boxLeft + boxW, y}},
                                       .color = style::kMenuLine, .width = 1});
        }
    }
    menu_->setVisible(false);
}

void EntityListScene::toggleSortMenu() {
    // menu_ is null for a member without a sort bar, and the call then does nothing.
    if (menu_) {
        menu_->setVisible(!menu_->visible());
        if (menu_->visible()) menu_->toFront();
    }
}

// Applies a sort by searching again from page 1 with the same keyword and filters. sortTypes must
// not be empty, since the clamp and the name lookup both rely on a first entry.
void EntityListScene::pickSort(int index) {
    if (menu_) menu_->setVisible(false);
    sortIndex_ = std::clamp(index, 1, static_cast<int>(member_.sortTypes.size()));
    if (sortName_) sortName_->setText(member_.sortTypes[static_cast<std::size_t>(sortIndex_ - 1)].name);
    listNew();
}

void EntityListScene::setResultTitle(const std::string& total) { result_->setText(member_.resultTitle(total)); }

void EntityListScene::beforeShow(const engine::Params& params) {
    // A held screen is one returned to from a profile: its rows, total and sort stay untouched.
    if (shell::Navigator::isHeld(params)) return;
    // What slides in is already the new search, with no total yet. The
    // request itself goes out once the screen is in place.
    showNewSearch(params ? params->text("t") : std::string());
    result_->setText("");
}

void EntityListScene::afterShow(const engine::Params& params) {
    // Releasing the hold here makes it count for one return; when there was none, this is a new
    // visit and the search starts now.
    if (!shell::Navigator::releaseHold(params)) freshSearch(params);
    svc_.tabBar.setTabBar(true, 1);
}

// The view itself is moved aside by the panel, so an x other than 0 means the panel is open. The
// state is noted before the screen hides and used in afterHide.
void EntityListScene::beforeHide() { leftWithPanel_ = sliding_ || view().x() != 0; }

void EntityListScene::afterHide() {
    // Back to rest at once: a panel left open is closed on the return.
    svc_.panelSlide.putBack(viewPtr(), sliding_, leftWithPanel_);
    sliding_ = false;
    leftWithPanel_ = false;
}

void EntityListScene::freshSearch(const engine::Params& params) {
    sortIndex_ = 1;
    // Dropping the panel also drops its selections; pageArrived builds a new one from the filters
    // of the coming answer.
    panel_.reset();
    filters_ = json();
    // Without parameters a table with an empty keyword stands in, so the lines below and list
    // always have one to read.
    searchParams_ = params ? params : engine::Table::make({{"t", ""}});
    showNewSearch(searchParams_->text("t"));
    restart();
    list();
}

void EntityListScene::showNewSearch(const std::string& keyword) {
    if (menu_) menu_->setVisible(false);
    if (sortName_) sortName_->setText(member_.sortTypes.front().name);
    emptyLine_->setVisible(false);
    clearRows();
    // The size is set back first, because fitting a longer keyword to the width may have changed
    // it.
    keyword_->setFontSize(style::kTitleText);
    keyword_->setText("搜索“" + keyword + "”");
    shell::resizeTextFitWidth(engine::device().contentWidth - 10, *keyword_, 1);
}

// Empties the list and returns the pager to its start, taking up the current page size. It has to
// precede list, which asks the pager for the next page.
void EntityListScene::restart() {
    emptyLine_->setVisible(false);
    clearRows();
    setResultTitle("0");
    pager_.setPageSize(svc_.env.pageSize);
    pager_.restart();
}

void EntityListScene::listNew(std::function<void()> callback) {
    restart();
    list(std::move(callback));
}

void EntityListScene::list(std::function<void()> callback) {
    // Until the first search there are no parameters, and a scroll that reaches its limit then
    // asks for nothing.
    if (!searchParams_) return;
    const auto ticket = pager_.request();
    if (!ticket) return;  // the end of the list, or that page is on its way already
    std::weak_ptr<char> alive = alive_;
    svc_.env.debugLog(member_.pageOperation + " page " + std::to_string(ticket->page));
    const json query = searchQuery(member_, *searchParams_, sortIndex_, ticket->page, pager_.pageSize());
    // Both answers test alive before the pager, since pager_ belongs to the scene and may be gone
    // by then. The callback goes to the success handler only, so a failed request never runs it.
    svc_.api.callApi(
        service::data::search(member_.kind), "GET", query,
        [this, alive, t = *ticket, callback = std::move(callback)](const json& result) {
            // An answer for a search that has since been replaced is dropped.
            if (alive.expired() || !pager_.accept(t)) return;
            pageArrived(result, callback);
        },
        [this, alive, t = *ticket](const json& result, std::optional<int> status) {
            if (alive.expired() || !pager_.accept(t)) return;
            pageFailed();
            svc_.api.showCallFailure(result, status);
        });
}

void EntityListScene::pageFailed() {
    // The page stays to be asked for again (a drag past the end, or a new
    // search); a first page that never came claims no total.
    if (table_->numRows() == 0) result_->setText("");
}

void EntityListScene::pageArrived(const json& result, const std::function<void()>& callback) {
    // A "success" without a page is a failure too, never a search that
    // found nothing.
    const json* page = shell::successPage(result);
    if (!page) {
        pageFailed();
        svc_.alerts.showMessage(shell::field(result, "lastError"), member_.failureMessage, member_.failureTitle);
        return;
    }
    const json& response = *page;
    // panel_ is reset only by a new search, so later pages, another sort and a filtered search
    // keep the panel and what is ticked in it.
    if (!panel_) {
        filters_ = shell::field(response, "filters");
        std::weak_ptr<char> alive = alive_;
        panel_ = std::make_unique<FilterPanel>(
            member_, filters_, view(), headerLine_, [this] { togglePanel(); },
            [this, alive] {
                if (!panel_) return;
                // The choices must be in searchParams_ before listNew, which builds its query from
                // them. The panel closes in the callback, after the first page has come; on
                // failure it stays open.
                panel_->writeSelections(*searchParams_);
                listNew([this, alive] {
                    // Closed only when it is still in: the user may have
                    // closed it while the search was loading.
                    if (!alive.expired() && view().x() != 0) togglePanel();
                });
            });
    }
    // A total that is not a believable count is not shown as one.
    const json& total = shell::field(response, "total");
    // Three cases: no total shows as "0", a usable count as its number, and any other value leaves
    // the line blank.
    if (total.is_null()) {
        setResultTitle("0");
    } else if (const auto n = shell::countOf(total)) {
        setResultTitle(std::to_string(*n));
    } else {
        result_->setText("");
    }
    const json& rows = shell::field(response, "list");
    // The pager is told the size of the list as received, before appendRows cuts it or skips
    // records, so unusable records do not make a page look shorter.
    pager_.arrived(rows.size());
    appendRows(rows);
    // A search that found nothing says so rather than leaving white space.
    emptyLine_->setVisible(table_->numRows() == 0);
    if (callback) callback();
}

void EntityListScene::appendRows(const json& rows) {
    const double W = engine::device().contentWidth;
    // A page holds pageSize rows; more than that is not a page of this list.
    const std::size_t kept = std::min(rows.size(), static_cast<std::size_t>(std::max(pager_.pageSize(), 0)));
    const int before = rows_.size();
    for (std::size_t i = 0; i < kept; ++i) {
        const json& record = rows[i];
        if (!record.is_object()) continue;
        // The height comes from the same layoutRow that later draws the row, so the space reserved
        // and the space used agree.
        rows_.add(record, layoutRow(member_, record, W).height);
    }
    if (rows_.size() != before) table_->rowsAppended();
}

void EntityListScene::clearRows() {
    rows_.restart(*table_);  // the list starts again at its top
    table_->scrollToY(0);
}

void EntityListScene::togglePanel() {
    // Taps during a slide are ignored. sliding_ is raised before the slide starts and lowered by
    // its end callback, in that order, so that beforeHide can tell a slide was cut short.
    if (svc_.panelSlide.isPanelMoving()) return;
    sliding_ = true;
    std::weak_ptr<char> alive = alive_;
    svc_.panelSlide.moveFilterPanel(viewPtr(), [this, alive] {
        if (!alive.expired()) sliding_ = false;
    });
}

void EntityListScene::openProfile(const json& record) {
    // This hold is what beforeShow and afterShow check on the way back; without it the return
    // would start a fresh search and lose the user's place.
    svc_.navigator.hold(member_.scene);
    auto params = engine::Table::make();
    if (shell::hasField(record, "id")) params->set("id", shell::field(record, "id"));
    svc_.navigator.forwardTo(member_.profileScene, params, {.time = 300});
}
