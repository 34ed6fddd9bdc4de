// The article list's search panel: a beige panel just right of the screen
// with the keyword field and its "搜寻" button, and the tag chips of the
// service's top tags. The list screen slides its view to show it.
#pragma once
#include <engine/display.h>
#include <engine/widgets.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "shell/answer.h"
#include "shell/inputs.h"

class ArticleSearch {
public:
    struct Chip {
        std::string text;
        nlohmann::json id;
        std::shared_ptr<engine::Rect> frame;
        std::shared_ptr<engine::Text> label;
        bool red = false;
    };
    struct Handlers {
        std::function<void()> toggle;                           // the close icon
        std::function<void()> keyword;                          // "搜寻" and the field's return key
        std::function<void(const nlohmann::json& id)> tag;     // a chip tapped
    };

    // `top`: the panel's first line, the screen's top row.
    ArticleSearch(engine::Group& parent, double top, Handlers handlers);

    // The chips of the tags, in order, all grey.
    void buildChips(const std::vector<shell::NamedEntry>& tags);
    void clearChips();
    // Draws the chip `index` red and the others grey (chips are matched by
    // their text); none when `index` is past the end.
    void markChip(std::size_t index);
    void greyChips() { markChip(chips_.size()); }

    // The keyword field's text, whether or not the field exists.
    std::string keyword() const;
    void emptyKeyword();
    const shell::InputPtr& field() const { return field_; }

    const std::vector<Chip>& chips() const { return chips_; }
    const std::shared_ptr<engine::ScrollView>& tagArea() const { return tags_; }
    const engine::GroupPtr& group() const { return group_; }
    static double width();  // the screen width - 40

private:
    double section(const std::string& title, double top);

    Handlers handlers_;
    engine::GroupPtr group_;
    shell::InputPtr field_;
    std::shared_ptr<engine::ScrollView> tags_;
    std::vector<Chip> chips_;
    double areaWidth_ = 0;
};
