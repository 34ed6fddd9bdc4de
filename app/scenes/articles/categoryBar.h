// The category bar under the article list's title: a beige strip of
// category buttons ("全部" first) that a finger drags sideways and that
// slides a tapped button to the middle of the screen. The shades at both
// ends lie above the buttons; the buttons are clipped to the screen.
#pragma once
#include <engine/display.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/answer.h"

class CategoryBar {
public:
    static constexpr double kHeight = 50;

    // The bar's left end after a move event of a drag: shifted left by a
    // fifth of the finger's way since the touch began, and kept so that
    // neither end passes the middle of the screen.
    static double draggedOffset(double offset, double startX, double currentX, double stripWidth, double screenWidth);

    struct Entry {
        std::string name;
        nlohmann::json id;  // null for "全部"
        std::shared_ptr<engine::Rect> button;
        std::shared_ptr<engine::Text> label;
        double centre = 0;  // the button's centre along the bar
    };

    // `onChoose` gets the tapped entry's id (null for "全部").
    CategoryBar(engine::Group& parent, double top, std::function<void(const nlohmann::json& id)> onChoose);

    // Lays out "全部" and the categories, "全部" selected.
    void build(const std::vector<shell::NamedEntry>& categories);
    // No buttons (a refresh, or a failed request).
    void clear();
    // Draws `index` selected and every other entry plain.
    void select(std::size_t index);
    // A tap on entry `index`: the slide, the selection and the choice.
    void tap(std::size_t index);

    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t selected() const { return selected_; }
    // The screen x of the bar's left end, and the drag strip's width.
    double offset() const;
    double stripWidth() const { return stripWidth_; }
    const engine::GroupPtr& group() const { return clip_; }

private:
    bool touch(const engine::TouchEvent& e);

    std::function<void(const nlohmann::json&)> onChoose_;
    engine::GroupPtr clip_, bar_;
    std::shared_ptr<engine::Rect> drag_;
    std::vector<engine::ObjectPtr> shades_;
    std::vector<Entry> entries_;
    std::size_t selected_ = 0;
    double stripWidth_ = 0;
    double touchX_ = 0;
};
