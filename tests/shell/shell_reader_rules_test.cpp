// The reading screens' shared rules: size steps within bounds, the colour
// styles and the background a carried colour gets, the page text rewrites
// and the page file's name.
#include <gtest/gtest.h>

#include <engine/platform.h>

#include "../support/app_fixture.h"

#include "shell/readerPanel.h"
#include "shell/style.h"

using shell::ReadingStyle;

// One step is 2 points and content runs from 9 to 51. A step past a bound gives no value instead
// of being clamped: 15 by +18 is 15 + 36 = 51, while +19 would be 53 and is refused as a whole.
TEST(ReaderRules, SizeStepsMoveBothSizesAndStopAtTheBounds) {
    struct Case { int content; int steps; std::optional<int> expectContent; };
    const Case cases[] = {
        {15, +1, 17}, {15, -1, 13}, {11, -1, 9}, {9, -1, std::nullopt},
        {49, +1, 51}, {51, +1, std::nullopt}, {15, +18, 51}, {15, +19, std::nullopt},
    };
    for (const auto& c : cases) {
        const ReadingStyle from{.titleSize = c.content + 3, .contentSize = c.content, .colour = "white"};
        const auto to = shell::resized(from, c.steps);
        ASSERT_EQ(to.has_value(), c.expectContent.has_value()) << c.content << " by " << c.steps;
        // A refused step has no sizes to compare, and the assertion above has already checked that
        // the refusal was expected.
        if (!to) continue;
        EXPECT_EQ(to->contentSize, *c.expectContent);
        // The title started 3 above the content and must still be 3 above it, so both sizes moved
        // by the same amount.
        EXPECT_EQ(to->titleSize, *c.expectContent + 3);
        EXPECT_EQ(to->colour, "white");
    }
    // Ten taps on the larger button from the start.
    ReadingStyle s;
    // value_or keeps the current style when a step is refused. Ten steps add 20, so the default
    // style has to start at title 18 and content 15.
    for (int i = 0; i < 10; ++i) s = shell::resized(s, +1).value_or(s);
    EXPECT_EQ(s.titleSize, 38);
    EXPECT_EQ(s.contentSize, 35);
}

// Styles are numbered from 1. A carried text colour has no style number with it, so backgroundFor
// picks the background from the colour's name alone.
TEST(ReaderRules, ColourStylesAndTheBackgroundOfACarriedColour) {
    EXPECT_EQ(shell::colourStyle(1).background, style::kReaderWhite);
    EXPECT_EQ(shell::colourStyle(2).background, engine::Color::rgb(225, 219, 203));
    EXPECT_EQ(shell::colourStyle(3).background, engine::Color::rgb(51, 51, 51));
    EXPECT_STREQ(shell::colourStyle(2).textColour, "black");
    EXPECT_STREQ(shell::colourStyle(3).textColour, "white");
    // White text never opens on white.
    EXPECT_EQ(shell::backgroundFor("white"), style::kReaderDarkGrey);
    EXPECT_EQ(shell::backgroundFor("black"), style::kReaderWhite);
}

// Only "color:" followed directly by letters and a semicolon is rewritten, wherever it stands, so
// background-color changes too. In "color:color:red;" the first match fails at its second colon,
// and the search must still find the one inside it.
TEST(ReaderRules, RecolourChangesColoursByNameOnly) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"<body style='color:black;'>", "<body style='color:white;'>"},
        {"<p style='background-color:red;'>x</p>", "<p style='background-color:white;'>x</p>"},
        {"color:#333;color: red;color:red", "color:#333;color: red;color:red"},  // numbers, a space, no ";"
        {"color:;color:Blue;", "color:;color:white;"},
        {"color:color:red;", "color:color:white;"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::recolour(c.in, "white"), c.out) << c.in;
}

// Inserted text is not searched again: each a of "aaa" becomes "aa", giving six, where rescanning
// would never end. An empty search text matches nothing and returns the input unchanged.
TEST(ReaderRules, ReplaceAllIsLeftToRightWithoutRescanning) {
    EXPECT_EQ(shell::replaceAll("SIZE: 15pt SIZE: 15pt", "SIZE: 15pt", "SIZE: 17pt"), "SIZE: 17pt SIZE: 17pt");
    EXPECT_EQ(shell::replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(shell::replaceAll("abc", "", "x"), "abc");
}

// Letters, digits, hyphen and underscore stay, and other characters are dropped without a
// substitute, so "x\y%2F.." leaves xy2F. If nothing is left the whole name is empty, without
// prefix or extension, and a caller has to check for that.
TEST(ReaderRules, PageFileNamesKeepOnlySafeCharacters) {
    struct Case { const char* id; const char* name; };
    const Case cases[] = {
        {"a1b2-C_3", "Ra1b2-C_3.html"},
        {"../../keyword", "Rkeyword.html"},
        {"/etc/passwd", "Retcpasswd.html"},
        {"x\\y%2F..", "Rxy2F.html"},
        {"..", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::pageFileName("R", c.id), c.name) << c.id;
}

TEST(ReaderRules, RewritingAMissingPageWritesNothing) {
    testRuntime();  // the app's folders
    const std::string path = engine::files::tempPath("reader_rules_missing.html");
    // A file left by an earlier run would make the page exist and spoil the first check.
    engine::files::remove(path);
    EXPECT_FALSE(shell::rewritePageFile(path, [](const std::string& t) { return t + "x"; }));
    EXPECT_FALSE(engine::files::exists(path));
    // The same call on a page that exists has to return true and store the changed text, so the
    // false above comes from the missing file and not from the path.
    ASSERT_TRUE(engine::files::write(path, "color:black;"));
    EXPECT_TRUE(shell::rewritePageFile(path, [](const std::string& t) { return shell::recolour(t, "white"); }));
    EXPECT_EQ(engine::files::read(path).value_or(""), "color:white;");
    engine::files::remove(path);
}
