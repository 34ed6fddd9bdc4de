/*
 * Turns a press on a panel button into a new reading style and edits the text of written pages.
 * The panel itself only reports which button was pressed, through onButton; afterButton works out
 * the next style from the one it is given and stores nothing, so keeping and applying the result
 * is up to the caller. replaceAll and recolour are plain text passes that can serve inside the
 * edit given to rewritePageFile.
 */
#include "shell/readerPanel.h"

#include <engine/clock.h>
#include <engine/platform.h>

#include <array>
#include <cctype>

#include "shell/style.h"

namespace shell {

// Only the content size is checked; the title moves by the same amount, so the distance between
// them stays. One step up from 15 and 18 gives 17 and 20, while a step down from 9 would give 7
// and answers none.
std::optional<ReadingStyle> resized(const ReadingStyle& style, int steps) {
    const int content = style.contentSize + steps * kSizeStep;
    if (content < kContentSizeMin || content > kContentSizeMax) return std::nullopt;
    ReadingStyle out = style;
    out.contentSize = content;
    out.titleSize = style.titleSize + steps * kSizeStep;
    return out;
}

// The table is static, so the reference returned stays valid after the call.
const ColourStyle& colourStyle(int number) {
    static const std::array<ColourStyle, 3> styles{{
        {style::kReaderWhite, "black"},
        {style::kReaderBeige, "black"},
        {style::kReaderDarkGrey, "white"},
    }};
    return number >= 1 && number <= 3 ? styles[std::size_t(number - 1)] : styles[0];
}

std::optional<ReaderStep> afterButton(const ReadingStyle& style, ReaderButton button) {
    switch (button) {
        case ReaderButton::Smaller:
        case ReaderButton::Larger: {
            auto next = resized(style, button == ReaderButton::Larger ? +1 : -1);
            if (!next) return std::nullopt;
            // No background here tells the caller to leave the present one, since a size step
            // changes no colour.
            return ReaderStep{std::move(*next), std::nullopt};
        }
        case ReaderButton::Style1:
        case ReaderButton::Style2:
        case ReaderButton::Style3: {
            const auto& choice =
                colourStyle(button == ReaderButton::Style1 ? 1 : button == ReaderButton::Style2 ? 2 : 3);
            // The copy keeps both sizes, so choosing a colour style does not undo earlier size
            // steps.
            ReadingStyle next = style;
            next.colour = choice.textColour;
            return ReaderStep{std::move(next), choice.background};
        }
    }
    return std::nullopt;
}

// Beige cannot be told from white by the text colour: a style chosen with Style2 carries "black"
// and answers white here.
engine::Color backgroundFor(const std::string& textColour) {
    return textColour == "white" ? style::kReaderDarkGrey : style::kReaderWhite;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty `from` would be found at every position without moving `at` on, and the loop would
    // not end.
    if (from.empty()) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    // The search goes on behind each hit in the source and does not look at what was put in, so
    // `to` may contain `from`: "a" to "aa" turns "aba" into "aabaa".
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size()) {
        out.append(text, at, hit - at);
        out += to;
    }
    out.append(text, at, std::string::npos);
    return out;
}

std::string recolour(const std::string& text, const std::string& colour) {
    static const std::string kKey = "color:";
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(kKey, at)) != std::string::npos;) {
        std::size_t end = hit + kKey.size();
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        // Both a name and the closing ";" are needed. With "white", "color:red;" becomes
        // "color:white;", while "color:#333;" and a "color:red" that ends the text are copied
        // unchanged.
        if (end > hit + kKey.size() && end < text.size() && text[end] == ';') {
            out.append(text, at, hit - at);
            out += kKey + colour + ";";
            at = end + 1;
        } else {
            // Not a colour by name: keep "color:" and look on after it.
            out.append(text, at, hit + kKey.size() - at);
            at = hit + kKey.size();
        }
    }
    out.append(text, at, std::string::npos);
    return out;
}

// `edit` is not called when the read fails; after a good read the answer is that of the write.
bool rewritePageFile(const std::string& path, const std::function<std::string(const std::string&)>& edit) {
    const auto text = engine::files::read(path);
    if (!text) return false;
    return engine::files::writeScratch(path, edit(*text));
}

// Other characters are dropped, not replaced: with the prefix "post_", "../12" gives
// "post_12.html". Ids that differ only in dropped characters share one name.
std::string pageFileName(const std::string& prefix, const std::string& id) {
    std::string safe;
    for (unsigned char c : id)
        if (std::isalnum(c) || c == '-' || c == '_') safe += char(c);
    if (safe.empty()) return {};
    return prefix + safe + ".html";
}

namespace {

constexpr double kEdge = 10;
constexpr double kFadeMs = 500;

struct ButtonFace {
    ReaderButton button;
    const char* file;
    const char* label;
};
// The order here is the order on the band, left to right.
constexpr std::array<ButtonFace, 5> kButtons{{
    {ReaderButton::Smaller, "assets/icon_fontsize_subtract.png", "缩小字体"},
    {ReaderButton::Larger, "assets/icon_fontsize_add.png", "放大字体"},
    {ReaderButton::Style1, "assets/icon_style_1.png", "白底黑字"},
    {ReaderButton::Style2, "assets/icon_style_2.png", "米底黑字"},
    {ReaderButton::Style3, "assets/icon_style_3.png", "深底白字"},
}};

}  // namespace

// The gap runs from one left edge to the next. For a band 320 wide and buttons of 40 it is (320 -
// 20 - 40) / 4 = 65, so the left edges are 10, 75, 140, 205 and 270, and the last button ends at
// 310.
double ReaderPanel::buttonLeft(double bandWidth, int index) {
    const double gap = (bandWidth - 2 * kEdge - style::kReaderButton) / double(kButtons.size() - 1);
    return kEdge + index * gap;
}

ReaderPanel::ReaderPanel(engine::Group& parent, ReaderPanelOptions options) {
    group_ = engine::Group::make(&parent);
    group_->setName("readerPanel");
    group_->setPosition(options.left, options.top);
    auto band = engine::Rect::make(group_, {.x = options.width / 2, .y = options.height / 2, .width = options.width,
                                            .height = options.height, .fill = options.fill});
    // The band takes the touches that miss a button: nothing under it reacts.
    band->onTouch([](const engine::TouchEvent&) { return true; });
    band->onTap([] {});
    // All the buttons share this one copy of the callback, which lives on in their tap handlers
    // after the constructor returns.
    auto onButton = std::make_shared<std::function<void(ReaderButton)>>(std::move(options.onButton));
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const auto& face = kButtons[i];
        auto image = engine::Image::make(group_, {.file = face.file, .width = style::kReaderButton,
                                                  .height = style::kReaderButton});
        image->setAnchor(0, 0.5);
        image->setPosition(buttonLeft(options.width, int(i)), options.height / 2);
        image->setLabel(face.label);
        image->onTap([onButton, b = face.button] { if (*onButton) (*onButton)(b); });
    }
    group_->setAlpha(0);
    group_->setVisible(false);
}

ReaderPanel::~ReaderPanel() {
    if (group_) group_->removeSelf();
}

void ReaderPanel::toggle() {
    // A fade-out still running must be stopped first, or its end would hide the panel that has
    // just been opened again. shown_ changes at the start of a fade, not at its end.
    engine::cancelTweens(group_);
    shown_ = !shown_;
    if (shown_) {
        group_->setVisible(true);
        engine::tween(group_, {.alpha = 1.0, .time = kFadeMs});
        return;
    }
    // The weak pointer lets the fade's end do nothing once the group is gone, and keeps the tween
    // from holding the group alive.
    std::weak_ptr<engine::Group> weak = group_;
    engine::tween(group_, {.alpha = 0.0, .time = kFadeMs, .onComplete = [weak] {
        if (auto g = weak.lock()) g->setVisible(false);
    }});
}

void ReaderPanel::hide() {
    engine::cancelTweens(group_);
    shown_ = false;
    group_->setAlpha(0);
    group_->setVisible(false);
}

void ReaderPanel::addToggleButton(engine::Group& view, double top) {
    auto reader = engine::Image::make(&view, {.file = "assets/icon_reader.png", .width = style::kIconButton,
                                              .height = style::kIconButton});
    reader->setAnchor(1, 0);
    reader->setPosition(engine::device().contentWidth - 5, top);
    reader->setLabel("阅读设置");
    // The image belongs to `view`, not to group_, so it is not removed with the panel. The panel
    // must live as long as the image can be tapped.
    reader->onTap([this] { toggle(); });
}

}  // namespace shell
