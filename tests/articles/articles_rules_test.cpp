// The article list's pure rules: picture addresses, row heights, the filter
// choices and the query they make, the category bar's drag bounds and the
// flow of the tag chips.
#include <gtest/gtest.h>

#include "scenes/articles/articleQuery.h"
#include "scenes/articles/articleRow.h"
#include "scenes/articles/categoryBar.h"
#include "shell/chipFlow.h"

using nlohmann::json;

namespace {

const std::string kServer = "http://127.0.0.1:8600/";
// The server address already ends in a slash, so the path is appended without one.
const std::string kUploads = kServer + "blog/wp-content/uploads/";

}  // namespace

TEST(ArticlePictureAddress, OnlyTheFileNameIsEncodedAndPostsWithoutAJpgHaveNone) {
    struct Case {
        const char* what;
        json image;
        std::string address;
    };
    // Encoding starts after the last slash: the folder 专题 stays as it is, while 法槌 turns into its
    // six UTF-8 bytes, %E6%B3%95%E6%A7%8C. An empty address stands for no picture, which also
    // covers a value that is null or not a text.
    const Case cases[] = {
        {"plain name", "2016/02/post-101-cover.jpg", kUploads + "2016/02/post-101-cover.jpg"},
        {"sub-folder, Chinese file name", "2016/01/专题/法槌-104.jpg",
         kUploads + "2016/01/专题/%E6%B3%95%E6%A7%8C-104.jpg"},
        {"blank and reserved characters", "a b&c.jpg", kUploads + "a%20b%26c.jpg"},
        // The name ends at its last "jpg": what follows is not asked for.
        {"text after the last jpg", "2016/x.jpg.thumb", kUploads + "2016/x.jpg"},
        {"no jpg: a png picture", "2016/02/cover.png", ""},
        {"no jpg at all", "2016/02/cover", ""},
        {"empty", "", ""},
        {"missing", nullptr, ""},
        {"not a text", json::array({1}), ""},
        {"a name of only jpg", "2016/jpg", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(pictureAddress(kServer, c.image), c.address) << c.what;
}

TEST(ArticleRowRules, HeightHoldsBothLinesAndTheWholeTitle) {
    EXPECT_DOUBLE_EQ(titleWidth(320), 233);
    // The sum is 90 for a title 26 units high, and it is written out so that each part of the row
    // can be seen.
    EXPECT_DOUBLE_EQ(articleRowHeight(17, 26), 20 + 17 + 10 + 26 + 17);
}

TEST(ArticleQueryRules, EachChoiceSetsTheEndpointAndTheQuery) {
    struct Step {
        const char* choice;  // "category", "all", "tag", "keyword"
        json value;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string endpoint;
        json query;  // of page 1
    };
    // The steps run in order on one query, since what an earlier choice leaves behind is the
    // point: after keyword 合同 and category 4 the endpoint is the posts' again, but querySentence
    // stays.
    const Case cases[] = {
        {"a fresh visit", {}, "/blog/posts", {{"page", 1}, {"count", 10}, {"categoryId", 0}}},
        {"a category", {{"category", 3}}, "/blog/posts", {{"page", 1}, {"count", 10}, {"categoryId", 3}}},
        {"全部 removes the key", {{"category", 3}, {"all", nullptr}}, "/blog/posts", {{"page", 1}, {"count", 10}}},
        {"a tag uses the same key", {{"tag", 12}}, "/blog/posts", {{"page", 1}, {"count", 10}, {"categoryId", 12}}},
        {"a keyword", {{"keyword", "合同"}}, "/blog/search",
         {{"page", 1}, {"count", 10}, {"categoryId", 0}, {"querySentence", "合同"}}},
        {"keyword after a category keeps the category", {{"category", 3}, {"keyword", "合同"}}, "/blog/search",
         {{"page", 1}, {"count", 10}, {"categoryId", 3}, {"querySentence", "合同"}}},
        {"category after a keyword keeps the keyword in the query", {{"keyword", "合同"}, {"category", 4}},
         "/blog/posts", {{"page", 1}, {"count", 10}, {"categoryId", 4}, {"querySentence", "合同"}}},
        {"tag after a keyword", {{"keyword", "合同"}, {"tag", 12}}, "/blog/posts",
         {{"page", 1}, {"count", 10}, {"categoryId", 12}, {"querySentence", "合同"}}},
    };
    for (const auto& c : cases) {
        ArticleQuery q;
        q.restart(10);
        for (const auto& s : c.steps) {
            const std::string choice = s.choice;
            // Only "keyword" is told apart. Category, tag and "all" take the same way through
            // chooseFilter(), and "all" differs just by its null value, which removes the key.
            if (choice == "keyword") q.chooseKeyword(s.value.get<std::string>());
            else q.chooseFilter(s.value);
        }
        EXPECT_EQ(q.endpoint(), c.endpoint) << c.what;
        EXPECT_EQ(q.query(1), c.query) << c.what;
    }
}

TEST(ArticleQueryRules, ARestartForgetsTheKeywordAndTakesThePreselectedCategory) {
    ArticleQuery q;
    q.restart(10);
    q.chooseKeyword("合同");
    // The second argument takes the place of the 0 a plain restart puts under categoryId.
    q.restart(10, 7);
    EXPECT_FALSE(q.keywordMode());
    EXPECT_EQ(q.query(1), (json{{"page", 1}, {"count", 10}, {"categoryId", 7}}));
}

TEST(CategoryBarRules, ADragMovesByAFifthAndNeitherEndPassesTheMiddle) {
    struct Case {
        const char* what;
        double offset, startX, currentX;
        double expected;
    };
    // A strip of 600 units on a 320-unit screen: the left end stays in [-440, 160].
    const Case cases[] = {
        {"left by a fifth of the way", 0, 200, 150, -10},
        {"right by a fifth of the way", -100, 100, 200, -80},
        {"stopped at the left bound", -430, 300, 0, -440},
        {"stopped at the right bound", 150, 0, 300, 160},
        {"no way, no move", -20, 50, 50, -20},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CategoryBar::draggedOffset(c.offset, c.startX, c.currentX, 600, 320), c.expected) << c.what;
    // A strip narrower than half the screen can only move right of its start.
    EXPECT_DOUBLE_EQ(CategoryBar::draggedOffset(0, 0, 300, 100, 320), 60);
    // The bounds are 160 - 100 = 60 and 160 here, so the start at 0 lies outside them. A drag to
    // the left would give -60 and is lifted to 60, the same place the drag to the right reaches.
    EXPECT_DOUBLE_EQ(CategoryBar::draggedOffset(0, 300, 0, 100, 320), 60);
}

TEST(ChipFlowRules, AChipThatWouldPassTheEdgeStartsANewLine) {
    // `limit` is the x of the right edge, not a width. After a first chip of 40 the next starts at
    // 5 + 40 + 5 = 50; 50 wide it ends at 100 and stays, 51 wide it ends at 101 and goes to y 5 +
    // 20 + 5 = 30. The first chip of a line is not moved, however wide.
    const shell::ChipFlow flow{.left = 5, .top = 5, .limit = 100, .gap = 5};
    struct Case {
        const char* what;
        std::vector<engine::Size> sizes;
        std::vector<engine::Point> places;
    };
    const Case cases[] = {
        {"one line", {{40, 20}, {40, 20}}, {{5, 5}, {50, 5}}},
        {"exactly to the edge stays", {{40, 20}, {50, 20}}, {{5, 5}, {50, 5}}},
        {"one unit past wraps", {{40, 20}, {51, 20}}, {{5, 5}, {5, 30}}},
        {"a chip wider than the area keeps its own line", {{150, 20}, {20, 20}}, {{5, 5}, {5, 30}}},
        {"none", {}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::flowChips(c.sizes, flow), c.places) << c.what;
}
