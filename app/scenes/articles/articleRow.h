// One row of the article list: the record made from a post of the answer,
// the picture's address and file, the row's height, and its drawing with
// the masked square picture downloaded and decoded while the row shows.
#pragma once
#include <engine/display.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

struct ArticleRow {
    std::string id;     // the post's own id, as text
    std::string title;  // `postTitle`
    std::string category, source;  // both empty on this list; their lines keep their space
    std::string image;  // the picture's address; empty: no picture
    double lineHeight = 0;   // one 12-unit text line
    double titleHeight = 0;  // the title wrapped at the title column
};

inline constexpr double kArticlePicture = 72;  // the square picture's side

// The picture of a post: serverUrl + "blog/wp-content/uploads/" + the
// `abstractImage`, whose file name (the first path segment holding "jpg", up
// to its last "jpg") is percent-encoded less its last four characters and
// ends in ".jpg", while the folders before it stay as they are. Empty when
// the post names no picture or no "jpg" file.
std::string pictureAddress(const std::string& serverUrl, const nlohmann::json& abstractImage);
// The title column: the row's width - 87.
double titleWidth(double rowWidth);
// 20 + line + 10 + title + line.
double articleRowHeight(double lineHeight, double titleHeight);
// The row record of a post, its heights measured once.
ArticleRow articleRowOf(const nlohmann::json& post, const std::string& serverUrl, double rowWidth);

// Draws `row` into `group` (origin at the row's top-left). The picture is
// downloaded into `pictureFile` and shown only while `stamp` is still the
// screen's stamp and the row is still drawn in this group. Its decoded pixels
// (the square's device pixels, no more) live as long as the row's drawing:
// a row that leaves the view gives them back, and drawn anew it downloads
// and decodes its picture again, so a long list holds the pictures of the
// rows in view and nothing of the rest.
void drawArticleRow(const ArticleRow& row, engine::Group& group, double width, double height,
                    std::optional<long long> stamp, const std::string& pictureFile);
