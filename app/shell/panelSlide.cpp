#include "shell/panelSlide.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "shell/tabBar.h"

namespace shell {

void PanelSlide::moveFilterPanel(const engine::GroupPtr& parentGroup, std::function<void()> callback) {
    if (moving_ || !parentGroup) return;
    moving_ = true;
    const double to = parentGroup->x() == 0 ? -(engine::device().contentWidth - 40) : 0;
    std::weak_ptr<char> alive = alive_;
    engine::TweenOptions screen;
    screen.x = to;
    screen.onComplete = [this, alive, callback = std::move(callback)] {
        if (alive.expired()) return;
        moving_ = false;
        if (callback) callback();
    };
    engine::tween(parentGroup, std::move(screen));
    tabBar_.slideTo(to);
}

void PanelSlide::cutShort() { moving_ = false; }

void PanelSlide::putBack(const engine::GroupPtr& view, bool slideRunning, bool leftWithPanel) {
    if (view) {
        engine::cancelTweens(view);
        view->setX(0);
    }
    // The slide was cut short with the screen, so its end never comes.
    if (slideRunning) cutShort();
    // The tab bar's half of the slide may still be running, or have ended
    // after the next screen put the bar back.
    if (leftWithPanel) tabBar_.endSlide();
}

}  // namespace shell
