// The tab bar: four tabs on the stage, above every screen and overlay,
// hidden until a tab screen shows it. Screens ask for it through setTabBar;
// nobody else touches its objects.
//
// Its labels are the app's first texts, and laying out the first text reads
// the fonts, which takes longer than everything else the app does before its
// first frame. Built hidden under the launch cover, the bar therefore takes
// its place on the stage at once and is drawn in the frame after (or at its
// first use, should that come sooner).
#pragma once
#include <engine/display.h>
#include <engine/widgets.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// A tab: the engine's button (icons 18 x 18, label, press) and the tab
// screen it opens.
struct TabDefinition {
    engine::TabButton button{};
    std::string scene{};
};

class TabBar {
public:
    // Puts the bar on the stage with the first tab selected, hidden; its
    // drawing follows in the next frame.
    void build(std::vector<TabDefinition> tabs);

    // Shows or hides the bar; `index` (1-based, as the tab positions) selects
    // a tab when showing.
    void setTabBar(bool isShow, std::optional<int> index = std::nullopt);
    bool shown() const { return shown_; }
    // Counts the calls of setTabBar: whoever hid the bar for a while can tell
    // whether someone else has set it since.
    unsigned long changes() const { return changes_; }
    // The 0-based position of the tab that opens `scene`.
    std::optional<std::size_t> tabOf(const std::string& scene) const;
    void select(std::size_t position);
    const std::vector<TabDefinition>& tabs() const { return tabs_; }

    // The filter panel's slide takes the bar along to `x`.
    void slideTo(double x);
    // Stops a slide still running and puts the bar back in place.
    void endSlide();

    // For the tests: the drawn objects (drawn now if they are not yet).
    const engine::GroupPtr& group() const { return group_; }
    const std::shared_ptr<engine::TabBar>& bar() {
        draw();
        return bar_;
    }

private:
    // Makes the bar's objects in its group, as the bar stands now.
    void draw();

    std::vector<TabDefinition> tabs_;
    engine::GroupPtr group_;
    std::shared_ptr<engine::TabBar> bar_;
    std::shared_ptr<engine::Line> border_;
    std::size_t selected_ = 0;
    bool shown_ = false;
    unsigned long changes_ = 0;
    std::shared_ptr<char> alive_ = std::make_shared<char>();
};

}  // namespace shell
