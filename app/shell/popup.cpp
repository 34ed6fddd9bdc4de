// The popup overlay "popup": the app's own message box, used where native
// alerts are not (older iOS). A dim layer takes every touch; the box holds a
// title, the message and a row of buttons, each running its callback and
// closing the overlay.
#include <engine/clock.h>
#include <engine/display.h>
#include <engine/platform.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <algorithm>

#include "shell/alerts.h"
#include "shell/services.h"
#include "shell/style.h"
#include "shell/tabBar.h"

namespace shell {

namespace {

// The dim layer is built in onCreate, but the box is built anew in each beforeShow. A popup shown
// while another is still up therefore replaces its box and callbacks, and the tab bar state noted
// by the first one is kept until afterHide.
class PopupScene : public engine::Scene {
public:
    PopupScene(TabBar& tabBar, Alerts& alerts) : tabBar_(tabBar), alerts_(alerts) {}

    void onCreate(const engine::Params&) override {
        const auto& d = engine::device();
        auto dim = engine::Rect::make(&view(), {.x = d.contentWidth / 2, .y = d.contentHeight / 2,
                                                .width = d.contentWidth, .height = d.contentHeight,
                                                .fill = style::kBlack});
        dim->setAlpha(0.8);
        dim->onTouch([](const engine::TouchEvent&) { return true; });
        dim->onTap([] {});
        dim->setAccessibleRole(engine::AccessibleRole::Hidden);
    }

    void beforeShow(const engine::Params& params) override {
        coverTabBar();
        clearBox();
        if (!params) return;
        buildBox(*params);
        // The value stays opaque here: it is kept as it came, handed to takeDown now and to
        // putBack in afterHide. Either hook may be unset.
        if (auto it = params->refs.find("inputInfo"); it != params->refs.end() && it->second.has_value()) {
            inputInfo_ = it->second;
            if (alerts_.coveredFields().takeDown) alerts_.coveredFields().takeDown(inputInfo_);
        }
    }

    // putBack needs inputInfo_, so it runs before the reset. Clearing the callbacks also lets go
    // of whatever they captured.
    void afterHide() override {
        if (inputInfo_.has_value() && alerts_.coveredFields().putBack) alerts_.coveredFields().putBack(inputInfo_);
        clearBox();
        callbacks_.clear();
        inputInfo_.reset();
        uncoverTabBar();
    }

private:
    // The popup hides the tab bar while it is up and gives it back as it
    // was, unless a button's callback has set the bar since (it moved on to
    // another screen, which decides).
    void coverTabBar() {
        // A newer popup can get here while the bar is already covered. Reading shown() again would
        // then note our own hiding as the state to return to, so it is read once per covering.
        if (!covering_) {
            covering_ = true;
            barWasShown_ = tabBar_.shown();
        }
        tabBar_.setTabBar(false);
        // Read after our own setTabBar, so that uncoverTabBar finds a different count only when
        // something else has set the bar in the meantime.
        barChanges_ = tabBar_.changes();
    }
    void uncoverTabBar() {
        if (!covering_) return;
        covering_ = false;
        if (barWasShown_ && tabBar_.changes() == barChanges_) tabBar_.setTabBar(true);
    }

    void clearBox() {
        if (box_) box_->removeSelf();
        box_.reset();
    }

    void buildBox(engine::Table& params) {
        const auto& d = engine::device();
        const double cx = d.contentWidth / 2, cy = d.contentHeight / 2;
        const double w = d.contentWidth - 100;

        std::vector<std::string> buttons;
        // A label that is not a string is shown as its JSON text. Callbacks belong to buttons by
        // position, so both lists must be in the same order.
        if (const auto* b = params.get("buttons"); b && b->is_array()) {
            for (const auto& t : *b) buttons.push_back(t.is_string() ? t.get<std::string>() : t.dump());
            if (auto* cbs = params.ref<PopupCallbacks>("callback")) callbacks_ = *cbs;
        } else {
            buttons = {"OK"};
            callbacks_.clear();
        }

        box_ = engine::Group::make(&view());
        auto message = engine::Text::make(box_, {.text = params.text("message"), .font = engine::Font::regular(style::kCaptionText),
                                                 .width = w, .align = engine::Align::Center});
        message->setAnchor(0.5, 0.5);
        message->setPosition(cx, cy);
        const double messageTop = cy - message->height() / 2;
        const double messageBottom = cy + message->height() / 2;

        auto title = engine::Text::make(box_, {.text = params.text("title"), .font = engine::Font::boldFont(style::kBodyText),
                                               .width = w, .align = engine::Align::Center});
        title->setAnchor(0.5, 1);
        title->setPosition(cx, messageTop - 5);
        const double titleTop = messageTop - 5 - title->height();

        // One sample text gives the height for all buttons, so the row does not depend on the
        // labels.
        const double lineHeight = engine::measureText("确认", engine::Font::boldFont(style::kBodyText)).height;
        const double buttonTop = messageBottom + 15;
        // On a content width of 320, w is 220 and left is 50: two buttons are 110 wide each,
        // centred at 105 and 215, with the divider at 160.
        const double buttonWidth = w / static_cast<double>(buttons.size());
        const double left = cx - w / 2;
        const double boxTop = titleTop - 10;
        const double boxBottom = buttonTop + lineHeight + 5;
        const double separatorY = messageBottom + 10;

        auto bg = engine::Rect::make(box_, {.x = cx, .y = (boxTop + boxBottom) / 2, .width = w + 20,
                                            .height = boxBottom - boxTop, .fill = style::kWhite,
                                            .cornerRadius = 5});
        // The background can only be made once the texts are measured, so it is added after them
        // and has to be sent behind them.
        bg->toBack();
        engine::Line::make(box_, {.points = {{cx - (w + 20) / 2, separatorY}, {cx + (w + 20) / 2, separatorY}},
                                  .color = style::kPopupSeparator, .width = 1});

        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const double bx = left + buttonWidth * (static_cast<double>(i) + 0.5);
            engine::ButtonOptions o;
            o.x = bx;
            o.y = buttonTop + lineHeight / 2;
            o.width = buttonWidth;
            o.height = lineHeight;
            o.label = buttons[i];
            o.font = engine::Font::regular(style::kBodyText);
            o.labelColor = o.labelOverColor = style::kPopupButton;
            o.fill = o.overFill = style::kWhite;
            o.onRelease = [this, i] { press(i); };
            engine::Button::make(box_, std::move(o));
            // Dividers stand between buttons, so the first button has none on its left.
            if (i > 0) {
                const double x = left + buttonWidth * static_cast<double>(i);
                engine::Line::make(box_, {.points = {{x, separatorY}, {x, boxBottom}}, .color = style::kPopupSeparator, .width = 1});
            }
        }
    }

    // A button without a callback at its position, such as the default "OK", just closes the
    // overlay.
    void press(std::size_t i) {
        // Copy first: the callback may raise a newer popup that replaces ours.
        std::function<void()> fn = i < callbacks_.size() ? callbacks_[i] : nullptr;
        if (fn) fn();
        engine::scenes().hideOverlay("fade", 400);
    }

    TabBar& tabBar_;
    Alerts& alerts_;
    bool covering_ = false, barWasShown_ = false;
    unsigned long barChanges_ = 0;
    engine::GroupPtr box_;
    PopupCallbacks callbacks_;
    std::any inputInfo_;
};

}  // namespace

// The factory keeps references to the tab bar and the alerts, not to `services` itself. Both
// objects must outlive the registration and the popups made by it.
void registerShellScenes(const Services& services) {
    TabBar& tabBar = services.tabBar;
    Alerts& alerts = services.alerts;
    engine::scenes().add("popup", [&tabBar, &alerts] { return std::make_unique<PopupScene>(tabBar, alerts); });
}

}  // namespace shell
