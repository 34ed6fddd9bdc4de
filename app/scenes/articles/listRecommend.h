// The second tab's article list "推荐阅读": the category bar, the paged list
// of articles with their pictures, and the search panel with the keyword
// field and the tag chips. A row opens the article's web page.
#pragma once
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <string>
#include <nlohmann/json.hpp>

#include "scenes/articles/articleQuery.h"
#include "scenes/articles/articleSearch.h"
#include "scenes/articles/categoryBar.h"
#include "shell/rowList.h"
#include "shell/services.h"

class ListRecommendScene : public engine::Scene {
public:
    explicit ListRecommendScene(const shell::Services& services);
    ~ListRecommendScene() override;
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;
    void afterHide() override;

    // The next page of the list (a drag past its end).
    void listRecommends();
    // A new list: page 1, no rows, at the top, then the first page.
    void listRecommendsNew();
    // The search icon and the panel's close icon.
    void togglePanel();
    // "搜寻" and the keyword field's return key.
    void searchKeyword();

    const ArticleQuery& query() const { return query_; }
    CategoryBar& categoryBar() { return *bar_; }
    ArticleSearch& searchPanel() { return *panel_; }
    std::shared_ptr<engine::TableView> table() const { return table_; }
    const shell::RowList& rows() const { return rows_; }

private:
    void buildCategories();
    void buildTags();
    // GET `path`; its `response` list goes to `build`, a failure shows its
    // `lastError` or `failure`, titled `title`.
    void fetchList(const std::string& path, const std::string& failure, const std::string& title,
                   std::function<void(const nlohmann::json&)> build);
    void pageArrived(const nlohmann::json& result);
    void chooseFilter(const nlohmann::json& id);
    void chooseTag(const nlohmann::json& id);
    void closePanelThenList();
    void openArticle(const std::string& id);
    void clear();

    shell::Services svc_;
    ArticleQuery query_;
    std::unique_ptr<CategoryBar> bar_;
    std::unique_ptr<ArticleSearch> panel_;
    shell::RowList rows_;
    std::shared_ptr<engine::TableView> table_;
    long visit_ = 0;  // answers for the bar and the chips of an earlier visit are dropped
    bool sliding_ = false;
    bool leftWithPanel_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};
