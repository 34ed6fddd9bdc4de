// The simulator's system layer above the app: the status bar, transient
// notices, and what it takes to place native widgets and reset them all.
#include "widgets/system_layer.h"

#include "core/clock_impl.h"
#include "core/internal.h"
#include "core/object_impl.h"
#include "core/runtime_impl.h"
#include "widgets/field_impl.h"

#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>

namespace engine {
namespace detail {

// Draws the notices and the status bar as groups in the system layer, and brings native widgets
// into line with the app's current state. syncNative may be called repeatedly, since the status
// bar is built once and then kept in g_statusBar until it must hide. resetNative undoes
// everything, clearing both that static and the state held by the runtime.
bool systemLayerBlocks() { return alertBlocks() || indicatorBlocks(); }

void syncNative() {
    syncFields();
    syncWebViews();
    updateStatusBar();
}

// Each call builds its own group with its own timer, and does nothing when there is no runtime to
// draw in.
void showNotice(const std::string& text) {
    if (!runtimeExists()) return;
    const auto& d = device();
    auto g = Group::make(&systemLayer());
    g->setName("notice");
    auto label = Text::make(g, {.text = text, .font = Font::regular(12), .width = d.contentWidth - 60,
                                .align = Align::Center, .color = Color::gray(1)});
    // Made after the label because its height comes from the wrapped text: a label 30 high gets a
    // box of 46. It is then sent behind the label it would otherwise cover.
    auto bg = Rect::make(g, {.width = d.contentWidth - 40, .height = label->height() + 16,
                             .fill = Color{0.1f, 0.1f, 0.1f, 0.85f}, .cornerRadius = 8});
    bg->toBack();
    g->setPosition(d.contentWidth / 2, d.contentHeight - 80);
    // The callbacks hold the notice weakly, so a reset that removes it early leaves them with
    // nothing to do instead of keeping it alive.
    std::weak_ptr<Group> wg = g;
    timer(2500, [wg] {
        if (auto gg = wg.lock())
            tween(gg, {.alpha = 0.0, .time = 300, .onComplete = [wg] { if (auto g2 = wg.lock()) g2->removeSelf(); }});
    });
}
}  // namespace detail

namespace detail {
// The simulator's status bar: carrier, clock and battery over the top of
// the screen, as the phone draws it above the app.
static GroupPtr g_statusBar;

void updateStatusBar() {
    const auto& d = device();
    const bool show = !statusBarHidden() && d.statusBarHeight > 0;
    if (!show) {
        if (g_statusBar) { g_statusBar->removeSelf(); g_statusBar.reset(); }
        return;
    }
    // A standing bar is left alone, so its layout reflects the device values at the time it was
    // built.
    if (g_statusBar) return;
    const double h = d.statusBarHeight, W = d.contentWidth;
    g_statusBar = Group::make(&systemLayer());
    g_statusBar->setName("statusBar");
    g_statusBar->toBack();
    const Color ink = Color::gray(0.1f);
    auto carrier = Text::make(g_statusBar, {.text = "中国移动 4G",
                                           .font = Font::regular(11), .color = ink});
    carrier->setAnchor(0, 0.5);
    carrier->setPosition(6, h / 2);
    Text::make(g_statusBar, {.text = "9:41", .x = W / 2, .y = h / 2, .font = Font::boldFont(12), .color = ink});
    auto pct = Text::make(g_statusBar, {.text = "100%", .font = Font::regular(11), .color = ink});
    // Anchored by its right edge, the text ends at W - 32, 4 short of the battery outline.
    pct->setAnchor(1, 0.5);
    pct->setPosition(W - 32, h / 2);
    // The outline spans W - 28 to W - 6; the filled bar after it is inset by 2 on every side, and
    // the small tip starts just past the right edge.
    Rect::make(g_statusBar, {.x = W - 17, .y = h / 2, .width = 22, .height = 10, .fill = Color{0, 0, 0, 0},
                             .cornerRadius = 2.5, .stroke = {1, ink, {}}});
    Rect::make(g_statusBar, {.x = W - 17, .y = h / 2, .width = 18, .height = 6, .fill = ink, .cornerRadius = 1});
    Rect::make(g_statusBar, {.x = W - 4.5, .y = h / 2, .width = 2, .height = 4, .fill = ink});
}

void resetNative() {
    // Dropping the reference lets the next updateStatusBar build a new bar; the group itself
    // leaves the screen with removeAll below, as do any notices still showing.
    g_statusBar.reset();
    resetAlerts();
    setActivityIndicator(false);
    resetFields();
    rt().webViews.clear();
    resetKeyboard();
    rt().system->removeAll();
    rt().keyHandler = nullptr;
}

}  // namespace detail

// There is one handler at a time: a later call replaces it, and resetNative clears it.
void onKey(std::function<bool(const std::string&, const std::string&)> fn) { detail::rt().keyHandler = std::move(fn); }

}  // namespace engine
