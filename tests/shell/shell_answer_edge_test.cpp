// The answer edge: size and nesting limits, and accessors that read a wrong
// type as absent instead of throwing.
#include <gtest/gtest.h>

#include <string>

#include "shell/answer.h"

using nlohmann::json;

namespace {
// Builds all openers followed by as many closers, so nested(2) gives "[[]]", two levels deep with
// an empty array innermost.
std::string nested(int levels, char open = '[', char close = ']') {
    return std::string(static_cast<std::size_t>(levels), open) + std::string(static_cast<std::size_t>(levels), close);
}
}  // namespace

TEST(AnswerEdge, DepthAndSizeLimits) {
    // The limit is inclusive: 64 levels pass and 65 do not.
    EXPECT_TRUE(shell::decodeAnswer(nested(64)));
    EXPECT_FALSE(shell::decodeAnswer(nested(65)));
    // Far beyond any stack: rejected by counting, before anything recurses.
    EXPECT_FALSE(shell::decodeAnswer(nested(100000)));
    EXPECT_FALSE(shell::decodeAnswer(std::string(1000000, '{')));
    // Brackets inside texts, escaped quotes included, are not nesting.
    const std::string quoted = R"({"a":"[[[[\"[[[[","b":[1]})";
    // Only the outer object and the array [1] count, which makes 2; the brackets in the text of
    // "a" add nothing.
    EXPECT_EQ(shell::jsonDepth(quoted, 64), 2);
    EXPECT_TRUE(shell::decodeAnswer(quoted));
    EXPECT_FALSE(shell::decodeAnswer(R"({"a":1)"));
    EXPECT_FALSE(shell::decodeAnswer(""));
    // Size is measured on the raw bytes, blanks included: 100 + 3 = 103 is over 64, though the
    // value itself is tiny.
    EXPECT_FALSE(shell::decodeAnswer(std::string(100, ' ') + "[1]", {.maxBytes = 64}));
    EXPECT_TRUE(shell::decodeAnswer("[1]", {.maxBytes = 64}));
}

TEST(AnswerEdge, CountsAreWholeNumbersWithinReason) {
    // An empty count means the value must be read as no count at all.
    struct Case { json value; std::optional<long long> count; };
    const Case cases[] = {
        {0, 0},          {67, 67},         {json(12.0), 12},     {"42", 42},  {json(1e9), 1000000000},
        {-67, {}},       {json(-0.5), {}}, {json(2.5), {}},      {"-3", {}},  {"12a", {}},
        {"", {}},        {json(1e10), {}}, {true, {}},           {json(), {}}, {json::array({1}), {}},
        {json(std::numeric_limits<double>::infinity()), {}},     {json(18446744073709551615ull), {}},
    };
    // Text of digits and whole doubles are accepted, so "42" gives 42 and 12.0 gives 12. The upper
    // bound lies between 1e9, accepted, and 1e10, refused.
    for (const auto& c : cases) EXPECT_EQ(shell::countOf(c.value), c.count) << c.value.dump();
}

TEST(AnswerEdge, AccessorsNeverThrowOnWrongTypes) {
    // Nearly every field holds a type its reader does not expect, so one answer serves the checks
    // below.
    const json answer = json::parse(R"({"success":"true","response":[1,2],"label":7,"list":{"a":1},
                                        "message":{"x":1},"error":"坏了","n":null})");
    EXPECT_FALSE(shell::isSuccess(answer)) << "only the boolean true is success";
    EXPECT_TRUE(shell::isSuccess(json{{"success", true}}));
    EXPECT_FALSE(shell::isSuccess(json("success")));
    EXPECT_TRUE(shell::field(answer, "missing").is_null());
    // Looking up a key in an array gives null, where the JSON library's own operator would throw.
    EXPECT_TRUE(shell::field(json::array({1}), "label").is_null());
    EXPECT_EQ(shell::textOf(shell::field(answer, "label")), "7");
    EXPECT_FALSE(shell::textOf(shell::field(answer, "list")));
    EXPECT_TRUE(shell::listOf(shell::field(answer, "list")).empty());
    EXPECT_EQ(shell::listOf(shell::field(answer, "response")).size(), 2u);
    // An explicit null counts as absent.
    EXPECT_FALSE(shell::hasField(answer, "n"));
    EXPECT_EQ(shell::valueText(json(3.0)), "3");
    EXPECT_EQ(shell::valueText(json()), "");
    // A message that is not text is passed over for the next one, then for none.
    EXPECT_EQ(shell::serverMessage(answer), json("坏了"));
    // A bare text, such as a gateway's error page, yields no message, and neither does an empty
    // one.
    EXPECT_TRUE(shell::serverMessage(json("<html>502</html>")).is_null());
    EXPECT_TRUE(shell::serverMessage(json{{"message", ""}}).is_null());
}
