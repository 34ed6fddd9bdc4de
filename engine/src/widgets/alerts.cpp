// Alerts as the simulator draws them in the system layer: one at a time, a
// dimmed screen beneath that takes every touch, buttons side by side or stacked.
#include "core/internal.h"
#include "core/object_impl.h"
#include "core/runtime_impl.h"
#include "widgets/system_layer.h"

#include <engine/native.h>
#include <engine/platform.h>
#include <engine/widgets.h>

namespace engine {
namespace detail {

// State of the single alert on screen. The group stays null until drawAlert fills it in.
struct AlertState {
    AlertId id = 0;
    AlertInfo info{};
    std::function<void(int)> onButton{};
    GroupPtr group{};
};
// Counting from 1 keeps the first ids apart from the default 0 in AlertState.
static AlertId g_nextAlert = 1;
static std::unique_ptr<AlertState> g_alert;

bool alertBlocks() { return g_alert && g_alert->group; }

// Drops the alert without calling onButton, so a caller that wants the callback must move it out
// first. With no alert this does nothing.
static void closeAlert() {
    if (g_alert && g_alert->group) g_alert->group->removeSelf();
    g_alert.reset();
}

// The texts are made first because the height of the box follows from their measured heights;
// positions are set once that height is known.
static void drawAlert(AlertState& a) {
    const auto& d = device();
    const double W = d.contentWidth, H = d.contentHeight;
    a.group = Group::make(&systemLayer());
    a.group->setName("alert");
    auto dim = Rect::make(a.group, {.x = W / 2, .y = H / 2, .width = W, .height = H, .fill = Color{0, 0, 0, 0.4f}});
    dim->onTouch([](const TouchEvent&) { return true; });
    dim->onTap([] {});
    dim->setName("alertBlocker");
    dim->setAccessibleRole(AccessibleRole::Hidden);
    const double boxW = 270, pad = 16;
    auto title = Text::make(a.group, {.text = a.info.title, .font = Font::boldFont(17), .width = boxW - 2 * pad,
                                      .align = Align::Center});
    auto msg = Text::make(a.group, {.text = a.info.message, .font = Font::regular(13), .width = boxW - 2 * pad,
                                    .align = Align::Center});
    const double buttonH = 44;
    // An empty message adds neither its line height nor the gap of 4 above it.
    const double bodyH = pad + title->height() + (a.info.message.empty() ? 0 : 4 + msg->height()) + pad;
    // Up to two buttons share one row of 44; three are stacked and take 3 * 44 = 132.
    const bool stacked = a.info.buttons.size() > 2;
    const double buttonsH = stacked ? buttonH * a.info.buttons.size() : buttonH;
    const double boxH = bodyH + buttonsH;
    const double top = (H - boxH) / 2, left = (W - boxW) / 2;
    auto box = Rect::make(a.group, {.x = W / 2, .y = top + boxH / 2, .width = boxW, .height = boxH,
                                    .fill = Color::gray(0.97f), .cornerRadius = 12});
    box->onTouch([](const TouchEvent&) { return true; });
    // The box was made after the texts and would cover them. The order matters: sending the dimmer
    // back last puts it beneath the box too.
    box->toBack();
    dim->toBack();
    title->setAnchor(0.5, 0);
    title->setPosition(W / 2, top + pad);
    msg->setAnchor(0.5, 0);
    msg->setPosition(W / 2, top + pad + title->height() + 4);
    const Color line = Color::gray(0.8f), blue = Color::rgb(0, 122, 255);
    // At least 1, since the button width is divided by it.
    const size_t n = std::max<size_t>(1, a.info.buttons.size());
    for (size_t i = 0; i < a.info.buttons.size(); ++i) {
        double bx, by, bw;
        // Positions are centres: stacked buttons sit 22, 66 and 110 below the body, while two in a
        // row are 135 wide, centred 67.5 and 202.5 from the left edge.
        if (stacked) { bw = boxW; bx = left + boxW / 2; by = top + bodyH + buttonH * (i + 0.5); }
        else { bw = boxW / n; bx = left + bw * (i + 0.5); by = top + bodyH + buttonH / 2; }
        Line::make(a.group, {.points = {{stacked ? left : bx - bw / 2, by - buttonH / 2},
                                        {stacked ? left + boxW : bx + bw / 2, by - buttonH / 2}},
                             .color = line, .width = 0.5});
        // The first button in a row needs no divider on its left, where the box itself ends.
        if (!stacked && i > 0)
            Line::make(a.group, {.points = {{bx - bw / 2, by - buttonH / 2}, {bx - bw / 2, by + buttonH / 2}},
                                 .color = line, .width = 0.5});
        const int index = int(i);
        // The last of several buttons gets the regular font; the others, and a lone button, are
        // bold.
        Button::make(a.group.get(), {.x = bx, .y = by, .width = bw, .height = buttonH, .label = a.info.buttons[i],
                                     .font = i + 1 == n && n > 1 ? Font::regular(17) : Font::boldFont(17),
                                     .labelColor = blue, .labelOverColor = Color::rgb(0, 80, 200),
                                     .onRelease = [index] { pressAlertButton(index); }});
    }
}

// Ids are not restarted, so one handed out before the reset does not match the next alert.
void resetAlerts() { closeAlert(); }

}  // namespace detail

using namespace detail;

AlertId showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                  std::function<void(int)> onButton) {
    closeAlert();  // a newer alert dismisses the older without its callback
    g_alert = std::make_unique<AlertState>();
    g_alert->id = g_nextAlert++;
    // An empty list becomes a single "OK", so there is always a button to close the alert with,
    // reported as index 0.
    g_alert->info = {title, message, buttons.empty() ? std::vector<std::string>{"OK"} : buttons};
    g_alert->onButton = std::move(onButton);
    drawAlert(*g_alert);
    return g_alert->id;
}

void cancelAlert(AlertId id) {
    // The id check keeps a late cancel of an already replaced alert from closing the newer one.
    if (g_alert && g_alert->id == id) closeAlert();
}
bool alertShowing() { return g_alert != nullptr; }
AlertInfo currentAlert() { return g_alert ? g_alert->info : AlertInfo{}; }

// Drawn buttons end up here on release too, so both ways of pressing share one path. Returns
// false, changing nothing, without an alert or with an index out of range.
bool pressAlertButton(int index) {
    if (!g_alert || index < 0 || index >= int(g_alert->info.buttons.size())) return false;
    // The callback is moved out because closeAlert destroys its holder, and it runs last so that a
    // handler may show another alert without having it closed here.
    auto cb = std::move(g_alert->onButton);
    closeAlert();
    if (cb) cb(index);
    return true;
}

}  // namespace engine
