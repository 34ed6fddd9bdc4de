// What the two reading screens share (the judgment view and the blog post
// view): the reading style kept for the run, its size steps within bounds,
// the three colour styles, the reader panel with its five buttons and the
// text rewrites of a written page, and a page file name that no id can turn
// into another path.
#pragma once
#include <engine/display.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace shell {

// ---- the reading style ------------------------------------------------------
inline constexpr int kContentSizeStart = 15;
inline constexpr int kTitleSizeStart = 18;
inline constexpr int kTitleAboveContent = kTitleSizeStart - kContentSizeStart;  // the title stays 3 points larger
// Content sizes stay within these (the title 3 points above): small text
// stays legible and large text still fits a phone's width.
inline constexpr int kContentSizeMin = 9;
inline constexpr int kContentSizeMax = 51;
inline constexpr int kSizeStep = 2;

struct ReadingStyle {
    int titleSize = kTitleSizeStart;
    int contentSize = kContentSizeStart;
    std::string colour = "black";  // the text colour by name: "black" or "white"
    bool operator==(const ReadingStyle&) const = default;
};

// The style with both sizes moved by `steps` size steps (negative: smaller);
// none when the content size would leave its bounds.
std::optional<ReadingStyle> resized(const ReadingStyle& style, int steps);

// ---- the three colour styles -------------------------------------------------
struct ColourStyle {
    engine::Color background;
    const char* textColour;
};
// Styles 1 to 3: white, beige and dark grey backgrounds; black, black and
// white text. Other numbers answer style 1.
const ColourStyle& colourStyle(int number);
// The background a page opens on with the text colour it carries: dark
// grey under white text, white under any other, so no text is drawn in
// the colour of its own background.
engine::Color backgroundFor(const std::string& textColour);

// ---- page text ---------------------------------------------------------------
// Every occurrence of `from` in `text` replaced by `to`, left to right.
std::string replaceAll(std::string text, const std::string& from, const std::string& to);
// Every "color:" followed by one or more ASCII letters and ";" becomes
// "color:" + `colour` + ";" (a colour given as a number stays as it is).
std::string recolour(const std::string& text, const std::string& colour);
// Reads the page file at `path`, hands its text to `edit` and writes back
// what that answers (a temporary page: not forced to the disk); false (and
// nothing written) when the file cannot be read.
bool rewritePageFile(const std::string& path, const std::function<std::string(const std::string&)>& edit);
// `prefix` + the id's letters, digits, "-" and "_" + ".html": the id can
// name no other folder or file. An id of none of those gives "" (no file).
std::string pageFileName(const std::string& prefix, const std::string& id);

// ---- the reader panel --------------------------------------------------------
enum class ReaderButton { Smaller, Larger, Style1, Style2, Style3 };

// What a button does to a page in `style`: the sizes a step smaller or
// larger, or a colour style's text colour together with its background.
// None when the sizes would leave their bounds (the page stays as it is).
struct ReaderStep {
    ReadingStyle style;                       // the page's style after the button
    std::optional<engine::Color> background;  // a colour style's background
};
std::optional<ReaderStep> afterButton(const ReadingStyle& style, ReaderButton button);

struct ReaderPanelOptions {
    double left = 0, top = 0, width = 320, height = 60;  // the band, top-left corner and size
    engine::Color fill = engine::Color::gray(0.96f);
    std::function<void(ReaderButton)> onButton{};
};

// A band with five 40 x 40 buttons, evenly spaced from 10 units inside its
// left edge to 10 units inside its right edge: smaller, larger, style 1, 2
// and 3. Hidden at first; `toggle` fades it in or out over 500 ms.
class ReaderPanel {
public:
    ReaderPanel(engine::Group& parent, ReaderPanelOptions options);
    ~ReaderPanel();
    ReaderPanel(const ReaderPanel&) = delete;
    ReaderPanel& operator=(const ReaderPanel&) = delete;

    void toggle();
    void hide();  // at once
    bool shown() const { return shown_; }
    const engine::GroupPtr& group() const { return group_; }
    // The left edge of button `index` (0..4) inside the band.
    static double buttonLeft(double bandWidth, int index);
    // The reader button "assets/icon_reader.png" (top right of `view`, its
    // top edge at `top`), which toggles this panel.
    void addToggleButton(engine::Group& view, double top);

private:
    engine::GroupPtr group_;
    bool shown_ = false;
};

}  // namespace shell
