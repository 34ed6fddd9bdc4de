#include "scenes/profiles/listReport.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "App.h"
#include "shell/charts.h"
#include "shell/service.h"

using nlohmann::json;

namespace profiles {

namespace {

constexpr double kTabBarHeight = 38.4;
// callApi's own time-out is 7 s; a page not answered by then is not coming
// (a transport failure inside the network-error window reaches no handler).
constexpr double kPageWaitMs = 8000;
const engine::Color kSubGrey = engine::Color::rgb(136, 136, 136);

std::string zeroTitle() { return "共0份裁判文书"; }

}  // namespace

json reportSearchParams(const engine::Table& params, int pageSize) {
    json q{{"page", 1}, {"count", pageSize}};
    for (const char* key : {"id", "baseType", "rel", "relType", "relId", "instance"}) {
        if (const json* v = params.get(key); v && !v->is_null()) q[key] = *v;
    }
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
    const std::string court = shell::valueText(record.value("court", json()));
    const std::string no = shell::valueText(record.value("no", json()));
    if (court.empty() || no.empty()) return court + no;
    return court + " " + no;
}

ListReportScene::ListReportScene(App& app) : app_(app) {}

void ListReportScene::onCreate(const engine::Params&) {
    const double W = engine::device().contentWidth, top = app_.statusBarHeight;
    app_.setSceneBg(view());
    app_.addBackButton(view(), 5, top);
    auto filter = engine::Image::make(viewPtr(), {.file = "assets/icon_filter.png", .width = 30, .height = 30});
    filter->setAnchor(1, 0);
    filter->setPosition(W - 5, top);
    filter->setLabel("过滤");
    filter->onTap([this] { app_.moveFilterPanel(viewPtr()); });

    heading_ = engine::Text::make(viewPtr(), {.font = engine::Font::regular(16), .width = W - 20});
    heading_->setAnchor(0, 0);
    heading_->setPosition(10, top + 30 + 10);
    resultTitle_ = engine::Text::make(viewPtr(), {.text = zeroTitle(), .font = engine::Font::regular(16),
                                                  .width = W - 20});
    resultTitle_->setAnchor(0, 0);
    placeList();
}

// The list starts under the result title, which follows the heading's lines.
void ListReportScene::placeList() {
    const auto& d = engine::device();
    resultTitle_->setPosition(10, heading_->y() + heading_->height() + 5);
    const double top = resultTitle_->y() + resultTitle_->height() + 10;
    if (list_ && top == listTop_) return;
    if (list_) list_->removeSelf();
    listTop_ = top;
    list_ = engine::TableView::make(viewPtr(), {
        .left = 0, .top = top, .width = d.contentWidth, .height = d.contentHeight - kTabBarHeight - top,
        .onRowRender = [this](const engine::RowRenderEvent& e) { renderRow(e); },
        .onRowTouch = [this](const engine::RowTouchEvent& e) { rowTouched(e); },
        .listener = [this](const engine::ScrollEvent& e) {
            if (e.phase == engine::ScrollEvent::Phase::LimitReached) listReports();
        },
    });
}

void ListReportScene::renderRow(const engine::RowRenderEvent& e) {
    const json* record = e.params ? std::any_cast<json>(e.params) : nullptr;
    if (!record || !record->is_object()) return;
    auto title = engine::Text::make(e.row, {.text = shell::valueText(record->value("title", json())),
                                            .font = engine::Font::regular(16), .width = e.width - 20});
    title->setAnchor(0, 0);
    title->setPosition(10, 10);
    auto sub = engine::Text::make(e.row, {.text = reportSubLine(*record), .font = engine::Font::regular(12),
                                          .width = e.width - 20, .color = kSubGrey});
    sub->setAnchor(0, 0);
    sub->setPosition(10, title->y() + title->height() + 5);
}

void ListReportScene::rowTouched(const engine::RowTouchEvent& e) {
    if (e.phase != engine::RowTouchEvent::Phase::Release) return;
    const json* record = e.params ? std::any_cast<json>(e.params) : nullptr;
    if (!record || !record->is_object()) return;
    app_.updateHistory("hold", true, std::nullopt, name());
    app_.forwardTo("report", engine::Table::make({{"id", record->value("identifier", json())}}), "slideLeft", false,
                   false, 300);
}

void ListReportScene::clearRows() {
    list_->deleteAllRows();
    list_->scrollToY(0);
}

void ListReportScene::beforeShow(const engine::Params& params) {
    if (params && params->flag("hold")) return;
    heading_->setText("");
    resultTitle_->setText(zeroTitle());
}

void ListReportScene::afterShow(const engine::Params& params) {
    if (params && params->flag("hold")) {
        params->set("hold", false);
    } else {
        freshSearch(params ? params : engine::Table::make());
    }
    app_.setTabBar(true, 1);
}

void ListReportScene::afterHide() { view().setX(0); }

void ListReportScene::freshSearch(const engine::Params& params) {
    ++generation_;
    pending_ = false;
    clearRows();
    yearOptions_ = json();
    heading_->setText(reportHeading(*params));
    placeList();
    searchParams_ = reportSearchParams(*params, app_.pageSize);
    listReports([this](const json& years) { yearOptions_ = years; });
}

void ListReportScene::listReportsNew(YearsCallback callback) {
    ++generation_;
    pending_ = false;
    clearRows();
    searchParams_["page"] = 1;
    resultTitle_->setText(zeroTitle());
    listReports(std::move(callback));
}

bool ListReportScene::pageOnItsWay() const { return pending_ && engine::now() - pendingSince_ < kPageWaitMs; }

void ListReportScene::listReports(YearsCallback callback) {
    if (searchParams_.value("page", 0) <= 0) return;
    if (pageOnItsWay()) return;
    pending_ = true;
    pendingSince_ = engine::now();
    const unsigned gen = generation_;
    std::weak_ptr<char> alive = alive_;
    auto fresh = [this, alive, gen] { return !alive.expired() && gen == generation_; };
    app_.callApi(
        service::data::reports, "GET", searchParams_,
        [this, fresh, callback = std::move(callback)](const json& result) {
            if (!fresh()) return;  // a page of an earlier search
            pending_ = false;
            if (!result.is_object() || result.value("success", false) != true) {
                app_.showMessage(result.is_object() ? result.value("lastError", json()) : json(), "取得判决书列表失败",
                                 std::string("取得判决书列表"));
                return;
            }
            const json response = result.value("response", json());
            if (!response.is_object()) return;
            resultTitle_->setText("共" + shell::valueText(response.value("total", json())) + "份裁判文书");
            searchParams_["page"] = searchParams_.value("page", 0) + 1;
            const json list = response.value("list", json());
            if (!list.is_array()) {
                searchParams_["page"] = -1;
                return;
            }
            if (static_cast<int>(list.size()) < app_.pageSize) searchParams_["page"] = -1;
            const double width = engine::device().contentWidth - 20;
            for (const auto& record : list) {
                if (!record.is_object()) continue;
                const double titleH = engine::measureText(shell::valueText(record.value("title", json())),
                                                          engine::Font::regular(16), width)
                                          .height;
                const double subH = engine::measureText(reportSubLine(record), engine::Font::regular(12), width).height;
                engine::TableRow row;
                row.height = 20 + titleH + 5 + subH;
                row.params = record;
                list_->insertRow(std::move(row));
            }
            if (callback && response.contains("filters")) {
                const json& filters = response["filters"];
                callback(filters.is_object() ? filters.value("year", json()) : json());
            }
        },
        [this, fresh](const json&, std::optional<int> status) {
            if (!fresh()) return;
            pending_ = false;
            // With a handler of its own the caller reports a lost connection;
            // this is callApi's default report.
            if (!status) app_.showMessage(json(), "连线发生异常", std::string("错误"));
        });
}

}  // namespace profiles
