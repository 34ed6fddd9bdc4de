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

#include "App.h"

namespace {

const engine::Color kSeparator = engine::Color::rgb(210, 210, 210);
const engine::Color kButtonBlue = engine::Color::rgb(0, 122, 255);

class PopupScene : public engine::Scene {
public:
    explicit PopupScene(App& app) : app_(app) {}

    void onCreate(const engine::Params&) override {
        const auto& d = engine::device();
        auto dim = engine::Rect::make(&view(), {.x = d.contentWidth / 2, .y = d.contentHeight / 2,
                                                .width = d.contentWidth, .height = d.contentHeight,
                                                .fill = engine::Color::gray(0)});
        dim->setAlpha(0.8);
        dim->onTouch([](const engine::TouchEvent&) { return true; });
        dim->onTap([] {});
    }

    void beforeShow(const engine::Params& params) override {
        app_.setTabBar(false);
        clearBox();
        if (!params) return;
        buildBox(*params);
        if (auto it = params->refs.find("inputInfo"); it != params->refs.end() && it->second.has_value()) {
            inputInfo_ = it->second;
            if (app_.inputHooks.removeInput) app_.inputHooks.removeInput(inputInfo_);
        }
    }

    void afterHide() override {
        if (inputInfo_.has_value() && app_.inputHooks.reCreateInput) app_.inputHooks.reCreateInput(inputInfo_);
        clearBox();
        callbacks_.clear();
        inputInfo_.reset();
    }

private:
    void clearBox() {
        if (box_) box_->removeSelf();
        box_.reset();
    }

    void buildBox(engine::Table& params) {
        const auto& d = engine::device();
        const double cx = d.contentWidth / 2, cy = d.contentHeight / 2;
        const double w = d.contentWidth - 100;

        std::vector<std::string> buttons;
        if (const auto* b = params.get("buttons"); b && b->is_array()) {
            for (const auto& t : *b) buttons.push_back(t.is_string() ? t.get<std::string>() : t.dump());
            if (auto* cbs = params.ref<PopupCallbacks>("callback")) callbacks_ = *cbs;
        } else {
            buttons = {"OK"};
            callbacks_.clear();
        }

        box_ = engine::Group::make(&view());
        auto message = engine::Text::make(box_, {.text = params.text("message"), .font = engine::Font::regular(14),
                                                 .width = w, .align = engine::Align::Center});
        message->setAnchor(0.5, 0.5);
        message->setPosition(cx, cy);
        const double messageTop = cy - message->height() / 2;
        const double messageBottom = cy + message->height() / 2;

        auto title = engine::Text::make(box_, {.text = params.text("title"), .font = engine::Font::boldFont(16),
                                               .width = w, .align = engine::Align::Center});
        title->setAnchor(0.5, 1);
        title->setPosition(cx, messageTop - 5);
        const double titleTop = messageTop - 5 - title->height();

        const double lineHeight = engine::measureText("确认", engine::Font::boldFont(16)).height;
        const double buttonTop = messageBottom + 15;
        const double buttonWidth = w / static_cast<double>(buttons.size());
        const double left = cx - w / 2;
        const double boxTop = titleTop - 10;
        const double boxBottom = buttonTop + lineHeight + 5;
        const double separatorY = messageBottom + 10;

        auto bg = engine::Rect::make(box_, {.x = cx, .y = (boxTop + boxBottom) / 2, .width = w + 20,
                                            .height = boxBottom - boxTop, .fill = engine::Color::gray(1),
                                            .cornerRadius = 5});
        bg->toBack();
        engine::Line::make(box_, {.points = {{cx - (w + 20) / 2, separatorY}, {cx + (w + 20) / 2, separatorY}},
                                  .color = kSeparator, .width = 1});

        for (std::size_t i = 0; i < buttons.size(); ++i) {
            const double bx = left + buttonWidth * (static_cast<double>(i) + 0.5);
            engine::ButtonOptions o;
            o.x = bx;
            o.y = buttonTop + lineHeight / 2;
            o.width = buttonWidth;
            o.height = lineHeight;
            o.label = buttons[i];
            o.font = engine::Font::regular(16);
            o.labelColor = o.labelOverColor = kButtonBlue;
            o.fill = o.overFill = engine::Color::gray(1);
            o.onRelease = [this, i] { press(i); };
            engine::Button::make(box_, std::move(o));
            if (i > 0) {
                const double x = left + buttonWidth * static_cast<double>(i);
                engine::Line::make(box_, {.points = {{x, separatorY}, {x, boxBottom}}, .color = kSeparator, .width = 1});
            }
        }
    }

    void press(std::size_t i) {
        // Copy first: the callback may raise a newer popup that replaces ours.
        std::function<void()> fn = i < callbacks_.size() ? callbacks_[i] : nullptr;
        if (fn) fn();
        engine::scenes().hideOverlay("fade", 400);
    }

    App& app_;
    engine::GroupPtr box_;
    PopupCallbacks callbacks_;
    std::any inputInfo_;
};

}  // namespace

void registerShellScenes(App& app) {
    engine::scenes().add("popup", [&app] { return std::make_unique<PopupScene>(app); });
}
