/*
 * Turns option lists from JSON answers into tickable lines, and the ticks back into comma-joined
 * search parameters. addGroup stacks the groups downward from `bottom_`, the running lower edge,
 * and files their lines and categories in flat vectors whose indices the tap callbacks carry.
 * finish has to follow the last addGroup, since it places the button from `bottom_` and folds what
 * has been drawn by then. From there a fold shifts what lies below it, while ticks stay on the
 * option lines until writeSelections gathers them.
 */
#include "scenes/profiles/reportFilter.h"

#include "shell/accessibleNames.h"
#include "shell/answer.h"
#include "shell/style.h"

using nlohmann::json;

namespace profiles {

namespace {

constexpr double kTitleLeft = 25;  // group titles, flat options and expanders
constexpr const char* kMarkFile = "assets/icon_filter_delete.png";

}  // namespace

// A count of 0 is still written, as in "判决书(0)"; only a null count drops the brackets.
std::string reportOptionText(const json& option) {
    std::string text = shell::valueText(shell::field(option, "name"));
    const json& count = shell::field(option, "count");
    if (!count.is_null()) {
        text += '(';
        text += shell::valueText(count);
        text += ')';
    }
    return text;
}

std::string reportOptionName(const json& option) {
    const json& count = shell::field(option, "count");
    return shell::rowName({shell::valueText(shell::field(option, "name")),
                           count.is_null() ? std::string() : shell::valueText(count) + "份裁判文书"});
}

void writeReportFilters(json& searchParams, const std::array<std::vector<std::string>, 5>& ticked) {
    for (std::size_t g = 0; g < kReportFilterGroups.size(); ++g) {
        const char* key = kReportFilterGroups[g].key;
        // Without ticks the key has to go, or the value of an earlier search would keep filtering.
        // With "2019" and "2020" ticked, `year` becomes "2019,2020".
        if (ticked[g].empty()) {
            searchParams.erase(key);
            continue;
        }
        std::string joined;
        for (const auto& v : ticked[g]) {
            if (!joined.empty()) joined += ',';
            joined += v;
        }
        searchParams[key] = joined;
    }
}

ReportFilterPanel::ReportFilterPanel(engine::Group& parent, double lineY, Hooks hooks) : hooks_(std::move(hooks)) {
    frame_ = shell::filterKit::makeFrame(parent, 10, lineY, true, [this] { if (hooks_.onClose) hooks_.onClose(); });
}

// The callbacks inside the frame hold a bare `this`, so the frame leaves its parent together with
// the panel.
ReportFilterPanel::~ReportFilterPanel() {
    if (frame_.group) frame_.group->removeSelf();
}

// Groups must be added in ascending index order: a fold moves the groups with a higher index,
// taking them to lie below. A second answer for a group already drawn is ignored.
void ReportFilterPanel::addGroup(std::size_t group, const json& answer) {
    if (group >= kReportFilterGroups.size() || groups_[group] || !answer.is_array() || answer.empty()) return;
    // The group's options (list), a category (object) and its options (list): each list bounded.
    const json data = shell::firstEntries(answer, shell::kFilterOptions, 3);
    const auto& spec = kReportFilterGroups[group];
    auto into = engine::Group::make(&frame_.area->content());
    into->setPosition(0, bottom_);
    const double titleBottom = shell::filterKit::groupTitle(*into, spec.title, kTitleLeft, 0, 0);
    const double bottom = spec.categories ? drawCategories(*into, group, data, titleBottom)
                                          : drawFlat(*into, group, data, titleBottom);
    groups_[group] = into;
    // The draw methods measure from the group's own origin, so their result is a height to add:
    // after groups of 85 and 220 points the next one starts at 305.
    bottom_ += bottom;
}

// With `top` 30 and two labels 20 high, the lines start at 35 and 60 and the result is 85.
double ReportFilterPanel::drawFlat(engine::Group& into, std::size_t group, const json& data, double top) {
    double y = top;
    for (const auto& option : data) {
        if (!option.is_object()) continue;
        // The callback keeps the index, not a reference, because `options_` may reallocate as
        // later options are pushed.
        const std::size_t index = options_.size();
        auto line = shell::filterKit::makeOption(into, reportOptionText(option), kTitleLeft, y + 5, kMarkFile, false,
                                                 [this, index] { toggleOption(index); }, reportOptionName(option));
        y += 5 + line.label->height();
        options_.push_back({std::move(line), group, shell::field(option, "value")});
    }
    return y + 5;
}

double ReportFilterPanel::drawCategories(engine::Group& into, std::size_t group, const json& data, double top) {
    double next = top + 10, bottom = top;
    for (const auto& c : data) {
        if (!c.is_object()) continue;
        const std::size_t index = categories_.size();
        auto row = shell::filterKit::makeCategory(into, shell::valueText(shell::field(c, "name")), kTitleLeft, next,
                                                  [this, index] { toggleCategory(index); });
        const json& list = shell::field(c, "list");
        if (list.is_array()) {
            for (const auto& option : list) {
                if (!option.is_object()) continue;
                const std::size_t at = options_.size();
                auto line = shell::filterKit::addCategoryOption(row, reportOptionText(option), kMarkFile,
                                                                [this, at] { toggleOption(at); },
                                                                reportOptionName(option));
                options_.push_back({std::move(line), group, shell::field(option, "value")});
            }
        }
        // Measured only now that the options are in the row. From `top` 30 the first category
        // starts at 40; if it is 100 high, the second starts at 150.
        bottom = next + shell::filterKit::openHeight(row);
        next = bottom + 10;
        categories_.push_back({std::move(row), group});
    }
    return bottom + 10;
}

void ReportFilterPanel::finish() {
    // Made before the folding below, so that toggleCategory carries it along with the groups.
    button_ = shell::filterKit::searchButton(frame_.area->content(), bottom_ + 15, [this] {
        if (hooks_.onSearch) hooks_.onSearch();
    });
    button_->setVisible(false);
    // Drawn open; folded once, so the panel starts with every category closed.
    for (std::size_t i = 0; i < categories_.size(); ++i) toggleCategory(i);
    button_->setVisible(true);
    fitArea();
}

void ReportFilterPanel::toggleOption(std::size_t index) {
    if (index >= options_.size()) return;
    auto& line = options_[index].line;
    shell::filterKit::showTick(line, !line.selected);
}

void ReportFilterPanel::toggleCategory(std::size_t index) {
    if (index >= categories_.size()) return;
    auto& cat = categories_[index];
    // The change in height, negative on closing: folding away 60 points moves what follows up by
    // 60.
    const double delta = shell::filterKit::setOpen(cat.row, !cat.row.open);
    // Everything under it moves: the later categories of its group and every
    // later group (the court levels push the causes), and the button.
    for (std::size_t j = index + 1; j < categories_.size(); ++j)
        if (categories_[j].group == cat.group) categories_[j].row.row->setY(categories_[j].row.row->y() + delta);
    // Categories of these groups sit inside them and ride along, which is why the loop above keeps
    // to the folded category's own group; moving both would shift them twice.
    for (std::size_t g = cat.group + 1; g < groups_.size(); ++g)
        if (groups_[g]) groups_[g]->setY(groups_[g]->y() + delta);
    bottom_ += delta;
    if (button_) {
        button_->setY(button_->y() + delta);
        // A fold or unfold also brings back a button that hideSearchButton has hidden.
        button_->setVisible(true);
    }
    fitArea();
}

// Ticks inside a folded category count too, as `options_` is read whatever is open. A ticked
// option with a null value sends nothing.
void ReportFilterPanel::writeSelections(json& searchParams) const {
    std::array<std::vector<std::string>, 5> ticked;
    for (const auto& o : options_)
        if (o.line.selected && !o.value.is_null()) ticked[o.group].push_back(shell::valueText(o.value));
    writeReportFilters(searchParams, ticked);
}

void ReportFilterPanel::hideSearchButton() {
    if (button_) button_->setVisible(false);
}

void ReportFilterPanel::fitArea() {
    // Until finish has made the button there is no lower end to fit the scroll area to.
    if (button_) shell::filterKit::fitArea(*frame_.area, *button_);
}

}  // namespace profiles
