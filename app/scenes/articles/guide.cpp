#include "scenes/articles/guide.h"

#include <engine/platform.h>

#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/style.h"
#include "shell/tabBar.h"

GuideScene::GuideScene(const shell::Services& services, int page) : svc_(services), page_(page) {}

int GuideScene::swipeDirection(double d, int page) {
    if (d > 50) return 1;
    if (d < -50 && page > 1) return -1;
    return 0;
}

void GuideScene::onCreate(const engine::Params&) {
    const auto& dev = engine::device();
    const double W = dev.contentWidth, H = dev.contentHeight;
    auto bg = engine::Rect::make(viewPtr(), {.x = W / 2, .y = H / 2, .width = W, .height = H,
                                             .fill = style::kGuideBand});
    engine::Image::make(viewPtr(), {.file = "assets/guide" + std::to_string(page_) + ".png", .x = W / 2, .y = H / 2,
                                    .width = style::kArtWidth, .height = style::kArtHeight});
    const int n = svc_.env.guidePages;
    const double rowWidth = 10.0 * n + 5.0 * (n - 1);
    for (int i = 1; i <= n; ++i) {
        auto c = engine::Circle::make(viewPtr(), {.x = (W - rowWidth) / 2 + 5 + 15.0 * (i - 1), .y = H * 0.75,
                                                  .radius = 5, .fill = style::kGuideDot});
        c->setAlpha(i == page_ ? 1.0 : 0.5);
    }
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
    changing_ = false;
    svc_.tabBar.setTabBar(false);
}

void GuideScene::swipe(int direction) {
    if (direction > 0 && page_ == svc_.env.guidePages) {
        finish();
        return;
    }
    const int target = page_ + direction;
    svc_.navigator.forwardTo("guide" + std::to_string(target), nullptr,
                             {.effect = direction > 0 ? "slideLeft" : "slideRight", .isSaveHistory = true, .time = 300});
}

void GuideScene::finish() {
    engine::files::write(svc_.env.guidePath, "true");
    svc_.navigator.forwardTo("home", nullptr, {.isClear = true, .time = 300});
}
