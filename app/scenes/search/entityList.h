// The entity list screens listLawyer, listFirm, listCourt, listJudge and
// listCorporate: one screen class driven by a ListMember. The keyword, the
// result count, the sort bar with its drop-down, the paged list of rows and
// the filter panel.
#pragma once
#include <engine/clock.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "scenes/search/entityRow.h"
#include "scenes/search/filterPanel.h"
#include "scenes/search/listMembers.h"
#include "shell/pager.h"
#include "shell/rowList.h"

#include "shell/services.h"

// The query of one page: `t`, `page`, `count`, `sidx` (when the member sends
// it) and the member's filter lists joined with ",".
nlohmann::json searchQuery(const ListMember& member, const engine::Table& searchParams, int sortIndex, int page,
                           int pageSize);

class EntityListScene : public engine::Scene {
public:
    EntityListScene(const shell::Services& services, const ListMember& member);
    ~EntityListScene() override;
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;
    void afterHide() override;

    // The member's page fetch (listLawyers, listFirms, ...): appends page
    // `pageIndex`, then runs `callback` after a successful answer.
    void list(std::function<void()> callback = {});
    // The member's new search (listLawyersNew, ...): from page 1 with the
    // current search parameters and sort.
    void listNew(std::function<void()> callback = {});
    // The filter button and the panel's close button.
    void togglePanel();
    // The sort drop-down.
    void toggleSortMenu();
    void pickSort(int index);  // 1-based

    const ListMember& member() const { return member_; }
    int pageIndex() const { return pager_.page(); }
    int sortIndex() const { return sortIndex_; }
    const engine::Params& searchParams() const { return searchParams_; }
    FilterPanel* panel() const { return panel_.get(); }
    std::shared_ptr<engine::TableView> table() const { return table_; }
    std::shared_ptr<engine::Text> resultTitle() const { return result_; }
    std::shared_ptr<engine::Text> keywordLine() const { return keyword_; }
    std::shared_ptr<engine::Text> emptyLine() const { return emptyLine_; }
    engine::GroupPtr sortMenu() const { return menu_; }

private:
    void freshSearch(const engine::Params& params);
    // A new search as shown before its first page: its keyword, the default
    // sort, no rows.
    void showNewSearch(const std::string& keyword);
    void restart();
    void pageFailed();
    void pageArrived(const nlohmann::json& result, const std::function<void()>& callback);
    void appendRows(const nlohmann::json& rows);
    void clearRows();
    void buildHeader();
    void buildSortBar(double top);
    void buildSortMenu(double top);
    void openProfile(const nlohmann::json& record);
    void setResultTitle(const std::string& total);

    shell::Services svc_;
    const ListMember& member_;
    engine::Params searchParams_;
    int sortIndex_ = 1;
    nlohmann::json filters_;
    std::unique_ptr<FilterPanel> panel_;

    // A page answer of an older search is dropped, and a page already asked
    // for is not asked again.
    shell::Pager pager_;
    bool sliding_ = false;  // a panel slide of this screen runs
    bool leftWithPanel_ = false;

    double headerLine_ = 0, listTop_ = 0;
    std::shared_ptr<engine::Text> keyword_, result_, sortName_, emptyLine_;
    engine::GroupPtr sortBar_, menu_;
    std::shared_ptr<engine::Rect> menuBox_;
    shell::RowList rows_;  // the list's records; the table draws those in view
    std::shared_ptr<engine::TableView> table_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
