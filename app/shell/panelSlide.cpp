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

}  // namespace shell
