/*
 * Draws one page of the onboarding and moves between the pages. guideBands() works out strips of
 * paper colour for the space the centred picture leaves free, and onCreate() lays them under the
 * picture, the page dots and the skip button. Drags on the background go through swipeDirection()
 * to swipe(), which opens the neighbouring page or, past the last one, calls finish(). `changing_`
 * limits each drag to one page change.
 */
#include "scenes/articles/guide.h"

#include <engine/platform.h>
#include <engine/widgets.h>

#include <algorithm>
#include <cmath>

#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/style.h"
#include "shell/tabBar.h"

namespace {

constexpr double kPictureWidth = style::kArtWidth, kPictureHeight = style::kArtHeight;
// Where the wave at the picture's foot meets its left and its right edge.
constexpr double kWaveLeft = 440, kWaveRight = 434;
// Height of a stripe beside the picture: the paper changes by about one
// level of each colour over it.
constexpr double kStripe = 20;

int mix(int from, int to, double t) { return static_cast<int>(std::lround(from + (to - from) * t)); }

}  // namespace

// `y` counts from the picture's top and is clamped, so anything beyond the picture takes the
// colour of its nearest edge. At the top this is white; at the foot the paper is (233, 239, 247),
// and the wave's 6 % turns it into (221, 227, 237).
engine::Color guidePaper(double y, double waveTop) {
    const double t = std::clamp(y / kPictureHeight, 0.0, 1.0);
    int r = mix(0xff, 0xe9, t), g = mix(0xff, 0xef, t), b = mix(0xff, 0xf7, t);
    if (y >= waveTop) {
        // The wave: navy (#1b2d4f) at 6 % over the paper.
        r = mix(r, 0x1b, 0.06);
        g = mix(g, 0x2d, 0.06);
        b = mix(b, 0x4f, 0.06);
    }
    return engine::Color::rgb(r, g, b);
}

std::vector<GuideBand> guideBands(double W, double H) {
    const double left = (W - kPictureWidth) / 2, top = (H - kPictureHeight) / 2;
    std::vector<GuideBand> bands;
    // `top` is positive when the screen is higher than the picture: 40 units more give a band of
    // 20 above and one of 20 below, both over the full width.
    if (top > 0) {
        bands.push_back({{0, 0, W, top}, guidePaper(0, kWaveLeft)});
        bands.push_back({{0, top + kPictureHeight, W, H}, guidePaper(kPictureHeight, kWaveLeft)});
    }
    // No side strips are needed when the picture is at least as wide as the screen; otherwise both
    // sides are `left` wide.
    if (left <= 0) return bands;
    const std::pair<double, double> sides[] = {{0, kWaveLeft}, {left + kPictureWidth, kWaveRight}};
    for (const auto& [x, waveTop] : sides) {
        for (double y = 0; y < kPictureHeight; y += kStripe) {
            const double bottom = std::min(y + kStripe, kPictureHeight);
            // The wave's stripe starts where the wave does.
            const double cut = y < waveTop && bottom > waveTop ? waveTop : bottom;
            // A stripe takes the colour of its middle. On the right, where the wave starts at 434,
            // the stripe from 420 to 440 is split: the upper part takes the colour at 427, and the
            // lower part the colour at 434, the first y that counts as wave. On the left 440 falls
            // on a stripe border, so nothing is split.
            bands.push_back({{x, top + y, x + left, top + cut}, guidePaper((y + cut) / 2, waveTop)});
            if (cut < bottom) bands.push_back({{x, top + cut, x + left, top + bottom}, guidePaper(cut, waveTop)});
        }
    }
    return bands;
}
GuideScene::GuideScene(const shell::Services& services, int page) : svc_(services), page_(page) {}

// `d` is the touch's start less its current x, so a finger going left gives a positive value: from
// 200 to 140 is 60 and means forward. Exactly 50 either way does nothing. Page 1 has no way back,
// while the end of the pages is left to swipe().
int GuideScene::swipeDirection(double d, int page) {
    if (d > 50) return 1;
    if (d < -50 && page > 1) return -1;
    return 0;
}

void GuideScene::onCreate(const engine::Params&) {
    const auto& dev = engine::device();
    const double W = dev.contentWidth, H = dev.contentHeight;
    auto bg = engine::Rect::make(viewPtr(), {.x = W / 2, .y = H / 2, .width = W, .height = H,
                                             .fill = guidePaper(kPictureHeight / 2, kWaveLeft)});
    for (const GuideBand& band : guideBands(W, H)) {
        engine::Rect::make(viewPtr(), {.x = (band.box.xMin + band.box.xMax) / 2, .y = (band.box.yMin + band.box.yMax) / 2,
                                       .width = band.box.width(), .height = band.box.height(), .fill = band.color});
    }
    engine::Image::make(viewPtr(), {.file = "assets/guide" + std::to_string(page_) + ".png", .x = W / 2, .y = H / 2,
                                    .width = style::kArtWidth, .height = style::kArtHeight});
    const int n = svc_.env.guidePages;
    // Dots 10 wide with gaps of 5: four of them take 55, so on a screen of 320 the row starts at
    // 132.5 and the centres are at 137.5, 152.5, 167.5 and 182.5.
    const double rowWidth = 10.0 * n + 5.0 * (n - 1);
    for (int i = 1; i <= n; ++i) {
        auto c = engine::Circle::make(viewPtr(), {.x = (W - rowWidth) / 2 + 5 + 15.0 * (i - 1), .y = H * 0.75,
                                                  .radius = 5, .fill = style::kGuideDot});
        c->setAlpha(i == page_ ? 1.0 : 0.5);
    }
    // Besides the swipes, a button leaves the onboarding at once (the way a
    // screen reader or a single tap can take).
    const double skipTop = svc_.env.statusBarHeight + 8;
    // The position is the button's centre, half its size in from the edges, which leaves 12 at the
    // right and 8 below the status bar.
    engine::Button::make(viewPtr(), {.x = W - 12 - 28, .y = skipTop + 14, .width = 56, .height = 28, .label = "跳过",
                                     .font = engine::Font::regular(style::kCaptionText), .labelColor = style::kWhite,
                                     .labelOverColor = style::kWhite, .fill = style::kGuideSkip, .overFill = style::kGuideDot,
                                     .cornerRadius = 14, .onRelease = [this] { finish(); }});
    bg->onTouch([this](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchEvent::Phase::Began) {
            changing_ = false;
        } else if (e.phase == engine::TouchEvent::Phase::Moved && !changing_) {
            // Checked on every move; once a drag has changed the page, its
            // further moves (also those during the slide) change nothing.
            const int dir = swipeDirection(e.xStart - e.x, page_);
            if (dir != 0) {
                changing_ = true;
                swipe(dir);
            }
        }
        return true;
    });
}

void GuideScene::beforeShow(const engine::Params&) {
    // The flag is still set from the drag that left this page, so it is cleared when the page is
    // shown again.
    changing_ = false;
    svc_.tabBar.setTabBar(false);
}

void GuideScene::swipe(int direction) {
    // On the last page there is no next scene to name, so a forward swipe ends the onboarding just
    // as the skip button does.
    if (direction > 0 && page_ == svc_.env.guidePages) {
        finish();
        return;
    }
    // The target cannot fall below 1, since swipeDirection() gives -1 only from page 2 on.
    const int target = page_ + direction;
    svc_.navigator.forwardTo("guide" + std::to_string(target), nullptr,
                             {.effect = direction > 0 ? "slideLeft" : "slideRight", .isSaveHistory = true, .time = 300});
}

void GuideScene::finish() {
    // The file is written before leaving, and both ways out pass through here, so skipping and
    // swiping to the end leave the same mark.
    engine::files::write(svc_.env.guidePath, "true");
    svc_.navigator.forwardTo("home", nullptr, {.isClear = true, .time = 300});
}
