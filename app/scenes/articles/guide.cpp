#include "scenes/articles/guide.h"

#include <engine/platform.h>

#include "App.h"

GuideScene::GuideScene(App& app, int page) : app_(app), page_(page) {}

int GuideScene::swipeDirection(double d, int page) {
    if (d > 50) return 1;
    if (d < -50 && page > 1) return -1;
    return 0;
}

void GuideScene::onCreate(const engine::Params&) {
    const auto& dev = engine::device();
    const double W = dev.contentWidth, H = dev.contentHeight;
    auto bg = engine::Rect::make(viewPtr(), {.x = W / 2, .y = H / 2, .width = W, .height = H,
                                             .fill = engine::Color::gray(0.93f)});
    engine::Image::make(viewPtr(), {.file = "assets/guide" + std::to_string(page_) + ".png", .x = W / 2, .y = H / 2,
                                    .width = 320, .height = 480});
    const int n = app_.guidePages;
    const double rowWidth = 10.0 * n + 5.0 * (n - 1);
    const engine::Color dot = engine::Color::rgb(22, 96, 104);
    for (int i = 1; i <= n; ++i) {
        auto c = engine::Circle::make(viewPtr(), {.x = (W - rowWidth) / 2 + 5 + 15.0 * (i - 1), .y = H * 0.75,
                                                  .radius = 5, .fill = dot});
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
    app_.setTabBar(false);
}

void GuideScene::swipe(int direction) {
    if (direction > 0 && page_ == app_.guidePages) {
        finish();
        return;
    }
    const int target = page_ + direction;
    app_.forwardTo("guide" + std::to_string(target), nullptr, direction > 0 ? "slideLeft" : "slideRight", false, true,
                   300);
}

void GuideScene::finish() {
    app_.history.clear();
    engine::files::write(app_.guidePath, "true");
    app_.forwardTo("home", nullptr, "slideLeft", false, true, 300);
}
