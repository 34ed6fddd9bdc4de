/*
 * Turns one JSON record of an entity list into positioned text and box pieces, then builds display
 * objects from them. layoutRow stacks the title, sub-lines and tags downwards from the top padding
 * while a running bottom grows; only when that gives the row height can it centre the statistics
 * columns vertically. drawRow measures nothing itself: it follows the pieces in their stored
 * order, with the fonts and wrap widths they were measured with. The two share no state beyond the
 * RowLayout handed from one to the other.
 */
#include "scenes/search/entityRow.h"

#include <algorithm>

#include "shell/accessibleNames.h"
#include "shell/answer.h"
#include "shell/style.h"

namespace {

constexpr double kLeft = 5;
constexpr double kPad = 10;      // above the title, below the last line
constexpr double kGap = 5;       // between the title, the sub-lines and the tags
constexpr double kTagGap = 8;    // between tags and between tag lines


// Measures before the string is moved into the piece. The wrap width is stored as well, because
// drawRow must wrap the text exactly as it was measured or the row height no longer fits.
RowPiece textPiece(std::string text, engine::Font font, engine::Color color, double x, double y,
                   double wrapWidth = 0, double anchorX = 0) {
    RowPiece p;
    p.kind = RowPiece::Kind::Text;
    const engine::Size size = engine::measureText(text, font, wrapWidth);
    p.text = std::move(text);
    p.font = font;
    p.color = color;
    p.x = x;
    p.y = y;
    p.anchorX = anchorX;
    p.wrapWidth = wrapWidth;
    p.width = size.width;
    p.height = size.height;
    return p;
}

// A row shows a few causes; a hostile answer may list any number.
constexpr std::size_t kMaxTags = 20;

// A missing field, or one that is not a string, reads as empty, which is what lets layoutRow skip
// a sub-line.
std::string presentText(const nlohmann::json& record, const std::string& field) {
    const auto it = record.find(field);
    if (it == record.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

}  // namespace

// An empty string stays empty and does not become "-". A boolean shows as "true" or "false"; an
// array or object gives "-".
std::string statText(const nlohmann::json& record, const std::string& field) {
    const auto it = record.find(field);
    if (it == record.end() || it->is_null()) return "-";
    if (it->is_string()) return it->get<std::string>();
    // Every statistic of a row is a count: a negative or broken number is
    // not one.
    if (it->is_number()) {
        const auto n = shell::countOf(*it);
        return n ? std::to_string(*n) : "-";
    }
    if (it->is_boolean()) return it->dump();
    return "-";
}

// With a row width of 320 and a title factor of 0.6, the title gets (320 - 20) * 0.6 = 180 and
// ends at 185. The statistics then share 320 - 185 - 10 = 125, so a divisor of 2 makes columns
// 62.5 wide.
RowLayout layoutRow(const ListMember& member, const nlohmann::json& record, double rowWidth) {
    RowLayout out;
    const double titleWidth = (rowWidth - 20) * member.titleWidthFactor;
    const double titleRight = kLeft + titleWidth;

    std::vector<std::string> spoken{presentText(record, "name")};
    double bottom = kPad;
    auto title = textPiece(presentText(record, "name"), engine::Font::regular(style::kTitleText), style::kBlack, kLeft, bottom, titleWidth);
    bottom += title.height;
    out.pieces.push_back(std::move(title));

    for (const auto& field : member.subLines) {
        std::string text = presentText(record, field);
        if (text.empty()) continue;  // an absent sub-line takes no space
        // Copied here because the next statement moves the text away.
        spoken.push_back(text);
        auto sub = textPiece(std::move(text), engine::Font::regular(style::kCaptionText), style::kRowGrey, kLeft, bottom + kGap, titleWidth);
        bottom += kGap + sub.height;
        out.pieces.push_back(std::move(sub));
    }

    std::vector<std::string> tags;
    if (const auto it = record.find("cause"); it != record.end() && it->is_array()) {
        for (const auto& c : *it) {
            if (tags.size() == kMaxTags) break;
            // Entries without a string name are skipped and do not count towards the limit.
            if (const auto& name = shell::field(c, "name"); name.is_string()) tags.push_back(name.get<std::string>());
        }
    }
    // The loop below moves the names out of `tags`, so the spoken name needs its own copy.
    const std::vector<std::string> tagNames = tags;
    if (!tags.empty()) {
        const double pad = member.tags.padding;
        const double blockTop = bottom + kGap;
        const engine::Font font = engine::Font::regular(style::kSmallText);
        double x = kLeft, lineTop = blockTop, lastBottom = blockTop;
        out.tagLines = 1;
        for (auto& name : tags) {
            RowPiece text = textPiece(std::move(name), font, style::kTagText, x, lineTop);
            if (x + text.width + member.tags.wrapAllowance > titleRight) {
                // Also the first tag when it is wider than the title.
                x = kLeft;
                // With a text height of 14 and a padding of 3 the next line starts 28 lower: the
                // upper box ends at 17, the next begins at 25, which leaves the gap of 8 between
                // boxes.
                lineTop += text.height + 2 * pad + kTagGap;
                ++out.tagLines;
                text.x = x;
                text.y = lineTop;
            }
            RowPiece box;
            box.kind = RowPiece::Kind::Box;
            box.x = text.x - pad;
            box.y = text.y - pad;
            box.width = text.width + 2 * pad;
            box.height = text.height + 2 * pad;
            box.color = style::kWhite;
            box.stroke = style::kTagBorder;
            // The box goes in before its text, since drawRow creates objects in this order and the
            // white fill would otherwise come after the text.
            out.pieces.push_back(box);
            lastBottom = text.y + text.height;
            // Sideways the gap is measured from text to text, so neighbouring boxes stand 2 * pad
            // closer than kTagGap.
            x = text.x + text.width + kTagGap;
            out.pieces.push_back(std::move(text));
        }
        bottom = lastBottom;
    }
    out.height = bottom + kPad;

    // Statistics columns, right to left, in the free width beside the title.
    const double free = rowWidth - titleRight - 10;
    const double columnWidth = free / member.columnDivisor;
    const double middle = out.height / 2;
    std::vector<std::string> stats;
    for (std::size_t i = 0; i < member.statistics.size(); ++i) {
        const auto& column = member.statistics[i];
        // Column 0 is the rightmost. At a row width of 320 and columns of 62.5, its right edge is
        // 315 and its centre 283.75; column 1 is centred on 221.25.
        const double right = rowWidth - 5 - columnWidth * static_cast<double>(i);
        const double centre = right - columnWidth / 2;
        auto label = textPiece(column.label, engine::Font::regular(style::kSmallText), style::kRed, centre, 0);
        label.x = centre - label.width / 2;
        label.y = middle - 5 - label.height;
        const double labelRight = label.x + label.width;
        // The value's top lies 5 under the label's bottom, that is on the middle.
        auto value = textPiece(statText(record, column.field), engine::Font::boldFont(style::kCaptionText), style::kBlack, labelRight,
                               middle, 0, 1);
        // The columns are built from right to left, so inserting at the front restores reading
        // order. Both strings must be read before the pieces are moved below.
        stats.insert(stats.begin(), label.text + value.text);  // read from the left
        out.pieces.push_back(std::move(label));
        out.pieces.push_back(std::move(value));
    }
    spoken.insert(spoken.end(), stats.begin(), stats.end());
    spoken.insert(spoken.end(), tagNames.begin(), tagNames.end());
    out.name = shell::rowName(spoken);
    return out;
}

void drawRow(const RowLayout& layout, engine::Group& row) {
    row.setLabel(layout.name);
    for (const auto& p : layout.pieces) {
        if (p.kind == RowPiece::Kind::Box) {
            auto box = engine::Rect::make(&row, {.width = p.width, .height = p.height, .fill = p.color,
                                                 .stroke = {1, p.stroke, {}}});
            // Pieces store a box by its top-left corner, so the anchor has to be set to match.
            box->setAnchor(0, 0);
            box->setPosition(p.x, p.y);
            continue;
        }
        auto text = engine::Text::make(&row, {.text = p.text, .font = p.font, .width = p.wrapWidth,
                                              .color = p.color});
        text->setAnchor(p.anchorX, 0);
        text->setPosition(p.x, p.y);
    }
}
