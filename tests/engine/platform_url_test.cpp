#include <engine/platform.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;
using engine::url::decode;
using engine::url::encode;

namespace {

// Reference answers produced with Python 3:
//   urllib.parse.quote(b, safe='')   for each input given as bytes
// (which leaves exactly A-Z a-z 0-9 - _ . ~ unencoded, upper-case hex).
const std::vector<std::pair<std::string, std::string>> kQuoteTable = {
        {""s, ""},
        {"律师"s, "%E5%BE%8B%E5%B8%88"},
        {"&=?#+% "s, "%26%3D%3F%23%2B%25%20"},
        {"\x80""\xA9""\xFE""\xFF"""s, "%80%A9%FE%FF"},
        {"~-_."s, "~-_."},
        {"a b"s, "a%20b"},
        {"AZaz09"s, "AZaz09"},
        {"/:;@!*'()[]\"\\"s, "%2F%3A%3B%40%21%2A%27%28%29%5B%5D%22%5C"},
        {"%41"s, "%2541"},
        {"\x00""\x09""\x0A""\x7F"""s, "%00%09%0A%7F"},
        {"民法典 第1条"s, "%E6%B0%91%E6%B3%95%E5%85%B8%20%E7%AC%AC1%E6%9D%A1"},
        {"a+b=c&d"s, "a%2Bb%3Dc%26d"},
};

TEST(UrlEncode, MatchesReferenceTable) {
    for (const auto& [input, expected] : kQuoteTable) EXPECT_EQ(encode(input), expected) << "input: " << input;
}

TEST(UrlDecode, InvertsEncodeForEveryByte) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(decode(encode(all)), all);
    for (const auto& [input, encoded] : kQuoteTable) EXPECT_EQ(decode(encoded), input);
}

TEST(UrlDecode, LenientForms) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"%e5%be%8b%E5%B8%88", "律师"},  // either case of hex digit
        {"a+b", "a+b"},                  // "+" is not a blank here
        {"100%", "100%"},                // "%" at the end
        {"%4", "%4"},                    // one digit only
        {"%G1%1G", "%G1%1G"},            // not hex
        {"%%41", "%A"},                  // a stray "%" before a good sequence
        {"%2541", "%41"},                // decoded once, not twice
        {"%00x"s, "\0x"s},               // a NUL byte is kept
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(decode(input), expected) << "input: " << input;
}

}  // namespace
