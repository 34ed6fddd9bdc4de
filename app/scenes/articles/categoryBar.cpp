#include "scenes/articles/categoryBar.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include <algorithm>
#include <cmath>

#include "shell/accessibleNames.h"
#include "shell/answer.h"
#include "shell/style.h"

using nlohmann::json;

namespace {

constexpr double kNameText = 16;
constexpr double kFirstName = 15, kNameGap = 30;
const engine::Color kStripBeige = engine::Color::rgb(240, 233, 214);

}  // namespace

double CategoryBar::draggedOffset(double offset, double startX, double currentX, double stripWidth,
                                  double screenWidth) {
    // touch() passes the bar's current offset while `startX` stays where the touch began, so the
    // shifts add up over the move events. From offset 0 and a start at 200, a move to 150 gives
    // -10, and a further move to 140 gives -10 - 12 = -22.
    const double shifted = offset - (startX - currentX) / 5;
    // With a strip of 600 on a screen of 320 the offset stays between -440 and 160. std::clamp
    // needs a lower bound no greater than the upper one; for an empty bar of width 0 both are 160.
    const double lowest = std::min(screenWidth / 2 - stripWidth, screenWidth / 2);
    return std::clamp(shifted, lowest, screenWidth / 2);
}

CategoryBar::CategoryBar(engine::Group& parent, double top, std::function<void(const json&)> onChoose)
    : onChoose_(std::move(onChoose)) {
    const double W = engine::device().contentWidth;
    // The strip is the clipping container: buttons show only above it.
    clip_ = engine::Group::make(&parent);
    clip_->setPosition(W / 2, top + kHeight / 2);
    clip_->setClip(W, kHeight);
    clip_->setName("categoryBar");
    engine::Rect::make(clip_, {.x = 0, .y = 0, .width = W, .height = kHeight, .fill = kStripBeige});
    bar_ = engine::Group::make(clip_);
    bar_->setPosition(-W / 2, -kHeight / 2);  // the bar's left end at the screen's left
    // Keeps the proportion of 54 to 96 at the strip's height: 54 * 50 / 96 = 28.125 wide.
    const double shadeW = 54.0 * kHeight / 96;
    shades_.push_back(engine::Image::make(clip_, {.file = "assets/navi_shad_left.png", .x = -W / 2 + shadeW / 2,
                                                  .y = 0, .width = shadeW, .height = kHeight}));
    shades_.push_back(engine::Image::make(clip_, {.file = "assets/navi_shad_right.png", .x = W / 2 - shadeW / 2,
                                                  .y = 0, .width = shadeW, .height = kHeight}));
}

double CategoryBar::offset() const { return bar_->x() + engine::device().contentWidth / 2; }

void CategoryBar::clear() {
    // A slide still running would go on moving the bar after its x is reset below.
    engine::cancelTweens(bar_);
    bar_->removeAll();
    bar_->setX(-engine::device().contentWidth / 2);
    entries_.clear();
    drag_.reset();
    stripWidth_ = 0;
    selected_ = 0;
}

void CategoryBar::build(const std::vector<shell::NamedEntry>& categories) {
    clear();
    std::vector<std::pair<std::string, json>> names{{"全部", nullptr}};
    for (const auto& c : categories) names.emplace_back(c.name, c.id);
    const engine::Font font = engine::Font::regular(kNameText);
    // The drag strip lies under the buttons; it is laid once their width is known.
    drag_ = engine::Rect::make(bar_, {.x = 0, .y = kHeight / 2, .width = 1, .height = kHeight, .fill = kStripBeige});
    drag_->onTouch([this](const engine::TouchEvent& e) { return touch(e); });
    double x = kFirstName, end = 0;
    for (const auto& [name, id] : names) {
        const engine::Size size = engine::measureText(name, font);
        Entry entry{name, id, nullptr, nullptr, x + size.width / 2};
        entry.button = engine::Rect::make(bar_, {.x = entry.centre, .y = kHeight / 2, .width = size.width + 20,
                                                 .height = size.height + 10, .fill = kStripBeige});
        entry.button->setLabel(name);
        entry.label = engine::Text::make(bar_, {.text = name, .x = entry.centre, .y = kHeight / 2, .font = font});
        const std::size_t index = entries_.size();
        // A tap (the touch did not move) chooses; a drag from here moves the bar.
        entry.button->onTap([this, index] { tap(index); });
        entry.button->onTouch([this](const engine::TouchEvent& e) { return touch(e); });
        entries_.push_back(std::move(entry));
        end = x + size.width + 10;
        x += size.width + kNameGap;
    }
    stripWidth_ = end + 5;
    drag_->setSize(stripWidth_, kHeight);
    drag_->setX(stripWidth_ / 2);
    select(0);
    for (const auto& s : shades_) s->toFront();
}

void CategoryBar::select(std::size_t index) {
    selected_ = index;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const bool on = i == index;
        entries_[i].button->setFill(on ? style::kNavy : kStripBeige);
        // The spoken name is made from the plain name each time, so marks from earlier selections
        // cannot pile up in it.
        entries_[i].label->setColor(on ? style::kWhite : style::kBlack);
        // The dark fill shows the chosen one; a reader hears it.
        entries_[i].button->setLabel(shell::tickedName(entries_[i].name, on));
    }
}

void CategoryBar::tap(std::size_t index) {
    if (index >= entries_.size()) return;
    // The button's centre comes to the middle of the screen (the bar's left
    // end at W / 2 - centre, the bar's x counted from the strip's centre);
    // no bounds here.
    engine::TweenOptions slide;
    // An entry centred at 101 moves the bar to x -101; on a screen of 320 its left end is then at
    // 59 and the button's centre at 160.
    slide.x = -entries_[index].centre;
    slide.time = 300;
    engine::cancelTweens(bar_);
    engine::tween(bar_, std::move(slide));
    select(index);
    // The id is copied first, because a handler that rebuilds or clears the bar would destroy the
    // entry while its id is in use.
    const json id = entries_[index].id;
    if (onChoose_) onChoose_(id);
}

bool CategoryBar::touch(const engine::TouchEvent& e) {
    const double W = engine::device().contentWidth;
    if (e.phase == engine::TouchEvent::Phase::Began) {
        touchX_ = e.x;
    } else if (e.phase == engine::TouchEvent::Phase::Moved) {
        engine::cancelTweens(bar_);
        bar_->setX(draggedOffset(offset(), touchX_, e.x, stripWidth_, W) - W / 2);
    }
    return true;
}
