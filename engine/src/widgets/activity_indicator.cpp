// The activity indicator: a spinner in the system layer. While it blocks it
// takes every touch on the screen; shown without blocking it only shows.
#include "core/clock_impl.h"
#include "core/internal.h"
#include "core/object_impl.h"
#include "core/runtime_impl.h"
#include "widgets/system_layer.h"

#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>

#include <cmath>

namespace engine {
namespace detail {

static GroupPtr g_indicator;
static std::shared_ptr<Rect> g_blocker;
static bool g_indicatorOn = false;
static bool g_blocking = false;

bool indicatorBlocks() { return g_indicatorOn && g_blocking; }

std::shared_ptr<TimerHandle>& spinnerTimer() {
    static std::shared_ptr<TimerHandle> t;
    return t;
}

}  // namespace detail

using namespace detail;

void setActivityIndicator(bool on, bool blocksTouches) {
    g_indicatorOn = on;
    g_blocking = on && blocksTouches;
    if (on && !g_indicator) {
        const auto& d = device();
        g_indicator = Group::make(&systemLayer());
        g_indicator->setName("activityIndicator");
        g_indicator->setPosition(d.contentWidth / 2, d.contentHeight / 2);
        auto blocker = Rect::make(g_indicator, {.width = d.contentWidth * 3, .height = d.contentHeight * 3,
                                                .fill = Color{0, 0, 0, 0}});
        blocker->setHitTestable(true);
        blocker->onTouch([](const TouchEvent&) { return true; });
        blocker->onTap([] {});
        blocker->setName("activityIndicatorBlocker");
        blocker->setAccessibleRole(AccessibleRole::Hidden);
        g_blocker = blocker;
        Rect::make(g_indicator, {.width = 64, .height = 64, .fill = Color{0, 0, 0, 0.6f}, .cornerRadius = 10});
        auto spinner = Group::make(g_indicator);
        for (int i = 0; i < 12; ++i) {
            auto tick = Rect::make(spinner, {.width = 3, .height = 9, .fill = Color{1, 1, 1, 0.25f + 0.75f * i / 11}});
            tick->setAnchor(0.5, 2.0);
            tick->setRotation(i * 30);
        }
        // One turn a second in twelve steps, like the platform's spinner.
        std::weak_ptr<Group> ws = spinner;
        auto spin = std::make_shared<TimerHandle>();
        *spin = timer(1000.0 / 12, [ws] {
            if (auto sp = ws.lock()) sp->setRotation(std::fmod(sp->rotation() + 30, 360));
        }, 0);
        g_indicator->setName("activityIndicator");
        spinnerTimer() = spin;
    } else if (!on && g_indicator) {
        if (spinnerTimer()) spinnerTimer()->cancel();
        g_indicator->removeSelf();
        g_indicator.reset();
        g_blocker.reset();
    }
    // Hidden, the blocker takes no touches: a shown indicator that does not
    // block lets them through to the screen.
    if (g_blocker) g_blocker->setVisible(g_blocking);
}
bool activityIndicatorBlocks() { return indicatorBlocks(); }
bool activityIndicatorShown() { return g_indicatorOn; }

}  // namespace engine
