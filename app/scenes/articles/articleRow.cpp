/*
 * Turns a post of the answer into a row record and draws that record. The text heights are
 * measured when the record is made, so the row's height and the later drawing rest on the same
 * numbers. The picture comes last and in two asynchronous steps, a download into a file and then a
 * decode. After each step the row and the screen stamp are checked again, because the user may
 * have scrolled or left in the meantime.
 */
#include "scenes/articles/articleRow.h"

#include <engine/platform.h>

#include <algorithm>
#include <memory>

#include "shell/answer.h"
#include "shell/screenKit.h"
#include "shell/service.h"
#include "shell/style.h"

using nlohmann::json;

namespace {

constexpr double kTitleText = 18, kLineText = 12;
const engine::Color kCategoryTan = engine::Color::rgb(176, 136, 80);

engine::Font lineFont() { return engine::Font::regular(kLineText); }
engine::Font titleFont() { return engine::Font::regular(kTitleText); }

// The first segment of `path` holding "jpg", cut after its last "jpg".
std::optional<std::string> jpgName(const std::string& path) {
    std::size_t begin = 0;
    // When no slash is left, find() gives npos and min() caps it to the path's size, so `begin`
    // becomes size + 1 and the loop ends. For "2015/a.jpg.jpg?x" the first segment has no match,
    // and the second is cut after its last "jpg" to "a.jpg.jpg".
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string segment = path.substr(begin, end - begin);
        const std::size_t last = segment.rfind("jpg");
        if (last != std::string::npos) return segment.substr(0, last + 3);
        begin = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string pictureAddress(const std::string& serverUrl, const json& abstractImage) {
    const auto image = shell::textOf(abstractImage);
    if (!image || image->empty()) return {};
    const auto name = jpgName(*image);
    // A name found here has at least the three letters "jpg"; with only those, size() - 4 below
    // would wrap around to a huge count.
    if (!name || name->size() < 4) return {};
    const std::string full = serverUrl + service::web::uploads + *image;
    const std::string folders = full.substr(0, full.rfind('/') + 1);
    // Only the name is encoded, so the slashes of the folders survive. The four characters taken
    // off are "jpg" and whatever stands before it: "a b.jpg" leaves "a b", which is encoded and
    // gets ".jpg" back.
    return folders + engine::url::encode(name->substr(0, name->size() - 4)) + ".jpg";
}

// 87 is 5 before the picture, 72 for the picture, 5 between picture and text, and 5 at the right
// edge. A row of 320 has a title column of 233, from 82 to 315. Changing kArticlePicture means
// changing this number too.
double titleWidth(double rowWidth) { return rowWidth - 87; }

// Matches the positions in drawArticleRow: 10 above and below the texts and 5 on each side of the
// title. With a line of 14 and a title of 44 the height is 102, and the category's top lies at 51
// - 22 - 5 - 14 = 10.
double articleRowHeight(double lineHeight, double titleHeight) { return 20 + lineHeight + 10 + titleHeight + lineHeight; }

ArticleRow articleRowOf(const json& post, const std::string& serverUrl, double rowWidth) {
    ArticleRow row;
    row.id = shell::textOf(shell::field(post, "id")).value_or("");
    row.title = shell::textOf(shell::field(post, "postTitle")).value_or("");
    row.image = pictureAddress(serverUrl, shell::field(post, "abstractImage"));
    // A sample character gives the line height, since the category and source are empty here and
    // could not be measured themselves.
    row.lineHeight = engine::measureText("文", lineFont()).height;
    row.titleHeight = engine::measureText(row.title, titleFont(), titleWidth(rowWidth)).height;
    return row;
}

namespace {

// Puts the decoded picture into its square when the row and the screen are
// still the ones that asked for it.
bool stillWanted(const std::weak_ptr<engine::Group>& box, std::optional<long long> stamp) {
    // The box is held weakly, so a pending download does not keep a dropped row alive. A box that
    // still exists but was taken off the display counts as unwanted too.
    const auto b = box.lock();
    return b && !b->removed() && shell::getSceneStamp() == stamp;
}

void loadPicture(const std::string& address, const std::string& file, const engine::GroupPtr& box,
                 std::optional<long long> stamp) {
    engine::HttpRequest request;
    request.url = address;
    request.responseFile = file;
    std::weak_ptr<engine::Group> weakBox = box;
    engine::http().send(request, [weakBox, stamp, file](const engine::HttpResponse& r) {
        // A failed download leaves the square empty.
        if (r.isError || r.status != 200 || r.responseFile.empty() || !stillWanted(weakBox, stamp)) return;
        // Decoded, scaled to cover the square, centred, cut to it and masked
        // on a worker: the row then draws a plain picture.
        engine::decodeImage(file,
                            {.coverWidth = kArticlePicture, .coverHeight = kArticlePicture, .fill = true,
                             .mask = "assets/mask.png", .maskScaleX = 75.0 / 72, .maskScaleY = 75.0 / 72},
                            [weakBox, stamp, file](const engine::DecodedImage& picture) {
                                // Decoding takes time of its own, so the check made after the
                                // download no longer suffices here.
                                if (!picture.valid() || !stillWanted(weakBox, stamp)) return;
                                engine::Image::make(weakBox.lock().get(), picture,
                                                    {.file = file, .width = kArticlePicture,
                                                     .height = kArticlePicture});
                            });
    });
}

}  // namespace

void drawArticleRow(const ArticleRow& row, engine::Group& group, double width, double height,
                    std::optional<long long> stamp, const std::string& pictureFile) {
    // The picture's square: the picture comes cut and masked to it.
    auto box = engine::Group::make(&group);
    box->setPosition(5 + kArticlePicture / 2, height / 2);
    box->setName("articlePicture");
    if (!row.image.empty() && !pictureFile.empty()) loadPicture(row.image, pictureFile, box, stamp);

    const double column = titleWidth(width);
    const double left = width - 5 - column;
    auto title = engine::Text::make(&group, {.text = row.title, .font = titleFont(), .width = column});
    title->setAnchor(0, 0.5);
    title->setPosition(left, height / 2);
    auto category = engine::Text::make(&group, {.text = row.category, .font = lineFont(), .color = kCategoryTan});
    category->setAnchor(0, 1);
    // The anchor is at the text's bottom, so this y is its lower edge, 5 above the title; the
    // underline below reuses the same y.
    category->setPosition(left, height / 2 - row.titleHeight / 2 - 5);
    if (!row.category.empty()) {
        const double y = category->y();
        engine::Line::make(&group, {.points = {{left, y}, {left + category->width(), y}}, .color = kCategoryTan});
    }
    auto source = engine::Text::make(&group, {.text = row.source, .font = lineFont(), .color = style::kRowGrey});
    source->setAnchor(0, 0);
    source->setPosition(left, height / 2 + row.titleHeight / 2 + 5);
}
