// The search overlay "search": the category's title band, a keyword field
// with suggestions, the category's last ten keywords, and the search that
// opens the category's list.
#pragma once
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <nlohmann/json.hpp>

#include "shell/inputs.h"
#include "shell/rowList.h"

#include "shell/services.h"
class HomeScene;
struct SearchCategory;

class SearchScene : public engine::Scene {
public:
    explicit SearchScene(const shell::Services& services);
    void onCreate(const engine::Params& params) override;
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;
    void beforeHide() override;
    void afterHide() override;

    // Runs the search for the field's text (return key, search button,
    // history row, picked suggestion).
    void search();
    // The close button: back down to home.
    void close();

    const nlohmann::json& history() const { return history_; }
    const shell::InputPtr& field() const { return input_; }
    std::shared_ptr<engine::TableView> historyList() const { return list_; }

private:
    void fillBand();
    void fillHistory();

    shell::Services svc_;
    SearchCategory* info_ = nullptr;
    HomeScene* home_ = nullptr;
    nlohmann::json history_;
    shell::InputPtr input_ = std::make_shared<shell::InputInfo>();
    double bandHeight_ = 40;
    std::shared_ptr<engine::Rect> band_;
    std::shared_ptr<engine::Image> icon_;
    std::shared_ptr<engine::Text> title_;
    std::shared_ptr<engine::Image> searchButton_;
    shell::RowList rows_;  // the category's keywords, newest first
    std::shared_ptr<engine::TableView> list_;
};
