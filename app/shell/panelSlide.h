// The filter panel's slide: the screen moves left to uncover the panel
// behind it (or back), the tab bar along with it; one slide at a time.
#pragma once
#include <engine/display.h>

#include <functional>
#include <memory>

namespace shell {

class TabBar;

class PanelSlide {
public:
    explicit PanelSlide(TabBar& tabBar) : tabBar_(tabBar) {}
    // Slides `parentGroup` (and the tab bar) open or closed; ignored while a
    // slide runs. `callback` runs at its end.
    void moveFilterPanel(const engine::GroupPtr& parentGroup, std::function<void()> callback = {});
    bool isPanelMoving() const { return moving_; }
    // The screen of a slide left before its end: the slide counts as over
    // and the tab bar goes back in place.
    void cutShort();
    // A screen just hidden, put back in place at once (its panel closed when
    // it shows again): `slideRunning` its own slide was still running,
    // `leftWithPanel` it was left with the panel in or sliding.
    void putBack(const engine::GroupPtr& view, bool slideRunning, bool leftWithPanel);

private:
    TabBar& tabBar_;
    bool moving_ = false;
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace shell
