/*
 * Builds the pieces of a filter panel. makeFrame comes first; its group or scrolling area can then
 * hold the titles, options, categories and search button, each placed at a top the caller works
 * out from the piece before. The returned structs hold the handles and state that showTick and
 * setOpen change later, so the caller keeps them. Folding a category moves nothing beneath it: the
 * caller shifts that by the distance setOpen answers.
 */
#include "shell/filterKit.h"

#include <engine/platform.h>

#include "shell/accessibleNames.h"
#include "shell/style.h"

namespace shell::filterKit {

double panelWidth() { return engine::device().contentWidth - 40; }

Frame makeFrame(engine::Group& parent, double titleLeft, double lineY, bool withArea, std::function<void()> onClose) {
    const auto& d = engine::device();
    const double P = panelWidth(), H = d.contentHeight;
    Frame f;
    f.group = engine::Group::make(&parent);
    f.group->setName("filterPanel");
    f.group->setPosition(d.contentWidth, 0);  // just right of the visible area
    auto bg = engine::Rect::make(f.group, {.x = P / 2, .y = H / 2, .width = P, .height = H, .fill = style::kPanelBeige});
    bg->onTouch([](const engine::TouchEvent&) { return true; });
    bg->onTap([] {});
    bg->setAccessibleRole(engine::AccessibleRole::Hidden);  // it only keeps taps from the list beneath
    auto title = engine::Text::make(f.group, {.text = "过滤搜寻条件", .font = engine::Font::regular(style::kBodyText)});
    title->setAnchor(0, 0.5);
    title->setPosition(titleLeft, lineY);
    auto close = engine::Image::make(f.group, {.file = "assets/icon_close.png", .x = P - 5 - style::kIconButton / 2,
                                               .y = lineY, .width = style::kIconButton, .height = style::kIconButton});
    close->setLabel("关闭过滤");
    // An empty onClose is allowed; the button then does nothing.
    close->onTap([onClose = std::move(onClose)] { if (onClose) onClose(); });
    if (withArea) {
        // The title is anchored at its vertical centre, so half its height leads to its bottom
        // edge.
        const double top = lineY + title->height() / 2 + 10;
        f.area = engine::ScrollView::make(f.group, {.left = 0, .top = top, .width = P, .height = H - top, .listener = {}});
    }
    return f;
}

double groupTitle(engine::Group& content, const std::string& title, double left, double gap, double top) {
    auto name = engine::Text::make(&content, {.text = title, .font = engine::Font::regular(style::kBodyText)});
    name->setAnchor(0, 0);
    name->setPosition(left, top);
    const double barWidth = 10;
    // A rectangle is placed by its centre: with left 30 and gap 5 the bar's centre is at 20 and it
    // spans 15 to 25.
    engine::Rect::make(&content, {.x = left - gap - barWidth / 2, .y = top + name->height() / 2, .width = barWidth,
                                  .height = name->height(), .fill = style::kPanelAccent});
    return top + name->height();
}

Option makeOption(engine::Group& parent, const std::string& text, double left, double top, const std::string& markFile,
                  bool strip, std::function<void()> onTap, const std::string& name) {
    Option o;
    o.text = text;
    o.name = name.empty() ? text : name;
    o.label = engine::Text::make(&parent, {.text = text, .font = engine::Font::regular(style::kCaptionText),
                                           .color = style::kControlGrey});
    o.label->setAnchor(0, 0);
    o.label->setPosition(left, top);
    const double h = o.label->height();
    if (strip) {
        const double P = panelWidth();
        // Centre and width make the strip run from the text's left edge to the panel's right: left
        // 40 and P 280 give centre 160 and width 240.
        auto area = engine::Rect::make(&parent, {.x = (left + P) / 2, .y = top + h / 2, .width = P - left, .height = h,
                                                 .fill = engine::Color{1, 1, 1, 0}});
        // The fill is fully transparent, so taking hits is switched on explicitly.
        area->setHitTestable(true);
        area->onTap(std::move(onTap));
        // The strip speaks for the text drawn on it.
        o.label->setAccessibleRole(engine::AccessibleRole::Hidden);
        o.target = area;
    } else {
        o.label->onTap(std::move(onTap));
        o.target = o.label;
    }
    o.target->setLabel(o.name);
    o.check = engine::Image::make(&parent, {.file = markFile, .width = kMark, .height = kMark});
    o.check->setAnchor(0, 0.5);
    // Placed from the measured text width, so the mark follows texts of different lengths.
    o.check->setPosition(left + o.label->width() + 5, top + h / 2);
    o.check->setVisible(false);
    return o;
}

void showTick(Option& option, bool ticked) {
    option.selected = ticked;
    option.check->setVisible(ticked);
    option.label->setColor(ticked ? style::kRed : style::kControlGrey);
    // Built from the plain name each time, so the spoken tick state is replaced and does not pile
    // up.
    if (option.target) option.target->setLabel(tickedName(option.name, ticked));
}

Category makeCategory(engine::Group& content, const std::string& name, double markLeft, double top,
                      std::function<void()> onToggle) {
    Category c;
    c.name = name;
    c.row = engine::Group::make(&content);
    // Marks, name and options are children of the row, so their positions are relative to it and
    // moving the row moves them together.
    c.row->setPosition(0, top);
    c.closeIcon = engine::Image::make(c.row, {.file = "assets/icon_filter_close.png", .width = kMark, .height = kMark});
    c.openIcon = engine::Image::make(c.row, {.file = "assets/icon_filter_open.png", .width = kMark, .height = kMark});
    for (auto& mark : {c.closeIcon, c.openIcon}) {
        mark->setAnchor(0, 0);
        mark->setPosition(markLeft, 0);
    }
    // Both marks share one place and setOpen swaps them. closeIcon is the one seen while the
    // category is open, which is how it starts.
    c.openIcon->setVisible(false);
    const double nameLeft = markLeft + kMark + 5;
    c.label = engine::Text::make(c.row, {.text = name, .font = engine::Font::regular(style::kCaptionText),
                                         .width = panelWidth() - nameLeft - 10, .color = style::kControlGrey});
    c.label->setAnchor(0, 0.5);
    c.label->setPosition(nameLeft, kMark / 2);
    c.label->setLabel(expanderName(name, c.open));
    c.label->onTap(std::move(onToggle));
    c.items = engine::Group::make(c.row);
    return c;
}

Option addCategoryOption(Category& category, const std::string& text, const std::string& markFile,
                         std::function<void()> onTap, const std::string& name) {
    const double markLeft = category.closeIcon->x();
    // The top is relative to the row, as the items group is left at its origin. With options 18
    // high the first sits at 23 and the next at 51; blockHeight is then 28 and openHeight 41, the
    // first option's bottom edge.
    Option o = makeOption(*category.items, text, markLeft + kMark + 20, category.nextOptionTop, markFile, true,
                          std::move(onTap), name);
    const double h = o.label->height();
    // Only the category's own measures grow here. Place what lies beneath after the last option is
    // added, since setOpen answers the full block height.
    category.blockHeight += 10 + h;
    category.nextOptionTop += h + 10;
    return o;
}

double setOpen(Category& category, bool open) {
    // No change answers 0, so a caller that adds the answer to its positions does not shift them
    // twice. With a block of 56, closing answers -56 and reopening 56.
    if (category.open == open) return 0;
    category.open = open;
    category.items->setVisible(open);
    category.closeIcon->setVisible(open);
    category.openIcon->setVisible(!open);
    category.label->setLabel(expanderName(category.name, open));
    return open ? category.blockHeight : -category.blockHeight;
}

std::shared_ptr<engine::Button> searchButton(engine::Group& content, double top, std::function<void()> onSearch) {
    engine::ButtonOptions b;
    b.width = panelWidth() - 20;
    b.height = kSearchButtonHeight;
    // The button is placed by its centre, so half its size is added to the wanted left and top
    // edges.
    b.x = 10 + b.width / 2;
    b.y = top + b.height / 2;
    b.label = "搜寻";
    b.font = engine::Font::regular(style::kTitleText);
    b.labelColor = b.labelOverColor = style::kWhite;
    b.fill = style::kNavy;
    b.overFill = style::kPanelButtonOver;
    b.onRelease = std::move(onSearch);
    return engine::Button::make(&content, std::move(b));
}

void fitArea(engine::ScrollView& area, const engine::Button& button) {
    // From the button's centre to its bottom and 15 more: a top of 300 gives centre 322.5, bottom
    // 345 and scroll height 360. It relies on the fixed height that searchButton sets.
    area.setScrollHeight(button.y() + kSearchButtonHeight / 2 + 15);
}

}  // namespace shell::filterKit
