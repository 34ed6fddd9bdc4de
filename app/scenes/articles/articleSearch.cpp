/*
 * Builds the article search panel, a keyword field with its button above a scrolling area of tag
 * chips, and reports the user's choices to its owner. The constructor draws the fixed parts once
 * into a single group; buildChips fills the tag area afterwards and may run again with another
 * list. No search runs here: the close button, the keyword submit and a chip's tap each call a
 * handler if one is set. The keyword handler gets no text, which is read through keyword()
 * instead.
 */
#include "scenes/articles/articleSearch.h"

#include <engine/platform.h>

#include "shell/answer.h"
#include "shell/chipFlow.h"
#include "shell/style.h"

using nlohmann::json;

namespace {

constexpr double kLeft = 15;  // headings, the field, the button and the tag area
constexpr double kChipText = 14;
const engine::Color kChipRed = style::kRed;

}  // namespace

// A content width of 320 gives a panel 280 wide.
double ArticleSearch::width() { return engine::device().contentWidth - 40; }

// Lays the parts out from top downwards, with y carrying the next free position. The callbacks
// capture this, so the object must stay at its address as long as they can run.
ArticleSearch::ArticleSearch(engine::Group& parent, double top, Handlers handlers) : handlers_(std::move(handlers)) {
    const auto& d = engine::device();
    const double W = width();
    group_ = engine::Group::make(&parent);
    group_->setX(d.contentWidth);  // just right of the visible area
    group_->setName("articleSearchPanel");
    auto panel = engine::Rect::make(group_, {.x = W / 2, .y = d.contentHeight / 2, .width = W,
                                             .height = d.contentHeight, .fill = style::kPanelBeige});
    panel->onTouch([](const engine::TouchEvent&) { return true; });  // nothing beneath takes its touches
    panel->setAccessibleRole(engine::AccessibleRole::Hidden);
    auto close = engine::Image::make(group_, {.file = "assets/icon_close.png", .width = style::kIconButton,
                                              .height = style::kIconButton});
    // Anchored at its top right corner, so W - 5 is the icon's right edge.
    close->setAnchor(1, 0);
    close->setPosition(W - 5, top);
    close->setLabel("关闭");
    close->onTap([this] {
        if (handlers_.toggle) handlers_.toggle();
    });

    auto heading = engine::Text::make(group_, {.text = "搜寻方式", .font = engine::Font::regular(style::kBodyText)});
    heading->setAnchor(0, 0.5);
    heading->setPosition(kLeft, top + style::kIconButton / 2);
    double y = section("直接搜寻", top + style::kIconButton + 15);
    const double lineH = engine::measureText("直接搜寻", engine::Font::regular(style::kBodyText)).height;
    // Margins are 15 on the left and 5 on the right: a panel 280 wide gives a field 260 wide,
    // centred at x = 145.
    const double fieldW = W - 5 - kLeft, fieldH = 2 * lineH;
    field_ = std::make_shared<shell::InputInfo>();
    field_->x = kLeft + fieldW / 2;
    field_->y = y + 5 + fieldH / 2;
    field_->width = fieldW;
    field_->height = fieldH;
    field_->hint = "输入任意关键词搜索文章";
    field_->size = 18;
    field_->returnKey = "search";
    field_->group = group_;
    field_->submit = [this](const std::string&) {
        if (handlers_.keyword) handlers_.keyword();
    };
    y += 5 + fieldH + 10;
    engine::Button::make(group_, {.x = kLeft + fieldW / 2, .y = y + 45.0 / 2, .width = fieldW, .height = 45,
                                  .label = "搜寻", .font = engine::Font::regular(style::kBodyText),
                                  .labelColor = style::kWhite, .labelOverColor = style::kWhite,
                                  .fill = style::kNavy, .overFill = style::kPanelButtonOver,
                                  .onRelease = [this] {
                                      if (handlers_.keyword) handlers_.keyword();
                                  }});
    y = section("标签搜寻", y + 45 + 10);
    areaWidth_ = fieldW;
    // Takes the height left down to the screen's bottom edge; longer chip lists scroll inside it.
    tags_ = engine::ScrollView::make(group_, {.left = kLeft, .top = y + 5, .width = fieldW,
                                              .height = d.contentHeight - (y + 5),
                                              .horizontalScrollDisabled = true, .hideBackground = true});
    tags_->setName("articleTags");
}

// A section heading with its orange marker; answers its bottom.
double ArticleSearch::section(const std::string& title, double top) {
    auto name = engine::Text::make(group_, {.text = title, .font = engine::Font::regular(style::kBodyText)});
    name->setAnchor(0, 0);
    name->setPosition(kLeft, top);
    // Rectangles are placed by their centre: the marker spans x from 6 to 10, which leaves 5 units
    // before the heading at 15.
    engine::Rect::make(group_, {.x = kLeft - 7, .y = top + name->height() / 2, .width = 4, .height = name->height(),
                                .fill = style::kPanelAccent});
    return top + name->height();
}

void ArticleSearch::clearChips() {
    for (auto& c : chips_) {
        c.frame->removeSelf();
        c.label->removeSelf();
    }
    chips_.clear();
    tags_->setScrollHeight(0);
    tags_->scrollTo(0, 0);
}

// Works in two passes, because flowChips needs the size of every chip before it can place them.
// The records start with null frame and label, and the second loop fills these in.
void ArticleSearch::buildChips(const std::vector<shell::NamedEntry>& tags) {
    clearChips();
    const engine::Font font = engine::Font::regular(kChipText);
    std::vector<engine::Size> sizes;
    for (const auto& t : tags) {
        const engine::Size text = engine::measureText(t.name, font);
        sizes.push_back({text.width + 10, text.height + 4});
        chips_.push_back({t.name, t.id, nullptr, nullptr, false});
    }
    const auto places = shell::flowChips(sizes, {.left = 5, .top = 5, .limit = areaWidth_, .gap = 5});
    double bottom = 0;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // The flow answers top-left corners, while shapes are placed by their centre: a chip of 38
        // by 21 at (5, 5) is centred at (24, 15.5).
        const double cx = places[i].x + sizes[i].width / 2, cy = places[i].y + sizes[i].height / 2;
        auto& chip = chips_[i];
        chip.frame = engine::Rect::make(&tags_->content(), {.x = cx, .y = cy, .width = sizes[i].width,
                                                            .height = sizes[i].height, .fill = style::kPanelBeige,
                                                            .stroke = {1, style::kRowGrey, {}}});
        chip.frame->setLabel(chip.text);
        chip.label = engine::Text::make(&tags_->content(), {.text = chip.text, .x = cx, .y = cy, .font = font,
                                                            .color = style::kRowGrey});
        // Holds the index, not a reference, since chips_ is refilled on each build.
        chip.frame->onTap([this, i] {
            markChip(i);
            if (handlers_.tag) handlers_.tag(chips_[i].id);
        });
        bottom = std::max(bottom, places[i].y + sizes[i].height);
    }
    // 15 units of free space below the last line.
    tags_->setScrollHeight(chips_.empty() ? 0 : bottom + 15);
}

// Chips are matched by text, so tags sharing a name turn red together. An index past the end turns
// all of them grey.
void ArticleSearch::markChip(std::size_t index) {
    const std::string text = index < chips_.size() ? chips_[index].text : std::string();
    for (auto& chip : chips_) {
        // The index is tested again because the text is empty when out of range, and would match a
        // chip with an empty name.
        chip.red = index < chips_.size() && chip.text == text;
        const engine::Color c = chip.red ? kChipRed : style::kRowGrey;
        chip.frame->setStroke({1, c, {}});
        chip.label->setColor(c);
    }
}

// The live field's text counts while there is one, otherwise the text kept in the record.
std::string ArticleSearch::keyword() const { return field_->input ? field_->input->text() : field_->text; }

// Clears both places keyword() may read from, so it answers empty with or without a live field.
void ArticleSearch::emptyKeyword() {
    field_->text.clear();
    if (field_->input) field_->input->setText("");
}
