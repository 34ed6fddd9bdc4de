// The see-all list: one ranked list of a profile in full; a row opens the
// case report list for it.
#pragma once
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "shell/pager.h"
#include "shell/rowList.h"

#include "shell/services.h"

namespace profiles {

// The case report parameters of a tapped row.
nlohmann::json moreRowReportParams(const nlohmann::json& id, const nlohmann::json& baseType,
                                   const nlohmann::json& name, const nlohmann::json& relType,
                                   const nlohmann::json& row);
// A name as one line of `maxWidth`: shrunk down to 12 points, then cut with "…".
struct FittedLine {
    std::string text;
    double fontSize = 16;
};
FittedLine fitOneLine(const std::string& text, double fontSize, double maxWidth);

class MoreScene : public engine::Scene {
public:
    explicit MoreScene(const shell::Services& services);
    void beforeShow(const engine::Params& params) override;
    void afterShow(const engine::Params& params) override;

    engine::TableView& list() const { return *list_; }
    engine::Text& heading() const { return *heading_; }

private:
    void buildPage();
    void showList(const engine::Params& params);
    void renderRow(const engine::RowRenderEvent& e);
    void rowTouched(const engine::RowTouchEvent& e);

    shell::Services svc_;
    std::shared_ptr<engine::Text> heading_;
    shell::RowList rows_;  // the see-all rows; the table draws those in view
    std::shared_ptr<engine::TableView> list_;
    nlohmann::json id_, name_, baseType_, relType_;
    double rowHeight_ = 0, countColumn_ = 0;
    shell::Pager pager_;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace profiles
