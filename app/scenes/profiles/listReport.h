// The case report list: the judgments that link a profiled entity with one
// related item, paged, with a heading naming the two.
#pragma once
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "scenes/profiles/reportFilter.h"
#include "shell/pager.h"
#include "shell/rowList.h"

#include "shell/services.h"

namespace profiles {

// The query of a fresh search: page 1, `pageSize` rows, the screen
// parameters the service needs, and `key` in place of `relType`.
nlohmann::json reportSearchParams(const engine::Table& params, int pageSize);
// name + "与" + rel, a missing part counting as empty.
std::string reportHeading(const engine::Table& params);
// The line under a judgment's title: court and case number.
std::string reportSubLine(const nlohmann::json& record);

class ListReportScene : public engine::Scene {
public:
    using YearsCallback = std::function<void(const nlohmann::json& years)>;
    explicit ListReportScene(const shell::Services& services);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void afterHide() override;

    // Fetches and appends page `page`; nothing while `page` is not positive
    // or a page is still on its way.
    void pageFailed();
    void listReports(YearsCallback callback = {});
    // Starts again from page 1 with the current search parameters.
    void listReportsNew(YearsCallback callback = {});

    const nlohmann::json& searchParams() const { return searchParams_; }
    // The year options of the first page of the fresh search (the filter
    // panel is built from them).
    const nlohmann::json& yearOptions() const { return yearOptions_; }
    engine::TableView& list() const { return *list_; }
    // The filter panel of the fresh search; null until its first page came.
    ReportFilterPanel* filterPanel() const { return panel_.get(); }
    engine::Text& heading() const { return *heading_; }
    engine::Text& resultTitle() const { return *resultTitle_; }

private:
    void freshSearch(const engine::Params& params);
    void buildFilterPanel(const nlohmann::json& years, nlohmann::json initialParams);
    void requestFilterGroup(std::size_t group);
    void filterSearch();
    void closePanel();
    void placeList();
    void clearRows();
    void renderRow(const engine::RowRenderEvent& e);
    void rowTouched(const engine::RowTouchEvent& e);

    shell::Services svc_;
    std::shared_ptr<engine::Text> heading_, resultTitle_;
    // The judgments listed; the table draws those in view.
    shell::RowList rows_{[this](const engine::RowRenderEvent& e) { renderRow(e); }};
    std::shared_ptr<engine::TableView> list_;
    double listTop_ = -1;
    nlohmann::json searchParams_ = nlohmann::json::object();
    nlohmann::json yearOptions_;
    shell::Pager pager_;
    std::unique_ptr<ReportFilterPanel> panel_;
    nlohmann::json filterParams_;  // the fresh search's parameters the filter requests ask with
    int panelBuild_ = 0;           // answers for a panel since discarded are dropped
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace profiles
