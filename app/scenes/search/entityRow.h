// The row of an entity list: title, sub-lines, cause tags and statistics
// columns. One layout serves both the height measured when a row is
// inserted and the drawing when it comes into view, so the two agree.
#pragma once
#include <engine/display.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "scenes/search/listMembers.h"

struct RowPiece {
    enum class Kind { Text, Box };
    Kind kind = Kind::Text;
    std::string text;
    engine::Font font{};
    engine::Color color{};
    double x = 0, y = 0;      // the anchor point
    double anchorX = 0;       // 0: x is the left edge, 1: the right edge; y is always the top
    double wrapWidth = 0;     // texts: 0 = one line
    double width = 0, height = 0;  // boxes (and the measured size of texts)
    engine::Color stroke{};
};

struct RowLayout {
    std::vector<RowPiece> pieces;
    double height = 0;
    int tagLines = 0;
    // What a screen reader hears: the title and sub-lines, each statistic
    // with its label ("诉讼57"), then the tags.
    std::string name;
};

// The text a statistics column shows for a record field: numbers as
// written, texts as they are, "-" when the record lacks it.
std::string statText(const nlohmann::json& record, const std::string& field);

RowLayout layoutRow(const ListMember& member, const nlohmann::json& record, double rowWidth);
// Builds the layout's objects into `row` (origin at the row's top-left) and
// names the row.
void drawRow(const RowLayout& layout, engine::Group& row);
