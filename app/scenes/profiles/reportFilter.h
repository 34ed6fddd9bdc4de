// The case report list's filter panel: five groups of options (year,
// document type, trial procedure, court level, cause of action) drawn one
// under the other as their data arrives, ticks, and the search that writes
// the ticked values into the list's search parameters.
#pragma once
#include <engine/display.h>
#include <engine/widgets.h>

#include <array>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/filterKit.h"

namespace profiles {

struct ReportFilterGroup {
    const char* title;
    const char* key;  // the query key the group's ticks are sent under
    bool categories;  // options grouped under folding categories
};
inline constexpr std::array<ReportFilterGroup, 5> kReportFilterGroups{{
    {"年度", "year", false},
    {"类型", "typeList", false},
    {"审理程序", "instance", false},
    {"法院层级", "courtList", true},
    {"案由", "causeList", true},
}};

// An option's line: its `name`, then "(" + `count` + ")" when it has one.
std::string reportOptionText(const nlohmann::json& option);
// What a reader hears for it: the name, then what its count counts
// ("判决书，7份裁判文书"), not a bare "(7)".
std::string reportOptionName(const nlohmann::json& option);
// Sets each group's key in `searchParams` to its ticked values joined with
// ",", in drawing order, or removes it when none is ticked.
void writeReportFilters(nlohmann::json& searchParams, const std::array<std::vector<std::string>, 5>& ticked);

class ReportFilterPanel {
public:
    struct Hooks {
        std::function<void()> onClose;
        std::function<void()> onSearch;
    };
    // The frame in `parent`, its title centred on `lineY`; no group yet.
    ReportFilterPanel(engine::Group& parent, double lineY, Hooks hooks);
    ~ReportFilterPanel();
    ReportFilterPanel(const ReportFilterPanel&) = delete;
    ReportFilterPanel& operator=(const ReportFilterPanel&) = delete;

    // Draws group `group` (0..4) under everything drawn so far; nothing when
    // `data` holds no options of it.
    void addGroup(std::size_t group, const nlohmann::json& data);
    // Places the search button under the last group, folds every category
    // and shows the button.
    void finish();

    void toggleOption(std::size_t index);
    void toggleCategory(std::size_t index);
    void writeSelections(nlohmann::json& searchParams) const;
    void hideSearchButton();

    struct Option {
        shell::filterKit::Option line;
        std::size_t group;
        nlohmann::json value;
    };
    struct Category {
        shell::filterKit::Category row;
        std::size_t group;
    };
    const std::vector<Option>& options() const { return options_; }
    const std::vector<Category>& categories() const { return categories_; }
    // Group titles drawn, by group; null for a group not drawn.
    const std::array<std::shared_ptr<engine::Group>, 5>& groups() const { return groups_; }
    const std::shared_ptr<engine::Button>& searchButton() const { return button_; }
    const engine::GroupPtr& group() const { return frame_.group; }
    engine::ScrollView& area() const { return *frame_.area; }

private:
    double drawFlat(engine::Group& into, std::size_t group, const nlohmann::json& data, double top);
    double drawCategories(engine::Group& into, std::size_t group, const nlohmann::json& data, double top);
    void fitArea();

    shell::filterKit::Frame frame_;
    Hooks hooks_;
    // Each drawn group in a group of its own, so that what lies under a
    // folding category moves as one.
    std::array<std::shared_ptr<engine::Group>, 5> groups_{};
    std::vector<Option> options_;
    std::vector<Category> categories_;
    std::shared_ptr<engine::Button> button_;
    double bottom_ = 0;  // under everything drawn so far
};

}  // namespace profiles
