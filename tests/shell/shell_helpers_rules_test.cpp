// Rounding, splitting, query-string parsing, font fitting, launch images,
// origin policy, message texts and system versions.
#include "shell/helpers.h"

#include <gtest/gtest.h>

#include "shell/alerts.h"
#include "shell/serverText.h"

using nlohmann::json;
using namespace shell;

// Halves go towards positive infinity, not away from zero: -2.5 gives -2, where the C library's
// round gives -3. The shell:: prefix is needed because the bare name can also find that library
// function.
TEST(Round, HalvesGoUp) {
    // 0.125 * 100 is exactly 12.5 in binary, a true half, so it goes up to 13 and gives 0.13.
    EXPECT_DOUBLE_EQ(shell::round(0.125, 2), 0.13);
    EXPECT_DOUBLE_EQ(shell::round(1.005, 2), 1.0);  // 1.005 * 100 is just below 100.5
    EXPECT_DOUBLE_EQ(shell::round(7.5), 8);
    EXPECT_DOUBLE_EQ(shell::round(2.5), 3);
    EXPECT_DOUBLE_EQ(shell::round(-2.5), -2);
    EXPECT_DOUBLE_EQ(shell::round(33.333333, 2), 33.33);
    EXPECT_DOUBLE_EQ(shell::round(1234.5, 0), 1235);
}

// The number of pieces is the number of separators plus one: ".a..b." has four dots and gives five
// pieces. Empty text therefore gives one empty piece, not an empty list.
TEST(Split, PiecesIncludingEmptyOnes) {
    using V = std::vector<std::string>;
    EXPECT_EQ(split("10.3.1", '.'), (V{"10", "3", "1"}));
    EXPECT_EQ(split("8", '.'), (V{"8"}));
    EXPECT_EQ(split("", '.'), (V{""}));
    EXPECT_EQ(split(".a..b.", '.'), (V{"", "a", "", "b", ""}));
    EXPECT_EQ(split("律师,法院", ','), (V{"律师", "法院"}));
}

TEST(ParseQueryString, Cases) {
    struct Case {
        std::string url;
        json expected;
    };
    // Brackets without an index append. Indexes running from 1 without a gap give a list in index
    // order, so a[2]=b&a[1]=a becomes a, b; a lone index 3 leaves a gap and stays an object with
    // the key "3". Names and values are decoded only after the brackets were looked for, and a "+"
    // is kept as it is. In a=1=2 the value ends at the second "=".
    const std::vector<Case> cases = {
        {"https://s.cn/lawyer?id=12&name=%E5%BE%8B%E5%B8%88", {{"id", "12"}, {"name", "律师"}}},
        {"x?a[]=1&a[]=2", {{"a", {"1", "2"}}}},
        {"x?a[x]=1", {{"a", {{"x", "1"}}}}},
        {"x?a[2]=b&a[1]=a", {{"a", {"a", "b"}}}},
        {"x?a[3]=c", {{"a", {{"3", "c"}}}}},
        {"x?a=1&a[]=2", {{"a", {"2"}}}},   // a table replaces a plain value
        {"x?a[]=1&a=2", {{"a", "2"}}},     // and a plain value replaces a table
        {"x?n%5B%5D=1", {{"n[]", "1"}}},   // only literal brackets make a table
        {"x?a=1&a=2", {{"a", "2"}}},       // a later occurrence overwrites
        {"x?a=&b=2", {{"b", "2"}}},        // a name followed by nothing is skipped
        {"x?a=1=2&b=3", {{"a", "1"}, {"b", "3"}}},
        {"x?k%20y=v%20w&plus=a+b", {{"k y", "v w"}, {"plus", "a+b"}}},
        {"x?first=1?second=2", {{"first", "1?second"}}},  // the part after the first "?"
        {"x?", json::object()},
        {"https://s.cn/lawyer/12", json::object()},  // no "?"
        {"", json::object()},
    };
    for (const auto& c : cases) EXPECT_EQ(parseQueryString(c.url), c.expected) << c.url;
}

TEST(FitFontSize, ShrinksUntilItFitsButNotBelowFour) {
    // The width is simply ten times the size, so each result can be worked out by hand.
    auto widthAt = [](double size) { return size * 10; };  // a text 10 units wide per size unit
    EXPECT_EQ(fitFontSize(16, 200, 2, widthAt), 16);  // already fits: unchanged
    // 16 needs 160, 14 needs 140, and 12 needs 120, the first that fits into 130. With a step of 1
    // the search ends at 13, whose width is exactly 130: an equal width counts as fitting.
    EXPECT_EQ(fitFontSize(16, 130, 2, widthAt), 12);
    EXPECT_EQ(fitFontSize(16, 130, 1, widthAt), 13);
    EXPECT_EQ(fitFontSize(16, 5, 2, widthAt), kSmallestFontSize);  // cannot fit: stops at 4
    EXPECT_EQ(fitFontSize(5, 5, 2, widthAt), kSmallestFontSize);   // a step past 4 lands on 4
    EXPECT_EQ(fitFontSize(16, 5, 0, widthAt), kSmallestFontSize);  // a zero step still ends
}

TEST(LaunchImage, ByPixelSize) {
    struct Case {
        int w, h;
        const char* image;
    };
    // Width decides first. Above 750 the 736h image is taken whatever the height, and from 641 to
    // 750 the 667h one. From 321 to 640 the height decides: up to 960 the plain @2x image, beyond
    // it the 568h one. 321x961, 641x900 and 751x100 each lie one past a limit.
    const std::vector<Case> cases = {
        {320, 480, "assets/default.png"},
        {640, 960, "assets/default@2x.png"},
        {640, 1136, "assets/default-568h@2x.png"},
        {321, 961, "assets/default-568h@2x.png"},
        {750, 1334, "assets/default-667h@2x.png"},
        {641, 900, "assets/default-667h@2x.png"},
        {1242, 2208, "assets/default-736h@3x.png"},
        {751, 100, "assets/default-736h@3x.png"},
        {1536, 2048, "assets/default-736h@3x.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(launchImageFor(c.w, c.h), c.image) << c.w << "x" << c.h;
}

TEST(Origin, HttpsOrLoopbackHttpOnly) {
    struct Case {
        const char* origin;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://legal.example.cn", true},
        {"HTTPS://legal.example.cn:8443", true},
        {"http://127.0.0.1:8600", true},
        {"http://127.10.20.30", true},
        {"http://localhost:8600", true},
        {"http://LOCALHOST", true},
        {"http://[::1]:8600", true},
        {"http://user@127.0.0.1:1", true},
        {"http://legal.example.cn", false},
        {"http://192.168.1.10:8600", false},
        {"http://128.0.0.1", false},
        {"http://127.0.0.1.evil.example", false},
        {"http://localhost.evil.example", false},
        {"http://127.0.0.1@evil.example", false},
        {"http://[::2]", false},
        {"http://127.0.0.256", false},
        {"ftp://127.0.0.1", false},
        {"127.0.0.1:8600", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(originAllowed(c.origin), c.allowed) << c.origin;
}

TEST(MessageText, ChoiceOfText) {
    struct Case {
        const char* what;
        json result;
        std::string expected;
    };
    // In an object, message is tried before error, and null counts as missing. A list has neither
    // key and so gives the default, as does empty text.
    const std::vector<Case> cases = {
        {"absent", json(), "默认"},
        {"plain text body", json("帐号不存在"), "帐号不存在"},
        {"empty text", json(""), "默认"},
        {"message wins over error", json{{"message", "M"}, {"error", "E"}}, "M"},
        {"error alone", json{{"error", "E"}}, "E"},
        {"neither: the transport-failure record", json{{"transportError", "timeout"}}, "默认"},
        {"null message counts as absent", json{{"message", nullptr}, {"error", "E"}}, "E"},
        {"a list is a table", json::array({"a"}), "默认"},
        {"a number shows as text", json(404), "404"},
    };
    for (const auto& c : cases) EXPECT_EQ(messageText(c.result, "默认"), c.expected) << c.what;
}

// What a dialog shows of a server's text: plain text, whitespace collapsed,
// at most kDialogTextChars characters (the last "…"), valid UTF-8.
TEST(MessageText, AServersTextIsShownPlainAndShort) {
    const std::size_t n = kDialogTextChars;
    std::string repeated;
    while (repeated.size() < (1u << 20)) repeated += "验证码错误，请重新输入。";
    // The blanks lie at indexes 3, 6, 9 and so on. The last character kept before the "…" has
    // index n - 2, so the case works only while n - 2 is a multiple of 3; check this when changing
    // kDialogTextChars.
    std::string longWords = "x";  // the cut then falls on a blank
    for (int i = 0; i < 300; ++i) longWords += "ab ";
    struct Case {
        const char* what;
        json result;
        std::string expected;
    };
    // Text in title, h1 and p is kept and set apart by blanks, while an inline b adds none, so 再
    // and 来 stay joined. Style, script and comments go with their content, even where a script
    // contains a tag. Entities are decoded once: &lt;b&gt; shows as <b> and is not then removed as
    // a tag. &#0; becomes the replacement character and an unknown entity stays as written.
    const std::vector<Case> cases = {
        {"a web page as the body",
         json("<!DOCTYPE html><html><head><title>502 Bad Gateway</title><style>body{color:red}</style>"
              "<script>var a = '<b>';</script></head><body><h1>网关错误</h1><p>请&nbsp;稍后&#x91CD;试 &amp; "
              "<b>再</b>来</p><!-- 注释 --></body></html>"),
         "502 Bad Gateway 网关错误 请 稍后重试 & 再来"},
        {"entities of markup shown as what they stand for", json{{"message", "a &lt;b&gt; &quot;c&quot; &#39;d&#39; &#0; &bogus; x"}},
         "a <b> \"c\" 'd' \xEF\xBF\xBD &bogus; x"},
        {"a lone < is text", json("1 < 2 and 3 > 2"), "1 < 2 and 3 > 2"},
        {"whitespace collapsed and trimmed", json{{"error", "  第一行\r\n\n\t第二行   \u00a0 "}}, "第一行 第二行"},
        {"100,000 brackets", json(std::string(100000, '[')), std::string(n - 1, '[') + "…"},
        {"a megabyte of & and of unclosed tags",
         json(std::string(1 << 20, '&') + std::string(1 << 20, '<') + "<p" + std::string(1 << 20, 'x')),
         std::string(n - 1, '&') + "…"},
        {"a megabyte of tags around a word", json([] {
             // No blank may remain from the thousands of tags before the word, and they must not
             // use up the length allowed for text.
             std::string s;
             while (s.size() < (1u << 20)) s += "<span></span>";
             return s + "结束";
         }()),
         "结束"},
        {"a message repeated to 1 MB, cut by characters",
         json{{"message", repeated}},
         [&] {
             std::string cut;
             const std::string unit = "验证码错误，请重新输入。";  // 12 characters
             std::size_t chars = 0;
             while (chars + 12 <= n - 1) cut += unit, chars += 12;
             // The loop adds whole units of 12 characters; the rest is taken from one more unit.
             // Each of its characters is 3 bytes in UTF-8, so 5 characters left over would mean 15
             // bytes.
             return cut + unit.substr(0, 3 * (n - 1 - chars)) + "…";
         }()},
        {"exactly the length: not cut", json(std::string(n, 'a')), std::string(n, 'a')},
        {"a cut leaves no blank before the …", json(longWords), longWords.substr(0, n - 2) + "…"},
        {"bytes that are not UTF-8", json(std::string("a\xff\xc3" "b\xe5\x88")),
         "a\xEF\xBF\xBD\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"markup with no text left: the default", json("<html><body><br/></body></html>"), "默认"},
        {"a script that never ends hides the rest", json("出错<script>alert(1)"), "出错"},
    };
    // The limit counts characters, not bytes. Each byte that is not valid UTF-8 gets its own
    // replacement character, so the broken two-byte ending of one case yields two.
    for (const auto& c : cases) EXPECT_EQ(messageText(c.result, "默认"), c.expected) << c.what;
}

// The part before the first dot must be a number throughout: "8a.1" gives 0, not 8.
TEST(SystemVersion, MajorAndOlderIOS) {
    EXPECT_EQ(majorVersion("10.3.1"), 10);
    EXPECT_EQ(majorVersion("8.4"), 8);
    EXPECT_EQ(majorVersion("9"), 9);
    EXPECT_EQ(majorVersion(""), 0);
    EXPECT_EQ(majorVersion("abc"), 0);
    EXPECT_EQ(majorVersion("8a.1"), 0);
    EXPECT_FALSE(isOlderIOS("iPhone OS", "10.3.1"));
    // 9 is the first major version that does not count as older.
    EXPECT_FALSE(isOlderIOS("iPhone OS", "9.0"));
    EXPECT_TRUE(isOlderIOS("iPhone OS", "8.4"));
    EXPECT_TRUE(isOlderIOS("iPhone OS", ""));  // no version reads as 0
    // The system name is checked too: 4 is below 9, yet Android is never an older iOS.
    EXPECT_FALSE(isOlderIOS("Android", "4.4"));
}
