// The tab bar: four tabs on the stage, above every screen and overlay,
// hidden until a tab screen shows it. Screens ask for it through setTabBar;
// nobody else touches its objects.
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
    // Draws the bar with the first tab selected, hidden.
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

    // For the tests: the drawn objects.
    const engine::GroupPtr& group() const { return group_; }
    const std::shared_ptr<engine::TabBar>& bar() const { return bar_; }

private:
    std::vector<TabDefinition> tabs_;
    engine::GroupPtr group_;
    std::shared_ptr<engine::TabBar> bar_;
    std::shared_ptr<engine::Line> border_;
    bool shown_ = false;
    unsigned long changes_ = 0;
};

}  // namespace shell
