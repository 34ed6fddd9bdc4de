/*
 * Builds and drives the tab bar's objects under one stage group. build makes the empty group and
 * leaves the drawing to a zero-delay timer, unless setTabBar comes first and draws at once.
 * Selection and visibility are held in fields, so what is set before the drawing shows up in it.
 */
#include "shell/tabBar.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include "shell/style.h"

namespace shell {

void TabBar::build(std::vector<TabDefinition> tabs) {
    if (group_) group_->removeSelf();
    tabs_ = std::move(tabs);
    bar_.reset();
    border_.reset();
    selected_ = 0;
    shown_ = false;
    group_ = engine::Group::make(nullptr);  // the stage: above every screen and overlay
    group_->setName("tabBarGroup");
    // Expires with this TabBar, so the timer has to test it before it reads group_.
    std::weak_ptr<char> alive = alive_;
    engine::timer(0, [this, alive, group = std::weak_ptr<engine::Group>(group_)] {
        // Drawn for the group it was built with, unless built again since.
        if (!alive.expired() && group.lock() == group_) draw();
    });
}

void TabBar::draw() {
    // Draws once per build, which resets bar_; later calls end here.
    if (bar_ || !group_) return;
    const double width = engine::device().contentWidth;
    const double top = engine::device().contentHeight - style::kTabBarHeight;
    engine::TabBarOptions o;
    o.left = 0;
    o.top = top;
    o.width = width;
    o.height = style::kTabBarHeight;
    o.sheet = {"assets/tabbar.png", 30, 30, 12};
    o.backgroundFrame = o.leftFrame = o.middleFrame = o.rightFrame = 6;
    o.pieceWidth = 6;
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        // A copy, since the move below would otherwise empty the button kept in tabs_.
        engine::TabButton b = tabs_[i].button;
        b.selected = i == selected_;
        o.buttons.push_back(std::move(b));
    }
    bar_ = engine::TabBar::make(group_.get(), std::move(o));
    border_ = engine::Line::make(group_.get(), {.points = {{0, top}, {width, top}},
                                                .color = style::kTabBorder, .width = 1});
    const double alpha = shown_ ? 1 : 0;
    bar_->setAlpha(alpha);
    border_->setAlpha(alpha);
}

void TabBar::setTabBar(bool isShow, std::optional<int> index) {
    draw();
    if (group_) group_->setX(0);
    const double alpha = isShow ? 1 : 0;
    shown_ = isShow;
    ++changes_;
    if (bar_) bar_->setAlpha(alpha);
    if (border_) border_->setAlpha(alpha);
    // The index counts from 1, positions from 0: with four tabs, 4 selects position 3, and 0 or 5
    // leaves the selection alone.
    if (isShow && index && *index >= 1 && static_cast<std::size_t>(*index) <= tabs_.size()) {
        select(static_cast<std::size_t>(*index - 1));
    }
}

std::optional<std::size_t> TabBar::tabOf(const std::string& scene) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i)
        if (tabs_[i].scene == scene) return i;
    return std::nullopt;
}

void TabBar::select(std::size_t position) {
    selected_ = position;
    if (bar_) bar_->setSelected(static_cast<int>(position));
}

void TabBar::slideTo(double x) {
    if (!group_) return;
    engine::TweenOptions bar;
    bar.x = x;
    engine::tween(group_, std::move(bar));
}

void TabBar::endSlide() {
    if (!group_) return;
    // Cancelled before the reset, or a running tween would move the group away from 0 again.
    engine::cancelTweens(group_);
    group_->setX(0);
}

}  // namespace shell
