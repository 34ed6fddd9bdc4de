// The keyword history rules and the file they are kept in.
#include <gtest/gtest.h>

#include "scenes/search/keywordHistory.h"

using nlohmann::json;

namespace {

// Starts from the empty history so that the other categories are present as empty arrays, as in a
// full file.
json withLawyer(std::vector<std::string> keywords) {
    json h = keywordHistory::empty();
    h["lawyer"] = keywords;
    return h;
}

}  // namespace

TEST(KeywordHistory, RememberingAKeyword) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string keyword;
        std::vector<std::string> after;
    };
    // Newest first, k10 down to k1, which fills the history to its limit.
    std::vector<std::string> ten;
    for (int i = 10; i >= 1; --i) {
        std::string k = "k";  // not "k" + to_string: gcc 12 reads that insert as an overlapping copy
        ten.push_back(k += std::to_string(i));
    }
    // k11 followed by k10 to k2: ten entries again, with k1 left out.
    std::vector<std::string> eleven = {"k11"};
    eleven.insert(eleven.end(), ten.begin(), ten.end() - 1);
    const Case cases[] = {
        {"first keyword", {}, "张三", {"张三"}},
        {"a known keyword moves to the front", {"a", "b", "c"}, "c", {"c", "a", "b"}},
        {"the eleventh pushes the oldest out", ten, "k11", eleven},
        {"an empty keyword is kept", {"a"}, "", {"", "a"}},
        {"case and spaces make different entries", {"Abc"}, " abc", {" abc", "Abc"}},
    };
    for (const auto& c : cases) {
        json h = withLawyer(c.before);
        // A second category is filled so that a change to the wrong one would show.
        h["court"] = {"法院"};
        keywordHistory::remember(h, "lawyer", c.keyword);
        EXPECT_EQ(h["lawyer"], json(c.after)) << c.name;
        EXPECT_EQ(h["court"], json({"法院"})) << c.name << ": other categories untouched";
    }
}

TEST(KeywordHistory, ReadingTheFile) {
    // Differs from the empty history, so the first case can tell keeping the held one from
    // starting afresh.
    const json held = withLawyer({"held"});
    struct Case {
        const char* name;
        std::optional<std::string> content;
        json expected;
    };
    json partial = keywordHistory::empty();
    partial["judge"] = {"李"};
    // Only a missing file falls back on the held history. Content that exists replaces it even
    // when it cannot be decoded. In the last case the number 7 under lawyer becomes an empty array
    // while judge keeps its entry, which gives the same result as leaving lawyer out.
    const Case cases[] = {
        {"no file keeps the history in memory", std::nullopt, held},
        {"undecodable content empties every category", std::string("{not json"), keywordHistory::empty()},
        {"a JSON value that is not an object", std::string("[1,2]"), keywordHistory::empty()},
        {"a missing key is an empty array, the others stay", std::string(R"({"judge":["李"]})"), partial},
        {"a key that holds no array", std::string(R"({"judge":["李"],"lawyer":7})"), partial},
    };
    for (const auto& c : cases) EXPECT_EQ(keywordHistory::read(c.content, held), c.expected) << c.name;
    // The first opening after start-up has nothing held.
    EXPECT_EQ(keywordHistory::read(std::nullopt, json()), keywordHistory::empty());
}
