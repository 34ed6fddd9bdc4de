/*
 * Builds the filter panel from the member's filter groups and turns the marked entries back into
 * the values a search sends. The constructor lays the groups out downwards in a scroll view, each
 * builder taking the y where it starts and returning the y where the next may begin, and puts the
 * search button last. Taps change only the selected flags and the look of chips and items;
 * writeSelections later collects the marked texts and looks them up in the panel's own copy of the
 * filter data. Selection therefore works by name: entries with equal text are marked together and
 * all their values are sent.
 */
#include "scenes/search/filterPanel.h"

#include <engine/platform.h>

#include <algorithm>
#include "shell/style.h"

namespace filterPanel {

using nlohmann::json;

// Records are remembered by address, not by value. If two records are both named "A" and the
// marked texts are "A", "A", the first text takes both records and the second adds nothing, so two
// values come out. Two different records with the same value still yield it twice.
json selectedValues(const json& records, const std::vector<std::string>& selectedTexts, const std::string& valueKey) {
    json out = json::array();
    if (!records.is_array()) return out;
    std::vector<const json*> taken;
    for (const auto& text : selectedTexts) {
        for (const auto& r : records) {
            // A record without a name compares as null and so matches no text, not even an empty
            // one. The check for `valueKey` must come before the read below, because indexing a
            // const json object with an absent key is undefined.
            if (!r.is_object() || r.value("name", json()) != json(text) || !r.contains(valueKey)) continue;
            if (std::find(taken.begin(), taken.end(), &r) != taken.end()) continue;
            taken.push_back(&r);
            out.push_back(r[valueKey]);
        }
    }
    return out;
}

// Returns copies of the records, so a caller that keeps pointers or references into the result
// must keep the result alive.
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
constexpr double kIcon = 13;
constexpr double kItemIndent = kHeaderLeft + kIcon + 20;  // items start 20 right of the expander

// An absent or non-string name becomes empty text; the entry is still drawn, which keeps the
// builders' indexes simple.
std::string nameOf(const json& record) {
    const auto it = record.find("name");
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Gives a null value for a group that is absent or not an array, and callers test for that to skip
// it. An empty array is not null, so such a group still gets its header. The static null keeps the
// returned reference valid.
const json& groupOf(const json& filters, const std::string& key) {
    static const json none;
    if (!filters.is_object()) return none;
    const auto it = filters.find(key);
    return it != filters.end() && it->is_array() ? *it : none;
}

}  // namespace

double FilterPanel::width() { return engine::device().contentWidth - 40; }

// The order matters: the builders draw into scroll_, the button is placed from the y they return,
// and toggleCategory moves the button, so the closing pass comes last. `member` is kept by
// reference and must outlive the panel, while `filters` is copied.
FilterPanel::FilterPanel(const ListMember& member, const json& filters, engine::Group& parent, double lineY,
                         std::function<void()> onClose, std::function<void()> onSearch)
    : member_(member), filters_(filters), onClose_(std::move(onClose)), onSearch_(std::move(onSearch)) {
    const auto& d = engine::device();
    const double W = d.contentWidth, H = d.contentHeight, P = width();
    group_ = engine::Group::make(&parent);
    group_->setName("filterPanel");
    group_->setPosition(W, 0);  // just right of the visible area
    auto bg = engine::Rect::make(group_, {.x = P / 2, .y = H / 2, .width = P, .height = H, .fill = style::kPanelBeige});
    bg->onTouch([](const engine::TouchEvent&) { return true; });
    bg->onTap([] {});
    bg->setAccessibleRole(engine::AccessibleRole::Hidden);  // it only keeps taps from the list beneath

    // Title line, level with the list's back button (at `lineY`).
    auto title = engine::Text::make(group_, {.text = "过滤搜寻条件", .font = engine::Font::regular(style::kBodyText)});
    title->setAnchor(0, 0.5);
    title->setPosition(5, lineY);
    auto close = engine::Image::make(group_, {.file = "assets/icon_close.png", .x = P - 5 - 15, .y = lineY,
                                              .width = 30, .height = 30});
    close->setLabel("关闭过滤");
    close->onTap([this] { if (onClose_) onClose_(); });
    // From here on scroll_ and button_ stay null, which fitScroll checks for. writeSelections
    // still works and writes an empty list for each group.
    if (!filters_.is_object()) return;

    const double top = lineY + title->height() / 2 + 10;
    scroll_ = engine::ScrollView::make(group_, {.left = 0, .top = top, .width = P, .height = H - top, .listener = {}});
    double y = 0;
    bool hasTree = false;
    for (const auto& g : member_.filterGroups) {
        const json& records = groupOf(filters_, g.key);
        if (records.is_null()) continue;  // a group the response does not carry
        const double headerBottom = buildHeader(g.title, y);
        switch (g.kind) {
            case FilterKind::Chips: y = buildChips(g, records, headerBottom); break;
            // Opening or closing a category moves only the later categories and the button, so a
            // cause tree has to be the last group drawn; anything a later group put below it would
            // stay in place.
            case FilterKind::CauseTree: y = buildCauseTree(records, headerBottom); hasTree = true; break;
            case FilterKind::Industries: y = buildIndustries(records, headerBottom); break;
        }
    }

    engine::ButtonOptions b;
    b.width = P - 20;
    // fitScroll uses the same 45 when it works out the scroll height, so the two must change
    // together.
    b.height = 45;
    b.x = 10 + b.width / 2;
    b.y = y + 20 + b.height / 2;
    b.label = "搜寻";
    b.font = engine::Font::regular(style::kTitleText);
    b.labelColor = b.labelOverColor = style::kWhite;
    b.fill = style::kNavy;
    b.overFill = style::kPanelButtonOver;
    b.onRelease = [this] { if (onSearch_) onSearch_(); };
    button_ = engine::Button::make(&scroll_->content(), std::move(b));

    if (hasTree) {
        // Laid out open; closing every category once stacks the rows and
        // brings the button up under them before it shows.
        button_->setVisible(false);
        for (std::size_t i = 0; i < categories_.size(); ++i) toggleCategory(i);
        button_->setVisible(true);
    }
    fitScroll();
}

// The tap handlers capture `this`, so the display objects must go when the panel does.
FilterPanel::~FilterPanel() {
    if (group_) group_->removeSelf();
}

// Needs scroll_ to exist. The accent bar is centred on x = 10 and 10 wide, so it covers 5 to 15
// and leaves 5 before the title.
double FilterPanel::buildHeader(const std::string& title, double top) {
    auto& content = scroll_->content();
    auto name = engine::Text::make(&content, {.text = title, .font = engine::Font::regular(style::kBodyText)});
    name->setAnchor(0, 0);
    name->setPosition(kHeaderLeft, top);
    engine::Rect::make(&content, {.x = 10, .y = top + name->height() / 2, .width = 10, .height = name->height(),
                                  .fill = style::kPanelAccent});
    return top + name->height();
}

double FilterPanel::buildChips(const FilterGroup& g, const json& records, double top) {
    auto& content = scroll_->content();
    const double limit = width() - 10;
    chipGroups_.push_back({g.key, {}});
    // This reference holds only until chipGroups_ grows again, which does not happen within this
    // method.
    auto& chips = chipGroups_.back().second;
    double x = kHeaderLeft, lineTop = top + 10, boxH = 0, textH = 0;
    for (const auto& r : records) {
        const std::string text = nameOf(r);
        const engine::Size size = engine::measureText(text, engine::Font::regular(style::kCaptionText));
        const double boxW = size.width + 10;
        boxH = size.height + 4;
        textH = size.height;
        // A chip that is first on its line never wraps, so one wider than the panel does not leave
        // an empty line above it. With a limit of 270, a chip 80 wide at x = 200 would end at 280
        // and moves to the next line at x = 20.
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
        // Captures the key and index rather than a pointer, because the vectors may move their
        // elements as more chips and groups are added.
        chip.box->onTap([this, key, index] { toggleChip(key, index); });
        chips.push_back(std::move(chip));
        x += boxW + 5;
    }
    if (chips.empty()) return top + 10;
    return lineTop + boxH + textH / 2 + 10;
}

// The tap handler takes the current size of items_ as the item's index, so the caller must append
// the returned item to items_ before making another one; otherwise taps would toggle the wrong
// entry.
FilterPanel::Item FilterPanel::makeItem(engine::Group& parent, const std::string& text, double left, double top) {
    Item item;
    item.text = text;
    item.label = engine::Text::make(&parent, {.text = text, .font = engine::Font::regular(style::kCaptionText), .color = style::kControlGrey});
    item.label->setAnchor(0, 0);
    item.label->setPosition(left, top);
    const double h = item.label->height();
    // The strip is fully transparent but hit-testable and runs from the label's left edge to the
    // panel's right edge, so a tap beside a short text also marks the item.
    auto strip = engine::Rect::make(&parent, {.x = (left + width()) / 2, .y = top + h / 2, .width = width() - left,
                                              .height = h, .fill = engine::Color{1, 1, 1, 0}});
    strip->setHitTestable(true);
    strip->setLabel(text);
    const std::size_t index = items_.size();
    strip->onTap([this, index] { toggleItem(index); });
    item.check = engine::Image::make(&parent, {.file = "assets/icon-check.png", .width = kIcon, .height = kIcon});
    item.check->setAnchor(0, 0.5);
    item.check->setPosition(left + item.label->width() + 5, top + h / 2);
    item.check->setVisible(false);
    return item;
}

// Item positions are relative to their category's row, so moving a row carries its items along.
// With `top` at 0 and two items 15 high, the first row sits at 10, its block is 50 high and the
// next row starts at 83. Once closed, that next row moves up to 33, which is 10 below the first
// icon.
double FilterPanel::buildCauseTree(const json& categories, double top) {
    auto& content = scroll_->content();
    double next = top + 10;
    double bottom = top;
    for (const auto& c : categories) {
        if (!c.is_object()) continue;
        Category cat;
        cat.name = nameOf(c);
        cat.row = engine::Group::make(&content);
        cat.row->setPosition(0, next);
        cat.closeIcon = engine::Image::make(cat.row, {.file = "assets/icon_filter_close.png", .width = kIcon,
                                                      .height = kIcon});
        cat.openIcon = engine::Image::make(cat.row, {.file = "assets/icon_filter_open.png", .width = kIcon,
                                                     .height = kIcon});
        for (auto& icon : {cat.closeIcon, cat.openIcon}) {
            icon->setAnchor(0, 0);
            icon->setPosition(kHeaderLeft, 0);
        }
        cat.openIcon->setVisible(false);
        const double nameLeft = kHeaderLeft + kIcon + 5;
        cat.label = engine::Text::make(cat.row, {.text = cat.name, .font = engine::Font::regular(style::kCaptionText),
                                                 .width = width() - nameLeft - 10, .color = style::kControlGrey});
        cat.label->setAnchor(0, 0.5);
        cat.label->setPosition(nameLeft, kIcon / 2);
        cat.label->setLabel(cat.name);
        // Taken before the category is appended, so it equals its final position; entries skipped
        // above use up no index.
        const std::size_t index = categories_.size();
        cat.label->onTap([this, index] { toggleCategory(index); });

        cat.items = engine::Group::make(cat.row);
        double y = kIcon;
        if (const auto it = c.find("list"); it != c.end() && it->is_array()) {
            for (const auto& r : *it) {
                Item item = makeItem(*cat.items, nameOf(r), kItemIndent, y + 10);
                y += 10 + item.label->height();
                items_.push_back(std::move(item));
            }
        }
        // Covers the items and the gaps above them but not the icon line, which stays visible when
        // the category is closed.
        cat.blockHeight = y - kIcon;
        bottom = next + y;
        next = bottom + 10;
        categories_.push_back(std::move(cat));
    }
    return bottom;
}

// These items go into the same items_ list as those of a cause tree, so toggleItem and
// writeSelections handle both alike.
double FilterPanel::buildIndustries(const json& records, double top) {
    auto& content = scroll_->content();
    double y = top;
    for (const auto& r : records) {
        Item item = makeItem(content, nameOf(r), kHeaderLeft, y + 5);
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

// The new state comes from the tapped chip and is then given to every chip of the group with the
// same text. This keeps the display in line with selectedValues, which sends all records of that
// name.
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

void FilterPanel::showItem(Item& item) {
    item.check->setVisible(item.selected);
    item.label->setColor(item.selected ? style::kRed : style::kControlGrey);
}

// Matches by text across the whole list, so a cause that appears under several categories is
// marked or cleared in all of them, including closed ones.
void FilterPanel::toggleItem(std::size_t index) {
    if (index >= items_.size()) return;
    const bool on = !items_[index].selected;
    const std::string text = items_[index].text;
    for (auto& item : items_) {
        if (item.text != text) continue;
        item.selected = on;
        showItem(item);
    }
}

// Flips the state and shifts what lies below by the block height. Closing blocks of 60 and 40 in
// turn moves the second row up by 60 and the button by 100. Items in a closed category keep their
// marks and still count in writeSelections.
void FilterPanel::toggleCategory(std::size_t index) {
    if (index >= categories_.size()) return;
    Category& cat = categories_[index];
    cat.open = !cat.open;
    cat.items->setVisible(cat.open);
    cat.closeIcon->setVisible(cat.open);
    cat.openIcon->setVisible(!cat.open);
    const double delta = cat.open ? cat.blockHeight : -cat.blockHeight;
    for (std::size_t j = index + 1; j < categories_.size(); ++j) categories_[j].row->setY(categories_[j].row->y() + delta);
    if (button_) button_->setY(button_->y() + delta);
    fitScroll();
}

void FilterPanel::fitScroll() {
    if (!scroll_ || !button_) return;
    // The button's y is its centre. If the groups end at 400, the centre is 400 + 20 + 22.5 =
    // 442.5 and the scroll height 480, which leaves 15 below the button.
    scroll_->setScrollHeight(button_->y() + 45.0 / 2 + 15);
}

void FilterPanel::writeSelections(engine::Table& params) const {
    for (const auto& g : member_.filterGroups) {
        const json& records = groupOf(filters_, g.key);
        std::vector<std::string> marked;
        json values = json::array();
        if (!records.is_null()) {
            if (g.kind == FilterKind::Chips) {
                for (const auto& chip : chips(g.key))
                    if (chip.selected) marked.push_back(chip.text);
                // Chip records are sent by their "id", the tree and industry records by their
                // "value".
                values = filterPanel::selectedValues(records, marked, "id");
            } else {
                // items_ is not divided by group, so the marked texts may include some from
                // another group; the lookup drops those that no record of this group is named
                // after.
                for (const auto& item : items_)
                    if (item.selected) marked.push_back(item.text);
                const json flat = g.kind == FilterKind::CauseTree ? filterPanel::causeRecords(records) : records;
                values = filterPanel::selectedValues(flat, marked, "value");
            }
        }
        // Set even when nothing is marked, so a choice from an earlier search does not linger in
        // the parameters.
        params.set(g.key, values);
    }
}
