/*
 * Builds the filter panel from the groups of a search answer and turns the user's marks back into
 * query values. The constructor stacks the member's groups from top to bottom, each builder
 * returning the y at which the next may start, and puts the search button below them. Taps change
 * only the marks on chips and items; nothing reaches the query until the search callback's owner
 * calls writeSelections. Options are tracked by their text, so equal names are marked together and
 * matched by name against the records when values are collected. Cause options and industries
 * share items_, while chips are kept per group.
 */
#include "scenes/search/filterPanel.h"

#include <engine/platform.h>

#include <algorithm>
#include "shell/answer.h"
#include "shell/style.h"

namespace filterPanel {

using nlohmann::json;

// Collects valueKey from the records whose name is among the selected texts, in the order of those
// texts. Two records that share a name both count, but each record is taken once, by its address,
// even if the text is repeated: for A with id 1 and A with id 2, the texts [A, A] give [1, 2].
json selectedValues(const json& records, const std::vector<std::string>& selectedTexts, const std::string& valueKey) {
    json out = json::array();
    if (!records.is_array()) return out;
    std::vector<const json*> taken;
    for (const auto& text : selectedTexts) {
        for (const auto& r : records) {
            if (!r.is_object() || r.value("name", json()) != json(text) || !r.contains(valueKey)) continue;
            if (std::find(taken.begin(), taken.end(), &r) != taken.end()) continue;
            taken.push_back(&r);
            out.push_back(r[valueKey]);
        }
    }
    return out;
}

// Flattens the categories into one array of their options, in order; a category without a list
// array adds nothing.
json causeRecords(const json& categories) {
    json out = json::array();
    if (!categories.is_array()) return out;
    for (const auto& c : categories) {
        if (!c.is_object()) continue;
        const auto it = c.find("list");
        if (it == c.end() || !it->is_array()) continue;
        for (const auto& r : *it) out.push_back(r);
    }
    return out;
}

}  // namespace filterPanel

namespace {

using nlohmann::json;


constexpr double kHeaderLeft = 20;
constexpr const char* kCheck = "assets/icon-check.png";

std::string nameOf(const json& record) {
    // On a json value that is not an object, find returns end, so a malformed record gives an
    // empty name instead of an exception.
    const auto it = record.find("name");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

const json& groupOf(const json& filters, const std::string& key) {
    // A static null lets the function return a reference that stays valid. Null means the group is
    // missing or not an array; an empty array is returned as it is, so its title still appears.
    static const json none;
    if (!filters.is_object()) return none;
    const auto it = filters.find(key);
    return it != filters.end() && it->is_array() ? *it : none;
}

}  // namespace

double FilterPanel::width() { return shell::filterKit::panelWidth(); }

FilterPanel::FilterPanel(const ListMember& member, const json& filters, engine::Group& parent, double lineY,
                         std::function<void()> onClose, std::function<void()> onSearch)
    // Groups of the answer (object), their options (list), a cause
    // category (object) and its options (list): each list bounded.
    : member_(member), filters_(shell::firstEntries(filters, shell::kFilterOptions, 4)), onClose_(std::move(onClose)), onSearch_(std::move(onSearch)) {
    // Title line, level with the list's back button (at `lineY`).
    auto frame = shell::filterKit::makeFrame(parent, 5, lineY, filters_.is_object(), [this] { if (onClose_) onClose_(); });
    group_ = frame.group;
    scroll_ = frame.area;
    // Without a filters object the panel is just its frame: no groups and no search button, so
    // button_ stays null and fitScroll does nothing.
    if (!filters_.is_object()) return;

    // y is the running bottom edge: each group's title starts where the group before it ended.
    double y = 0;
    bool hasTree = false;
    for (const auto& g : member_.filterGroups) {
        const json& records = groupOf(filters_, g.key);
        if (records.is_null()) continue;  // a group the response does not carry
        const double headerBottom = buildHeader(g.title, y);
        switch (g.kind) {
            case FilterKind::Chips: y = buildChips(g, records, headerBottom); break;
            case FilterKind::CauseTree: y = buildCauseTree(records, headerBottom); hasTree = true; break;
            case FilterKind::Industries: y = buildIndustries(records, headerBottom); break;
        }
    }

    button_ = shell::filterKit::searchButton(scroll_->content(), y + 20, [this] { if (onSearch_) onSearch_(); });

    if (hasTree) {
        // Laid out open; closing every category once stacks the rows and
        // brings the button up under them before it shows.
        button_->setVisible(false);
        // The button has to exist by now, because each closing moves it up by the height that
        // category gives back.
        for (std::size_t i = 0; i < categories_.size(); ++i) toggleCategory(i);
        button_->setVisible(true);
    }
    fitScroll();
}

FilterPanel::~FilterPanel() {
    // The group hangs in the parent view, which outlives the panel when a new search replaces it;
    // without this the old panel would stay on screen.
    if (group_) group_->removeSelf();
}

double FilterPanel::buildHeader(const std::string& title, double top) {
    return shell::filterKit::groupTitle(scroll_->content(), title, kHeaderLeft, 5, top);
}

double FilterPanel::buildChips(const FilterGroup& g, const json& records, double top) {
    auto& content = scroll_->content();
    const double limit = width() - 10;
    chipGroups_.push_back({g.key, {}});
    // This reference holds only while chipGroups_ does not grow, which is so for the rest of the
    // method.
    auto& chips = chipGroups_.back().second;
    double x = kHeaderLeft, lineTop = top + 10, boxH = 0, textH = 0;
    for (const auto& r : records) {
        const std::string text = nameOf(r);
        const engine::Size size = engine::measureText(text, engine::Font::regular(style::kCaptionText));
        const double boxW = size.width + 10;
        boxH = size.height + 4;
        textH = size.height;
        // With a panel width of 260 the limit is 250: chips 100 wide go at 20 and 125, and a third
        // at 230 would end at 330, so it wraps to the next line. The first test keeps a chip wider
        // than the limit at the start of its line instead of leaving an empty line above it.
        if (x > kHeaderLeft && x + boxW > limit) {
            x = kHeaderLeft;
            lineTop += boxH + 5;
        }
        Chip chip;
        chip.text = text;
        chip.box = engine::Rect::make(&content, {.x = x + boxW / 2, .y = lineTop + boxH / 2, .width = boxW,
                                                 .height = boxH, .fill = style::kWhite,
                                                 .stroke = {1, style::kChipBorder, {}}});
        chip.box->setLabel(text);
        chip.label = engine::Text::make(&content, {.text = text, .x = x + boxW / 2, .y = lineTop + boxH / 2,
                                                   .font = engine::Font::regular(style::kCaptionText), .color = style::kControlGrey});
        const std::size_t index = chips.size();
        const std::string key = g.key;
        // The tap carries the group key and index, not a pointer, because the vector of chips may
        // move its elements as it grows.
        chip.box->onTap([this, key, index] { toggleChip(key, index); });
        chips.push_back(std::move(chip));
        x += boxW + 5;
    }
    if (chips.empty()) return top + 10;
    return lineTop + boxH + textH / 2 + 10;
}

double FilterPanel::buildCauseTree(const json& categories, double top) {
    auto& content = scroll_->content();
    double next = top + 10;
    double bottom = top;
    for (const auto& c : categories) {
        if (!c.is_object()) continue;
        // Taken after the check for an object, so a skipped entry uses no number and the index
        // matches the place the category gets in categories_ at the end of the loop.
        const std::size_t index = categories_.size();
        Category cat = shell::filterKit::makeCategory(content, nameOf(c), kHeaderLeft, next,
                                                      [this, index] { toggleCategory(index); });
        if (const auto it = c.find("list"); it != c.end() && it->is_array()) {
            for (const auto& r : *it) {
                // Counts through items_ as a whole, across categories, which is the number
                // toggleItem expects.
                const std::size_t item = items_.size();
                items_.push_back(shell::filterKit::addCategoryOption(cat, nameOf(r), kCheck,
                                                                     [this, item] { toggleItem(item); }));
            }
        }
        bottom = next + shell::filterKit::openHeight(cat);
        // The gap of 10 separates categories and is not part of the returned bottom; with no
        // usable category the result is top itself.
        next = bottom + 10;
        categories_.push_back(std::move(cat));
    }
    return bottom;
}

double FilterPanel::buildIndustries(const json& records, double top) {
    auto& content = scroll_->content();
    double y = top;
    for (const auto& r : records) {
        const std::size_t index = items_.size();
        Item item = shell::filterKit::makeOption(content, nameOf(r), kHeaderLeft, y + 5, kCheck, true,
                                                 [this, index] { toggleItem(index); });
        // With labels 15 high, options sit at top + 5 and top + 25, and two of them end the group
        // at top + 40.
        y += 5 + item.label->height();
        items_.push_back(std::move(item));
    }
    return y;
}

const std::vector<FilterPanel::Chip>& FilterPanel::chips(const std::string& groupKey) const {
    static const std::vector<Chip> none;
    for (const auto& [key, chips] : chipGroups_)
        if (key == groupKey) return chips;
    return none;
}

// Flips the tapped chip and gives the same state to every chip of that group with the same text,
// because selectedValues matches by name and could not tell them apart.
void FilterPanel::toggleChip(const std::string& groupKey, std::size_t index) {
    for (auto& [key, chips] : chipGroups_) {
        if (key != groupKey || index >= chips.size()) continue;
        const bool on = !chips[index].selected;
        const std::string text = chips[index].text;
        for (auto& chip : chips) {
            if (chip.text != text) continue;
            chip.selected = on;
            chip.box->setStroke({1, on ? style::kRed : style::kChipBorder, {}});
            chip.label->setColor(on ? style::kRed : style::kControlGrey);
        }
    }
}

// Same rule as for chips, but over the whole of items_: a cause listed under two categories is
// ticked or cleared in both.
void FilterPanel::toggleItem(std::size_t index) {
    if (index >= items_.size()) return;
    const bool on = !items_[index].selected;
    const std::string text = items_[index].text;
    for (auto& item : items_)
        if (item.text == text) shell::filterKit::showTick(item, on);
}

void FilterPanel::toggleCategory(std::size_t index) {
    if (index >= categories_.size()) return;
    Category& cat = categories_[index];
    // setOpen returns the change in height, negative on closing. If closing the first category
    // gives -60, the later categories and the button all move up by 60, and the scroll area is
    // fitted again.
    const double delta = shell::filterKit::setOpen(cat, !cat.open);
    for (std::size_t j = index + 1; j < categories_.size(); ++j) categories_[j].row->setY(categories_[j].row->y() + delta);
    if (button_) button_->setY(button_->y() + delta);
    fitScroll();
}

void FilterPanel::fitScroll() {
    // Called during construction too, through toggleCategory, so it checks that both parts exist.
    if (scroll_ && button_) shell::filterKit::fitArea(*scroll_, *button_);
}

// Writes a value for every group of the member, an empty array when nothing is marked or the
// answer lacked the group, so a choice the user has cleared does not linger in params from an
// earlier search.
void FilterPanel::writeSelections(engine::Table& params) const {
    for (const auto& g : member_.filterGroups) {
        const json& records = groupOf(filters_, g.key);
        std::vector<std::string> marked;
        json values = json::array();
        if (!records.is_null()) {
            if (g.kind == FilterKind::Chips) {
                for (const auto& chip : chips(g.key))
                    if (chip.selected) marked.push_back(chip.text);
                values = filterPanel::selectedValues(records, marked, "id");
            } else {
                // items_ may hold options of more than one group; selectedValues keeps only the
                // texts that name a record of this group.
                for (const auto& item : items_)
                    if (item.selected) marked.push_back(item.text);
                // Cause options lie one level down, inside their categories, and must be flattened
                // before they can be matched by name.
                const json flat = g.kind == FilterKind::CauseTree ? filterPanel::causeRecords(records) : records;
                values = filterPanel::selectedValues(flat, marked, "value");
            }
        }
        params.set(g.key, values);
    }
}
