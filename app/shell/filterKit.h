// What the two filter panels (the entity lists' and the case report list's)
// draw the same way: the beige frame that lies just right of the visible
// screen with its title, close button and scrolling area; a group title with
// its orange marker; option lines that tick red with a mark beside them;
// categories that fold their options away; the search button.
#pragma once
#include <engine/display.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <string>

namespace shell::filterKit {

inline constexpr double kMark = 13;  // expander and tick marks are 13 x 13

// The screen width - 40: a 40-unit strip of the list stays in sight.
double panelWidth();

struct Frame {
    engine::GroupPtr group;
    std::shared_ptr<engine::ScrollView> area;  // null without one
};
// The frame in `parent` at x = the screen width: the beige panel, as high as
// the screen, taking every touch; the title "过滤搜寻条件" `titleLeft` units
// inside it, its centre at `lineY`; the close button 5 units inside the right
// edge; with `withArea`, the scrolling area from 10 units under the title
// down to the bottom of the screen.
Frame makeFrame(engine::Group& parent, double titleLeft, double lineY, bool withArea, std::function<void()> onClose);

// A group's title (font size 16, black) at (`left`, `top`) with a 10-unit
// orange bar of its height whose right edge lies `gap` left of it. Answers
// the title's bottom.
double groupTitle(engine::Group& content, const std::string& title, double left, double gap, double top);

struct Option {
    std::string text;
    std::shared_ptr<engine::Text> label;
    std::shared_ptr<engine::Image> check;  // the mark beside a ticked option
    engine::ObjectPtr target;              // what takes its taps (the text or its strip)
    std::string name;                      // what a reader hears, with the tick state added
    bool selected = false;
};
// One option line (font size 14, grey) at (`left`, `top`), the hidden mark
// `markFile` 5 units right of it. With `strip`, an invisible strip from the
// text to the panel's right edge takes the taps; else the text does.
// `name` is what a reader hears (the text when empty), "，已选" added while ticked.
Option makeOption(engine::Group& parent, const std::string& text, double left, double top, const std::string& markFile,
                  bool strip, std::function<void()> onTap, const std::string& name = {});
// Ticked: red with its mark; else grey without.
void showTick(Option& option, bool ticked);

struct Category {
    std::string name;
    engine::GroupPtr row;      // marks, name and options: moves as a whole
    engine::GroupPtr items;    // the options, shown while open
    std::shared_ptr<engine::Image> openIcon, closeIcon;
    std::shared_ptr<engine::Text> label;
    double blockHeight = 0;    // the options' block: each option's height + 10
    double nextOptionTop = kMark + 10;
    bool open = true;
};
// A category row at `top`: the expander at `markLeft` (drawn open), the
// name 5 units right of it; a tap on the name calls `onToggle`. Readers
// hear what the tap does: "展开NAME" or "收起NAME".
Category makeCategory(engine::Group& content, const std::string& name, double markLeft, double top,
                      std::function<void()> onToggle);
// Adds an option under the category's last, 20 units past the expander, 10
// units apart, with a tap strip.
Option addCategoryOption(Category& category, const std::string& text, const std::string& markFile,
                         std::function<void()> onTap, const std::string& name = {});
// The row's height as drawn open: the expander and the options' block.
inline double openHeight(const Category& category) { return kMark + category.blockHeight; }
// Opens or closes it; answers how far what lies under it moves (down > 0).
double setOpen(Category& category, bool open);

// "搜寻" (white, 18) on dark blue, panel width - 20 wide, 45 high, 10 units
// from the area's left edge, its top at `top`.
std::shared_ptr<engine::Button> searchButton(engine::Group& content, double top, std::function<void()> onSearch);
inline constexpr double kSearchButtonHeight = 45;
// The area scrolls to 15 units under the button.
void fitArea(engine::ScrollView& area, const engine::Button& button);

}  // namespace shell::filterKit
