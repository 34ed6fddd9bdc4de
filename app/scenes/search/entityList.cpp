#include "scenes/search/entityList.h"

#include <engine/platform.h>

#include <algorithm>
#include <cmath>

#include "App.h"
#include "shell/answer.h"
#include "shell/api.h"
#include "shell/service.h"

using nlohmann::json;

namespace {

constexpr double kTabBarHeight = 38.4;
constexpr double kSortBarHeight = 32;
// A page request whose answer never comes (a lost connection inside the
// error window reports nothing) must not block paging for ever.
constexpr double kPageGuardMs = 8000;

const engine::Color kGrey = engine::Color::gray(0.45f);
const engine::Color kLine = engine::Color::gray(0.85f);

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
        const int i = std::clamp(sortIndex, 1, static_cast<int>(member.sortTypes.size()));
        q["sidx"] = member.sortTypes[static_cast<std::size_t>(i - 1)].id;
    }
    for (const auto& key : member.filterKeys) q[key] = joined(params.get(key));
    return q;
}

EntityListScene::EntityListScene(App& app, const ListMember& member) : app_(app), member_(member) {}

EntityListScene::~EntityListScene() { inFlightGuard_.cancel(); }

void EntityListScene::onCreate(const engine::Params&) {
    app_.setSceneBg(view());
    buildHeader();
    const double W = engine::device().contentWidth, H = engine::device().contentHeight;
    std::weak_ptr<char> alive = alive_;
    table_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = listTop_, .width = W, .height = H - kTabBarHeight - listTop_,
        .onRowRender = [this](const engine::RowRenderEvent& e) {
            const auto* record = std::any_cast<json>(e.params);
            if (record) drawRow(layoutRow(member_, *record, e.width), *e.row);
        },
        .onRowTouch = [this](const engine::RowTouchEvent& e) {
            if (e.phase != engine::RowTouchEvent::Phase::Release) return;
            if (const auto* record = std::any_cast<json>(e.params)) openProfile(*record);
        },
        .listener = [this, alive](const engine::ScrollEvent& e) {
            // Either end of the scroll range asks for the next page.
            if (!alive.expired() && e.phase == engine::ScrollEvent::Phase::LimitReached) list();
        }});
    table_->setName(member_.scene + "Rows");
    engine::Line::make(viewPtr(), {.points = {{0, listTop_}, {W, listTop_}}, .color = kLine, .width = 1});
    emptyLine_ = engine::Text::make(viewPtr(), {.text = member_.emptyText(), .font = engine::Font::regular(16),
                                                .color = kGrey});
    emptyLine_->setPosition(W / 2, listTop_ + 40);
    emptyLine_->setVisible(false);
    if (member_.sortBar) buildSortMenu(listTop_);
    setResultTitle("0");
}

void EntityListScene::buildHeader() {
    const double W = engine::device().contentWidth;
    const double top = app_.statusBarHeight;
    headerLine_ = top + 20;
    app_.addBackButton(view(), 5, headerLine_ - 15);  // centred on the header line, 20 from the left
    auto filter = engine::Image::make(viewPtr(), {.file = "assets/icon_filter.png", .x = W - 20, .y = headerLine_,
                                                  .width = 30, .height = 30});
    filter->setLabel("过滤");
    filter->onTap([this] { togglePanel(); });

    const double keywordTop = top + 35 + 5;
    keyword_ = engine::Text::make(viewPtr(), {.text = "搜索“”", .font = engine::Font::regular(18)});
    keyword_->setAnchor(0, 0);
    keyword_->setPosition(5, keywordTop);
    const double lineH = engine::measureText("搜索", engine::Font::regular(18)).height;
    result_ = engine::Text::make(viewPtr(), {.text = "", .font = engine::Font::regular(18), .width = W - 10});
    result_->setAnchor(0, 0);
    result_->setPosition(5, keywordTop + lineH);
    const double resultBottom = keywordTop + 2 * lineH;
    if (member_.sortBar) {
        buildSortBar(resultBottom + 5);
        listTop_ = resultBottom + 5 + kSortBarHeight;
    } else {
        listTop_ = resultBottom + 5;
    }
}

void EntityListScene::buildSortBar(double top) {
    const double W = engine::device().contentWidth;
    sortBar_ = engine::Group::make(viewPtr());
    auto band = engine::Rect::make(sortBar_, {.x = W / 2, .y = top + kSortBarHeight / 2, .width = W,
                                              .height = kSortBarHeight, .fill = engine::Color::gray(1)});
    band->setLabel("排序");
    band->onTap([this] { toggleSortMenu(); });
    engine::Image::make(sortBar_, {.file = "assets/icon_arrow_down.png", .x = W - 10 - 20,
                                   .y = top + kSortBarHeight / 2, .width = 40, .height = 40});
    sortName_ = engine::Text::make(sortBar_, {.text = member_.sortTypes.front().name,
                                              .font = engine::Font::regular(16), .color = kGrey});
    sortName_->setAnchor(1, 0.5);
    sortName_->setPosition(W - 50, top + kSortBarHeight / 2);
}

void EntityListScene::buildSortMenu(double top) {
    const double W = engine::device().contentWidth;
    const engine::Font font = engine::Font::regular(16);
    const std::size_t n = member_.sortTypes.size();
    double widest = 0, nameH = 0;
    for (const auto& s : member_.sortTypes) {
        const auto size = engine::measureText(s.name, font);
        widest = std::max(widest, size.width);
        nameH = size.height;
    }
    const double right = W - 50;  // the arrow's left edge
    const double boxW = widest + 10, boxH = n * nameH + 5.0 * (n + 1);
    const double boxLeft = right + 5 - boxW;
    menu_ = engine::Group::make(viewPtr());
    menu_->setName("sortMenu");
    menuBox_ = engine::Rect::make(menu_, {.x = boxLeft + boxW / 2, .y = top + boxH / 2, .width = boxW, .height = boxH,
                                          .fill = engine::Color::gray(1), .cornerRadius = 2,
                                          .stroke = {1, engine::Color::gray(0.8f), {}}});
    menuBox_->onTouch([](const engine::TouchEvent&) { return true; });
    menuBox_->onTapAt([this, n](double, double y) {
        const engine::Bounds b = menuBox_->contentBounds();
        const double band = b.height() / static_cast<double>(n);
        const int index = static_cast<int>(std::ceil((y - b.yMin) / band));
        pickSort(std::clamp(index, 1, static_cast<int>(n)));
    });
    for (std::size_t i = 0; i < n; ++i) {
        const double nameTop = top + 5 + static_cast<double>(i) * (nameH + 5);
        auto t = engine::Text::make(menu_, {.text = member_.sortTypes[i].name, .font = font, .color = kGrey});
        t->setAnchor(1, 0);
        t->setPosition(right, nameTop);
        if (i > 0) {
            const double y = nameTop - 2.5;
            engine::Line::make(menu_, {.points = {{boxLeft, y}, {boxLeft + boxW, y}},
                                       .color = engine::Color::gray(0.88f), .width = 1});
        }
    }
    menu_->setVisible(false);
}

void EntityListScene::toggleSortMenu() {
    if (menu_) {
        menu_->setVisible(!menu_->visible());
        if (menu_->visible()) menu_->toFront();
    }
}

void EntityListScene::pickSort(int index) {
    if (menu_) menu_->setVisible(false);
    sortIndex_ = std::clamp(index, 1, static_cast<int>(member_.sortTypes.size()));
    if (sortName_) sortName_->setText(member_.sortTypes[static_cast<std::size_t>(sortIndex_ - 1)].name);
    listNew();
}

void EntityListScene::setResultTitle(const std::string& total) { result_->setText(member_.resultTitle(total)); }

void EntityListScene::beforeShow(const engine::Params& params) {
    if (params && params->flag("hold")) return;
    // What slides in is already the new search: its keyword, no rows and no
    // total yet. The request itself goes out once the screen is in place.
    table_->deleteAllRows();
    table_->scrollToY(0);
    emptyLine_->setVisible(false);
    result_->setText("");
    if (menu_) menu_->setVisible(false);
    if (sortName_) sortName_->setText(member_.sortTypes.front().name);
    showKeyword(params ? params->text("t") : std::string());
}

void EntityListScene::showKeyword(const std::string& keyword) {
    keyword_->setFontSize(18);
    keyword_->setText("搜索“" + keyword + "”");
    app_.resizeTextFitWidth(engine::device().contentWidth - 10, *keyword_, 1);
}

void EntityListScene::afterShow(const engine::Params& params) {
    if (params && params->flag("hold")) {
        params->set("hold", false);
    } else {
        freshSearch(params);
    }
    app_.setTabBar(true, 1);
}

void EntityListScene::beforeHide() { leftWithPanel_ = sliding_ || view().x() != 0; }

void EntityListScene::afterHide() {
    // Back to rest at once: a panel left open is closed on the return.
    engine::cancelTweens(viewPtr());
    view().setX(0);
    if (sliding_) {
        // The slide was cut short with the screen, so its end never comes.
        sliding_ = false;
        app_.isPanelMoving = false;
    }
    if (leftWithPanel_ && app_.tabBarGroup) {
        // The tab bar's half of the slide may still be running, or have
        // ended after the next screen put the bar back.
        engine::cancelTweens(app_.tabBarGroup);
        app_.tabBarGroup->setX(0);
    }
    leftWithPanel_ = false;
}

void EntityListScene::freshSearch(const engine::Params& params) {
    emptyLine_->setVisible(false);
    table_->deleteAllRows();
    table_->scrollToY(0);
    sortIndex_ = 1;
    pageIndex_ = 1;
    if (menu_) menu_->setVisible(false);
    if (sortName_) sortName_->setText(member_.sortTypes.front().name);
    setResultTitle("0");
    panel_.reset();
    filters_ = json();
    searchParams_ = params ? params : engine::Table::make({{"t", ""}});
    showKeyword(searchParams_->text("t"));
    ++searchNumber_;
    pageInFlight_ = false;
    list();
}

void EntityListScene::listNew(std::function<void()> callback) {
    emptyLine_->setVisible(false);
    table_->deleteAllRows();
    table_->scrollToY(0);
    pageIndex_ = 1;
    setResultTitle("0");
    ++searchNumber_;
    pageInFlight_ = false;
    list(std::move(callback));
}

void EntityListScene::list(std::function<void()> callback) {
    if (pageIndex_ == -1 || !searchParams_) return;
    if (pageInFlight_) return;  // that page is on its way already
    pageInFlight_ = true;
    const long number = searchNumber_;
    std::weak_ptr<char> alive = alive_;
    inFlightGuard_.cancel();
    inFlightGuard_ = engine::timer(kPageGuardMs, [this, alive, number] {
        if (!alive.expired() && number == searchNumber_) pageInFlight_ = false;
    });
    app_.debugLog(member_.pageOperation + " page " + std::to_string(pageIndex_));
    const json query = searchQuery(member_, *searchParams_, sortIndex_, pageIndex_, app_.pageSize);
    app_.callApi(
        service::data::search(member_.kind), "GET", query,
        [this, alive, number, callback = std::move(callback)](const json& result) {
            // An answer for a search that has since been replaced is dropped.
            if (alive.expired() || number != searchNumber_) return;
            pageInFlight_ = false;
            inFlightGuard_.cancel();
            pageArrived(result, callback);
        },
        [this, alive, number](const json& result, std::optional<int> status) {
            if (alive.expired() || number != searchNumber_) return;
            pageInFlight_ = false;
            inFlightGuard_.cancel();
            pageFailed();
            app_.showCallFailure(result, status);
        });
}

void EntityListScene::pageFailed() {
    // The page stays to be asked for again (a drag past the end, or a new
    // search); a first page that never came claims no total.
    if (table_->numRows() == 0) result_->setText("");
}

void EntityListScene::pageArrived(const json& result, const std::function<void()>& callback) {
    if (!shell::isSuccess(result)) {
        pageFailed();
        app_.showMessage(shell::field(result, "lastError"), member_.failureMessage, member_.failureTitle);
        return;
    }
    const json& response = shell::field(result, "response");
    if (!panel_) {
        filters_ = shell::field(response, "filters");
        std::weak_ptr<char> alive = alive_;
        panel_ = std::make_unique<FilterPanel>(
            member_, filters_, view(), headerLine_, [this] { togglePanel(); },
            [this, alive] {
                if (!panel_) return;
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
    if (total.is_null()) {
        setResultTitle("0");
    } else if (const auto n = shell::countOf(total)) {
        setResultTitle(std::to_string(*n));
    } else {
        result_->setText("");
    }
    ++pageIndex_;
    const json& rows = shell::field(response, "list");
    if (!rows.is_array()) {
        pageIndex_ = -1;
    } else {
        if (rows.size() < static_cast<std::size_t>(app_.pageSize)) pageIndex_ = -1;
        appendRows(rows);
    }
    // A search that found nothing says so rather than leaving white space.
    emptyLine_->setVisible(table_->numRows() == 0);
    if (callback) callback();
}

void EntityListScene::appendRows(const json& rows) {
    const double W = engine::device().contentWidth;
    // A page holds pageSize rows; more than that is not a page of this list.
    const std::size_t kept = std::min(rows.size(), static_cast<std::size_t>(std::max(app_.pageSize, 0)));
    for (std::size_t i = 0; i < kept; ++i) {
        const json& record = rows[i];
        if (!record.is_object()) continue;
        engine::TableRow row;
        row.height = layoutRow(member_, record, W).height;
        row.params = record;
        table_->insertRow(std::move(row));
    }
}

void EntityListScene::togglePanel() {
    if (app_.isPanelMoving) return;
    sliding_ = true;
    std::weak_ptr<char> alive = alive_;
    app_.moveFilterPanel(viewPtr(), [this, alive] {
        if (!alive.expired()) sliding_ = false;
    });
}

void EntityListScene::openProfile(const json& record) {
    app_.updateHistory("hold", true, std::nullopt, member_.scene);
    auto params = engine::Table::make();
    if (shell::hasField(record, "id")) params->set("id", shell::field(record, "id"));
    app_.forwardTo(member_.profileScene, params, "slideLeft", false, false, 300);
}
