// The filter panel of an entity list: region and court-level chips, the
// two-level cause tree with its expanders or the industry list, and the
// search button that writes the marked values into the search parameters.
// It lies in the list screen's view just right of the visible area; the
// screen slides its view to show it.
#pragma once
#include <engine/display.h>
#include <engine/table.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenes/search/listMembers.h"

#include "shell/filterKit.h"

#include "shell/services.h"

namespace filterPanel {

// The values sent for the marked texts: for each text in order, the
// `valueKey` of every record whose `name` equals it, each record once.
nlohmann::json selectedValues(const nlohmann::json& records, const std::vector<std::string>& selectedTexts,
                              const std::string& valueKey);
// Every record of every category's `list` of a cause tree, in order.
nlohmann::json causeRecords(const nlohmann::json& categories);

}  // namespace filterPanel

class FilterPanel {
public:
    struct Chip {
        std::string text;
        std::shared_ptr<engine::Rect> box;
        std::shared_ptr<engine::Text> label;
        bool selected = false;
    };
    using Item = shell::filterKit::Option;
    using Category = shell::filterKit::Category;

    // `filters` may be null (a response without filter data): then only the
    // title line (centred on `lineY`) and the close button are drawn.
    FilterPanel(const ListMember& member, const nlohmann::json& filters, engine::Group& parent, double lineY,
                std::function<void()> onClose, std::function<void()> onSearch);
    ~FilterPanel();
    FilterPanel(const FilterPanel&) = delete;
    FilterPanel& operator=(const FilterPanel&) = delete;

    static double width();  // the screen width - 40

    // Replaces each of the member's filter lists in `params` with the values
    // marked now (empty for a group the panel does not show).
    void writeSelections(engine::Table& params) const;

    void toggleChip(const std::string& groupKey, std::size_t index);
    void toggleItem(std::size_t index);
    void toggleCategory(std::size_t index);

    const std::vector<Chip>& chips(const std::string& groupKey) const;
    const std::vector<Item>& items() const { return items_; }
    const std::vector<Category>& categories() const { return categories_; }
    const std::shared_ptr<engine::Button>& searchButton() const { return button_; }
    const engine::GroupPtr& group() const { return group_; }

private:
    double buildHeader(const std::string& title, double top);
    double buildChips(const FilterGroup& g, const nlohmann::json& records, double top);
    double buildCauseTree(const nlohmann::json& categories, double top);
    double buildIndustries(const nlohmann::json& records, double top);
    void fitScroll();

    const ListMember& member_;
    nlohmann::json filters_;
    engine::GroupPtr group_;
    std::shared_ptr<engine::ScrollView> scroll_;
    std::vector<std::pair<std::string, std::vector<Chip>>> chipGroups_;
    std::vector<Item> items_;
    std::vector<Category> categories_;
    std::shared_ptr<engine::Button> button_;
    std::function<void()> onClose_, onSearch_;
};
