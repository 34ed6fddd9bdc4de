/*
 * Fetches judgments page by page into a table and narrows them with a filter panel. afterShow
 * starts freshSearch, which resets everything and calls listReports; the first page also brings
 * the year options, from which buildFilterPanel starts the panel and requestFilterGroup adds the
 * remaining groups. A search from the panel goes through listReportsNew, which keeps heading and
 * panel but starts the rows again. Late answers are told apart by the pager's ticket for pages and
 * by panelBuild_ for filter groups, and alive_ guards both against a destroyed scene.
 */
#include "scenes/profiles/listReport.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "shell/alerts.h"
#include "shell/apiClient.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/panelSlide.h"
#include "shell/screenKit.h"
#include "shell/style.h"
#include "shell/tabBar.h"
#include "shell/charts.h"
#include "shell/service.h"

using nlohmann::json;

namespace profiles {

namespace {

std::string zeroTitle() { return "共0份裁判文书"; }

}  // namespace

json reportSearchParams(const engine::Table& params, int pageSize) {
    json q{{"page", 1}, {"count", pageSize}};
    for (const char* key : {"id", "baseType", "rel", "relType", "relId", "instance"}) {
        if (const json* v = params.get(key); v && !v->is_null()) q[key] = *v;
    }
    // This has to follow the loop, because it overwrites the relType copied there: relType 2 with
    // key 5 sends relType 5, and without a key the 2 stays.
    if (const json* key = params.get("key"); key && !key->is_null()) q["relType"] = *key;
    return q;
}

std::string reportHeading(const engine::Table& params) {
    auto part = [&params](const char* key) {
        const json* v = params.get(key);
        return v ? shell::valueText(*v) : std::string();
    };
    return part("name") + "与" + part("rel");
}

std::string reportSubLine(const json& record) {
    const std::string court = shell::valueText(shell::field(record, "court"));
    const std::string no = shell::valueText(shell::field(record, "no"));
    // With one part empty the sum is just the other part, without a stray space.
    if (court.empty() || no.empty()) return court + no;
    return court + " " + no;
}

ListReportScene::ListReportScene(const shell::Services& services) : svc_(services) {}

void ListReportScene::onCreate(const engine::Params&) {
    const double W = engine::device().contentWidth, top = svc_.env.statusBarHeight;
    shell::setSceneBg(view());
    shell::addBackButton(view(), 5, top, svc_.navigator);
    auto filter = engine::Image::make(viewPtr(), {.file = "assets/icon_filter.png", .width = 30, .height = 30});
    filter->setAnchor(1, 0);
    filter->setPosition(W - 5, top);
    filter->setLabel("过滤");
    filter->onTap([this] { svc_.panelSlide.moveFilterPanel(viewPtr()); });

    heading_ = engine::Text::make(viewPtr(), {.text = {}, .font = engine::Font::regular(style::kBodyText), .width = W - 20});
    heading_->setAnchor(0, 0);
    heading_->setPosition(10, top + 30 + 10);
    resultTitle_ = engine::Text::make(viewPtr(), {.text = zeroTitle(), .font = engine::Font::regular(style::kBodyText),
                                                  .width = W - 20});
    resultTitle_->setAnchor(0, 0);
    placeList();
}

// The list starts under the result title, which follows the heading's lines.
void ListReportScene::placeList() {
    const auto& d = engine::device();
    // With a status bar of 20 the heading starts at 60. If it is 18 high the result title goes to
    // 83, and with a title of 18 the list starts at 111; a heading of 36 moves that to 129.
    resultTitle_->setPosition(10, heading_->y() + heading_->height() + 5);
    const double top = resultTitle_->y() + resultTitle_->height() + 10;
    // The table gets its top and height when it is made, so a heading of another height means a
    // new table. The rows live in rows_ and not in the table being replaced.
    if (list_ && top == listTop_) return;
    if (list_) list_->removeSelf();
    listTop_ = top;
    list_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = top, .width = d.contentWidth, .height = d.contentHeight - style::kTabBarHeight - top,
        .onRowTouch = [this](const engine::RowTouchEvent& e) { rowTouched(e); },
        .listener = [this](const engine::ScrollEvent& e) {
            // No callback is passed, so a later page does not rebuild the filter panel.
            // listReports refuses by itself when no page is due.
            if (e.phase == engine::ScrollEvent::Phase::LimitReached) listReports();
        },
        .source = rows_.source(),
    });
}

void ListReportScene::renderRow(const engine::RowRenderEvent& e) {
    // The pointer form of any_cast gives null for another type instead of throwing, so such a row
    // stays blank.
    const json* record = e.params ? std::any_cast<json>(e.params) : nullptr;
    if (!record || !record->is_object()) return;
    auto title = engine::Text::make(e.row, {.text = shell::valueText(shell::field(*record, "title")),
                                            .font = engine::Font::regular(style::kBodyText), .width = e.width - 20});
    title->setAnchor(0, 0);
    title->setPosition(10, 10);
    auto sub = engine::Text::make(e.row, {.text = reportSubLine(*record), .font = engine::Font::regular(style::kSmallText),
                                          .width = e.width - 20, .color = style::kReportSubGrey});
    sub->setAnchor(0, 0);
    sub->setPosition(10, title->y() + title->height() + 5);
}

void ListReportScene::rowTouched(const engine::RowTouchEvent& e) {
    if (e.phase != engine::RowTouchEvent::Phase::Release) return;
    const json* record = e.params ? std::any_cast<json>(e.params) : nullptr;
    if (!record || !record->is_object()) return;
    // The hold is what beforeShow and afterShow look for on the way back, so that the list and its
    // scroll position survive a visit to the report.
    svc_.navigator.hold(name());
    svc_.navigator.forwardTo("report", engine::Table::make({{"id", shell::field(*record, "identifier")}}),
                             {.time = 300});
}

void ListReportScene::clearRows() {
    rows_.restart(*list_);
    list_->scrollToY(0);
}

void ListReportScene::beforeShow(const engine::Params& params) {
    if (shell::Navigator::isHeld(params)) return;
    heading_->setText("");
    resultTitle_->setText(zeroTitle());
    if (panel_) panel_->hideSearchButton();
}

void ListReportScene::afterShow(const engine::Params& params) {
    // freshSearch dereferences its parameters, so a missing set is replaced by an empty table.
    if (!shell::Navigator::releaseHold(params)) freshSearch(params ? params : engine::Table::make());
    svc_.tabBar.setTabBar(true, 1);
    // A row opens a judgment's page: the web view it needs is readied while the list is read.
    engine::WebView::prepareAhead();
}

// The filter panel shifts the whole view sideways; leaving with it open must not leave the scene
// displaced.
void ListReportScene::afterHide() { view().setX(0); }

// The order matters. Restarting the pager and raising panelBuild_ first makes answers still on
// their way stale, the rows are emptied before placeList may make a new table over them, and the
// heading is set before placeList because its height decides where the list starts.
void ListReportScene::freshSearch(const engine::Params& params) {
    pager_.setPageSize(svc_.env.pageSize);
    pager_.restart();
    clearRows();
    yearOptions_ = json();
    panel_.reset();
    ++panelBuild_;
    heading_->setText(reportHeading(*params));
    placeList();
    searchParams_ = reportSearchParams(*params, pager_.pageSize());
    // The copy in `initial` is taken before listReports runs, so the filter requests keep page 1
    // and the unfiltered search even after searchParams_ has moved on.
    listReports([this, initial = searchParams_](const json& years) {
        yearOptions_ = years;
        buildFilterPanel(years, initial);
    });
}

// The year options came with the first page; the four further groups are
// asked for one after another, each drawn under the ones before.
void ListReportScene::buildFilterPanel(const json& years, json initialParams) {
    ++panelBuild_;
    filterParams_ = std::move(initialParams);
    const double lineY = svc_.env.statusBarHeight + style::kIconButton / 2;
    panel_ = std::make_unique<ReportFilterPanel>(view(), lineY, ReportFilterPanel::Hooks{
        .onClose = [this] { svc_.panelSlide.moveFilterPanel(viewPtr()); },
        .onSearch = [this] { filterSearch(); },
    });
    panel_->addGroup(0, years);
    requestFilterGroup(1);
}

void ListReportScene::requestFilterGroup(std::size_t group) {
    if (!panel_) return;
    if (group >= kReportFilterGroups.size()) {
        panel_->finish();
        return;
    }
    const char* key = kReportFilterGroups[group].key;
    // A copy, so that the group's name does not stay behind in filterParams_.
    json query = filterParams_;
    query["filter"] = key;
    std::weak_ptr<char> alive = alive_;
    // The expiry test comes first: once the scene is gone, reading panelBuild_ or panel_ through
    // `this` would touch freed memory.
    auto current = [this, alive, build = panelBuild_] { return !alive.expired() && build == panelBuild_ && panel_; };
    svc_.api.callApi(
        service::data::reports, "GET", query,
        [this, current, group, key](const json& result) {
            if (!current()) return;  // a panel since discarded
            if (shell::isSuccess(result)) {
                panel_->addGroup(group, shell::field(shell::field(shell::field(result, "response"), "filters"), key));
            } else {
                svc_.alerts.showMessage(shell::field(result, "lastError"), "取得过滤资料失败", std::string("取得过滤资料"));
            }
            // This also runs after an unsuccessful answer, so a refused group costs a message and
            // its own place, not the groups after it.
            requestFilterGroup(group + 1);
        },
        [this, current](const json& result, std::optional<int> status) {
            // The building stops here: the groups drawn stay, the button stays hidden.
            if (current()) svc_.api.showCallFailure(result, status);
        },
        {.hideActivityIndicator = true});
}

void ListReportScene::filterSearch() {
    if (!panel_) return;
    panel_->writeSelections(searchParams_);
    // The panel closes from the callback, which needs a successful page with filters in it; after
    // a failure it stays open with its selections.
    listReportsNew([this](const json&) { closePanel(); });
}

void ListReportScene::closePanel() {
    // The same call also opens the panel from the filter icon, so it is made only while the view
    // is displaced.
    if (view().x() != 0) svc_.panelSlide.moveFilterPanel(viewPtr());
}

void ListReportScene::listReportsNew(YearsCallback callback) {
    pager_.restart();
    clearRows();
    searchParams_["page"] = pager_.page();
    resultTitle_->setText(zeroTitle());
    listReports(std::move(callback));
}

void ListReportScene::listReports(YearsCallback callback) {
    const auto ticket = pager_.request();
    if (!ticket) return;  // the end of the list, or a page on its way
    // The ticket's page is written before the call, which sends searchParams_ as its query.
    searchParams_["page"] = ticket->page;
    std::weak_ptr<char> alive = alive_;
    auto fresh = [this, alive, t = *ticket] { return !alive.expired() && pager_.accept(t); };
    svc_.api.callApi(
        service::data::reports, "GET", searchParams_,
        [this, fresh, callback = std::move(callback)](const json& result) {
            if (!fresh()) return;  // a page of an earlier search
            const json* page = shell::successPage(result);
            if (!page) {
                pageFailed();
                svc_.alerts.showMessage(shell::field(result, "lastError"), "取得判决书列表失败",
                                 std::string("取得判决书列表"));
                return;
            }
            const json& response = *page;
            // A total that is not a believable count is not shown as one.
            const auto total = shell::countOf(shell::field(response, "total"));
            resultTitle_->setText(total ? "共" + std::to_string(*total) + "份裁判文书" : std::string());
            const json& list = shell::field(response, "list");
            // The pager is told the size as received, before the trimming and skipping below.
            pager_.arrived(list.size());
            searchParams_["page"] = pager_.page();
            const double width = engine::device().contentWidth - 20;
            // A page holds pageSize rows; more than that is not a page of this list.
            const std::size_t kept = std::min(list.size(), static_cast<std::size_t>(std::max(pager_.pageSize(), 0)));
            const int before = rows_.size();
            // The lower bound of 0 in `kept` stops a negative page size from turning into a huge
            // unsigned number. With a page size of 20, a list of 25 gives 20 rows.
            for (std::size_t i = 0; i < kept; ++i) {
                const json& record = list[i];
                if (!record.is_object()) continue;
                const double titleH = engine::measureText(shell::valueText(shell::field(record, "title")),
                                                          engine::Font::regular(style::kBodyText), width)
                                          .height;
                const double subH = engine::measureText(reportSubLine(record), engine::Font::regular(style::kSmallText), width).height;
                // The height must match what renderRow draws: 10 above, the title, 5 between, the
                // second line and 10 below. A title of 36 and a second line of 14 make 75.
                rows_.add(record, 20 + titleH + 5 + subH);
            }
            if (rows_.size() != before) list_->rowsAppended();
            if (callback && response.contains("filters")) {
                callback(shell::field(shell::field(response, "filters"), "year"));
            }
        },
        [this, fresh](const json& result, std::optional<int> status) {
            if (!fresh()) return;
            pageFailed();
            svc_.api.showCallFailure(result, status);
        });
}

// Both failure paths of listReports end here. Rows already listed keep the total shown with them.
void ListReportScene::pageFailed() {
    // The page stays to be asked for again; a first page that never came
    // claims no total.
    if (rows_.empty()) resultTitle_->setText("");
}

}  // namespace profiles
