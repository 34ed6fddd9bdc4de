// The judgment view: the page written from a judgment's text, its rewrites
// by the reader panel, the links that open profiles, and the screen on the
// headless runtime.
#include <engine/native.h>

#include <chrono>

#include "../support/app_fixture.h"
#include "scenes/profiles/report.h"
#include "shell/style.h"

using profiles::ReportScene;
using shell::ReadingStyle;

namespace {

// The head, with the rule that turns the fragment's line heights into
// factors of its font sizes.
const std::string kHead = "<!DOCTYPE html><html><head><meta charset='UTF-8'>"
                          "<meta name='viewport' content='width=device-width,initial-scale=1.0'>"
                          "<style>[style*='line-height' i]{line-height:1.7 !important}</style></head>";

// A reading style of content size `content` (the title 3 above).
ReadingStyle rs(int content = 15, const char* colour = "black") {
    // With no arguments this gives content 15, title 18 and black. The fragments in these tests
    // use the same two sizes, so a page made in this style keeps its FONT-SIZE values.
    ReadingStyle s;
    s.contentSize = content;
    s.titleSize = content + 3;
    s.colour = colour;
    return s;
}

}  // namespace

// The page is compared as one string, so the head, the body colour and the sizes must match
// exactly. An 18pt in the fragment becomes the style's title size and a 15pt its content size:
// with rs(35), 18 turns into 38 and 15 into 35. A fragment without sizes goes in unchanged, and an
// empty one still gives a complete page with an empty body.
TEST(ReportPage, IsAssembledAroundTheFragmentInTheReadingStyle) {
    struct Case { const char* fragment; ReadingStyle style; std::string page; };
    // The rs(12) case guards against two replacements in a row. Its title size is 15, so turning
    // 18 into 15 and then 15 into 12 would leave both paragraphs at 12.
    const Case cases[] = {
        {"<div style='FONT-SIZE: 18pt;'>标题</div><div style='FONT-SIZE: 15pt;'>正文</div>", rs(),
         kHead + "<body style='color:black;'><div style='FONT-SIZE: 18pt;'>标题</div><div style='FONT-SIZE: 15pt;'>正文</div></body></html>"},
        {"<p style='FONT-SIZE: 18pt'>题</p><p style='FONT-SIZE: 15pt'>文</p>", rs(35, "white"),
         kHead + "<body style='color:white;'><p style='FONT-SIZE: 38pt'>题</p><p style='FONT-SIZE: 35pt'>文</p></body></html>"},
        // A title size of 15 is not then taken for the content's 15.
        {"<p style='FONT-SIZE: 18pt'>题</p><p style='FONT-SIZE: 15pt'>文</p>", rs(12),
         kHead + "<body style='color:black;'><p style='FONT-SIZE: 15pt'>题</p><p style='FONT-SIZE: 12pt'>文</p></body></html>"},
        {"<p>没有字号</p>", rs(19), kHead + "<body style='color:black;'><p>没有字号</p></body></html>"},
        // Line heights in points stay in the fragment as given (the head's
        // rule overrides them); only the sizes move.
        {"<div style='LINE-HEIGHT: 25pt; FONT-SIZE: 15pt;'>文</div>", rs(49),
         kHead + "<body style='color:black;'><div style='LINE-HEIGHT: 25pt; FONT-SIZE: 49pt;'>文</div></body></html>"},
        {"", rs(), kHead + "<body style='color:black;'></body></html>"},
    };
    for (const auto& c : cases) EXPECT_EQ(profiles::reportPage(c.fragment, c.style), c.page) << c.fragment;
}

// setPattern works on a page that is already written, so it finds the sizes by the old style's
// values, 18 and 15, and puts the new style's in their place. The 17pt in the last paragraph
// matches neither and stays in each case.
TEST(ReportPage, SetPatternRewritesSizesAndColoursOnlyWhenTheyChange) {
    const ReadingStyle start = rs();
    const std::string page = "<body style='color:black;'><p style='FONT-SIZE: 18pt;color:red;'>题</p>"
                             "<p style='FONT-SIZE: 15pt;color:#333;'>文</p><p>SIZE: 17pt</p></body>";
    struct Case { ReadingStyle from, to; std::string expect; };
    // For rs(17), 18 becomes 20 and 15 becomes 17. The change to white reaches the body's black
    // and also the title's red, as both are colours by name, while the hex colour #333 is kept.
    const Case cases[] = {
        {start, rs(17),
         "<body style='color:black;'><p style='FONT-SIZE: 20pt;color:red;'>题</p>"
         "<p style='FONT-SIZE: 17pt;color:#333;'>文</p><p>SIZE: 17pt</p></body>"},
        {start, rs(13),
         "<body style='color:black;'><p style='FONT-SIZE: 16pt;color:red;'>题</p>"
         "<p style='FONT-SIZE: 13pt;color:#333;'>文</p><p>SIZE: 17pt</p></body>"},
        {start, rs(15, "white"),
         "<body style='color:white;'><p style='FONT-SIZE: 18pt;color:white;'>题</p>"
         "<p style='FONT-SIZE: 15pt;color:#333;'>文</p><p>SIZE: 17pt</p></body>"},
        // The same colour again: colours by name stay as the page has them.
        {start, start, page},
    };
    for (const auto& c : cases) EXPECT_EQ(profiles::setPattern(page, c.from, c.to), c.expect);
    // A page with neither a size nor a colour comes back as it was, even though the style changed.
    EXPECT_EQ(profiles::setPattern("<p>无</p>", start, rs(17)), "<p>无</p>");
}

// A link counts when it begins with the site's address, directly followed by one of the profile
// kinds and a query that is not empty. Values are percent-decoded and a trailing #top is cut off.
// The site's address inside another site's query does not count, nor does a deeper path such as
// lawyer/info.
TEST(ReportLinks, OnlyTheWebSitesProfilePagesWithAQueryOpenAProfile) {
    const std::string site = "http://127.0.0.1:8600/";
    struct Case { std::string url; std::optional<std::string> kind; json params; };
    // A judge's link names the court as lawfirm. The result keeps that key and repeats its value
    // under court; without a lawfirm in the link, no court is added.
    const Case cases[] = {
        {site + "lawyer?id=7&name=%E4%BD%95%E5%9B%BD&lawfirm=%E4%B9%99%E6%89%80", "lawyer",
         {{"id", "7"}, {"name", "何国"}, {"lawfirm", "乙所"}}},
        {site + "lawfirm?name=%E4%B9%99%E6%89%80", "lawfirm", {{"name", "乙所"}}},
        {site + "corporate?id=12&name=%E4%B8%99", "corporate", {{"id", "12"}, {"name", "丙"}}},
        {site + "judge?name=%E7%8E%8B&lawfirm=%E4%B8%9C%E6%B9%96%E6%B3%95%E9%99%A2", "judge",
         {{"name", "王"}, {"lawfirm", "东湖法院"}, {"court", "东湖法院"}}},
        {site + "judge?name=%E7%8E%8B", "judge", {{"name", "王"}}},
        {site + "lawyer?id=7#top", "lawyer", {{"id", "7"}}},
        {site + "lawyer", std::nullopt, {}},
        {site + "lawyer?", std::nullopt, {}},
        {site + "court?id=3", std::nullopt, {}},
        {site + "lawyer/info?id=3", std::nullopt, {}},
        {site + "reports?view=app", std::nullopt, {}},
        {"https://other.example/lawyer?id=7", std::nullopt, {}},
        {"https://other.example/?next=" + site + "lawyer?id=7", std::nullopt, {}},
        {"file:///tmp/Rabc.html", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        const auto target = profiles::reportLinkTarget(c.url, site);
        // This stops the test unless both sides are present or both are empty, so c.kind can be
        // dereferenced once an empty target has been skipped.
        ASSERT_EQ(target.has_value(), c.kind.has_value()) << c.url;
        if (!target) continue;
        EXPECT_EQ(target->kind, *c.kind) << c.url;
        EXPECT_EQ(target->params, c.params) << c.url;
    }
}

namespace {

class ReportTest : public ScreenTest {
protected:
    // The web views the case removed go now (their deletion waits for the
    // event loop), not in the web engine's teardown at the process's exit.
    void TearDown() override {
        // Events are processed after the base teardown, so that a deletion queued during it is
        // carried out as well.
        ScreenTest::TearDown();
        testRuntime().processEvents();
        testRuntime().step(100);
    }
    // The scene is looked up by name on each call, and it can still be found after the view was
    // left. A scene of another type would give null, and the callers dereference the result
    // unchecked, so a test opens the view first.
    static ReportScene* report() { return dynamic_cast<ReportScene*>(engine::scenes().scene("report")); }
    static json judgment(const std::string& content, const std::string& title = "甲与乙借款合同纠纷一审民事判决书") {
        return ok({{"reportBase", {{"title", title}, {"content", content}}}});
    }
    // Opens the view on `id` and answers its request with `answer`.
    void show(const std::string& id, const json& answer) {
        // The order is fixed: opening the view sends the request that answerPath then answers.
        open("report", {{"id", id}});
        answerPath("/search/report/", answer);
        settle();
    }
    // Reading the file back checks what was really written. If it can't be read, the placeholder
    // text makes a comparison fail with a readable message.
    static std::string page() { return engine::files::read(report()->pagePath()).value_or("(no page file)"); }
    // This calls the scene's handler directly, so the tests don't depend on where the reader panel
    // draws its buttons.
    void press(shell::ReaderButton b) { report()->pressReaderButton(b); }
};

// The two texts differ in size, so a search for a size together with its text shows which of them
// was rewritten. The red gives a colour by name to replace.
const std::string kFragment = "<div style='FONT-SIZE: 18pt;'>法院</div><div style='FONT-SIZE: 15pt;color:red;'>正文</div>";

}  // namespace

// In the request path the slashes and the space are percent-encoded, which keeps the identifier in
// one path segment. In the file name they are dropped together with the dots, so "../ab/c d"
// leaves "abcd", and the page lies directly in the temporary folder as Rabcd.html.
TEST_F(ReportTest, TheIdentifierIsEncodedInThePathAndNamesASafePageFile) {
    open("report", {{"id", "../ab/c d"}});
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(sentPaths()[0], "/search/report/..%2Fab%2Fc%20d?view=html&");
    answerPath("/search/report/", judgment(kFragment));
    settle();
    EXPECT_EQ(report()->pagePath(), engine::files::tempPath("Rabcd.html"));
    // No button was pressed yet, so the page must equal one made with a default ReadingStyle.
    EXPECT_EQ(page(), profiles::reportPage(kFragment, {}));
    EXPECT_EQ(report()->title().text(), "甲与乙借款合同纠纷一审民事判决书");
    ASSERT_TRUE(report()->webView());
    // The page fills the screen under the banner, over its background.
    const auto b = report()->webView()->contentBounds();
    EXPECT_NEAR(b.yMin, report()->bannerBottom(), 0.5);
    EXPECT_NEAR(b.yMax, engine::device().contentHeight, 0.5);
    ASSERT_TRUE(report()->contentBackground());
    EXPECT_NEAR(report()->contentBackground()->contentBounds().yMin, b.yMin, 0.5);
}

TEST_F(ReportTest, SizeButtonsStepBothSizesWithinBoundsAndCarryToTheNextJudgment) {
    show("a1", judgment(kFragment));
    // Each press moves both sizes by 2, so ten presses take 15 to 35 and 18 to 38, and the
    // distance of 3 stays.
    for (int i = 0; i < 10; ++i) press(shell::ReaderButton::Larger);
    EXPECT_EQ(report()->readingStyle()->titleSize, 38);
    EXPECT_EQ(report()->readingStyle()->contentSize, 35);
    EXPECT_NE(page().find("FONT-SIZE: 38pt;'>法院"), std::string::npos) << page();
    EXPECT_NE(page().find("FONT-SIZE: 35pt;color:red;'>正文"), std::string::npos) << page();
    for (int i = 0; i < 20; ++i) press(shell::ReaderButton::Larger);
    EXPECT_EQ(report()->readingStyle()->contentSize, shell::kContentSizeMax);
    EXPECT_NE(page().find("FONT-SIZE: 51pt"), std::string::npos);
    // Forty presses are more than the range holds, so the last ones must leave the sizes at the
    // lower bound: 9 for the content and 12 for the title.
    for (int i = 0; i < 40; ++i) press(shell::ReaderButton::Smaller);
    EXPECT_EQ(report()->readingStyle()->contentSize, shell::kContentSizeMin);
    EXPECT_EQ(report()->readingStyle()->titleSize, shell::kContentSizeMin + 3);
    EXPECT_NE(page().find("FONT-SIZE: 12pt;'>法院"), std::string::npos) << page();
    EXPECT_NE(page().find("FONT-SIZE: 9pt;color:red;'>正文"), std::string::npos) << page();

    // Back to 35 and 38: the next judgment opens in those sizes at once.
    for (int i = 0; i < 13; ++i) press(shell::ReaderButton::Larger);
    app->navigator().backTo();
    settle();
    show("b2", judgment(kFragment));
    EXPECT_EQ(page(), profiles::reportPage(kFragment, rs(35)));
}

// The style moves on from 15 to 17 although the page has no size to replace, and the page file
// must stay the same to the byte.
TEST_F(ReportTest, AFragmentWithoutSizesChangesTheStyleButNotThePage) {
    show("a1", judgment("<p>没有字号的正文</p>"));
    const std::string before = page();
    press(shell::ReaderButton::Larger);
    EXPECT_EQ(report()->readingStyle()->contentSize, 17);
    EXPECT_EQ(page(), before);
}

TEST_F(ReportTest, StylesSetTheBackgroundAndRewriteOnlyOnAColourChange) {
    show("a1", judgment(kFragment));
    ASSERT_TRUE(report()->contentBackground());
    // A colour by name that no rewrite would leave: it shows whether the page was rewritten.
    auto marked = [] {
        // The scene rewrites what it reads from this file, so after a colour change the marked
        // text itself comes back with the new colour in place of red. If the red is still there,
        // the press left the file alone.
        engine::files::write(report()->pagePath(), "<body style='color:red;'>");
    };
    struct Step { shell::ReaderButton button; engine::Color background; const char* colour; bool rewritten; };
    // The steps build on each other, starting from black. Style2 changes the background but stays
    // black, so nothing is rewritten; Style3 goes to white and Style1 back to black, and pressing
    // either a second time changes no colour.
    const Step steps[] = {
        {shell::ReaderButton::Style2, style::kReaderBeige, "black", false},
        {shell::ReaderButton::Style3, style::kReaderDarkGrey, "white", true},
        {shell::ReaderButton::Style3, style::kReaderDarkGrey, "white", false},
        {shell::ReaderButton::Style1, style::kReaderWhite, "black", true},
        {shell::ReaderButton::Style1, style::kReaderWhite, "black", false},
    };
    for (const auto& s : steps) {
        marked();
        press(s.button);
        EXPECT_EQ(report()->readingStyle()->colour, s.colour);
        EXPECT_EQ(page(), s.rewritten ? std::string("<body style='color:") + s.colour + ";'>" : "<body style='color:red;'>");
        EXPECT_EQ(report()->background(), s.background);
    }
}

// The chosen style outlives the view it was chosen in: the second judgment is written in white at
// once, without a press, and the sizes stay at 15 and 18.
TEST_F(ReportTest, AJudgmentOpenedAfterStyleThreeIsWhiteOnDarkGrey) {
    show("a1", judgment(kFragment));
    press(shell::ReaderButton::Style3);
    app->navigator().backTo();
    settle();
    show("b2", judgment(kFragment));
    EXPECT_EQ(page(), profiles::reportPage(kFragment, rs(15, "white")));
    EXPECT_EQ(report()->background(), style::kReaderDarkGrey);
}

// The answer succeeds but carries no content. The title is shown, no web view is made, and the
// presses must not create a reading style either.
TEST_F(ReportTest, ButtonsDoNothingWithoutAPage) {
    show("a1", ok({{"reportBase", {{"title", "只有标题"}}}}));
    EXPECT_EQ(report()->title().text(), "只有标题");
    EXPECT_FALSE(report()->webView());
    press(shell::ReaderButton::Larger);
    press(shell::ReaderButton::Style3);
    EXPECT_FALSE(report()->readingStyle());
}

TEST_F(ReportTest, AFailedAnswerShowsItsMessageAndNoPage) {
    struct Case { json answer; const char* message; };
    // The service's own message is shown when there is one; without it, the view falls back on its
    // general text.
    const Case cases[] = {
        {failed("未找到该裁判文书"), "未找到该裁判文书"},
        {failed(), "取得判决书信息失败"},
    };
    for (const auto& c : cases) {
        open("report", {{"id", "a1"}});
        answerPath("/search/report/", c.answer);
        settle();
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().title, "取得判决书信息");
        EXPECT_EQ(engine::currentAlert().message, c.message);
        engine::pressAlertButton(0);
        EXPECT_EQ(report()->title().text(), "");
        EXPECT_FALSE(report()->webView());
        app->navigator().backTo();
        settle();
    }
}

// The request is still unanswered when the view is left. Its answer must neither build a web view
// nor bring the identifier back.
TEST_F(ReportTest, AnAnswerArrivingAfterTheViewWasLeftIsDropped) {
    open("report", {{"id", "a1"}});
    app->navigator().backTo();
    settle();
    answerPath("/search/report/", judgment(kFragment));
    settle();
    EXPECT_FALSE(report()->webView());
    EXPECT_FALSE(report()->identifier());
}

// The link is clicked inside the real page: the profile opens, the page stays
// unfollowed, and coming back asks for the judgment again.
TEST_F(ReportTest, ALinkToALawyerOpensTheProfileAndComingBackReloads) {
    // The link is placed in an HTML attribute, so its ampersand is written as an entity. The
    // page's parser turns it back into a plain one, and the profile gets id and name as two
    // parameters.
    const std::string link = app->env().serverUrl + "lawyer?id=7&amp;name=%E4%BD%95%E5%9B%BD";
    show("a1", judgment("<p>委托诉讼代理人：<a href='" + link + "'>何国</a></p>"));
    ASSERT_TRUE(report()->webView());
    auto web = report()->webView();
    using clock = std::chrono::steady_clock;
    // The start time is captured once, so both loops below share it: loading may take 20 seconds,
    // and the click must have led to the profile within 30 seconds of the start, loading included.
    // This is real time, as the web engine doesn't follow the steps of the test runtime.
    auto within = [start = clock::now()](int ms) mutable {
        return clock::now() - start < std::chrono::milliseconds(ms);
    };
    while (web->loading() && within(20000)) testRuntime().processEvents(20);
    std::optional<bool> found;
    // The callback writes to found by reference at some later moment. An empty value means it
    // never reported, which differs from a report that the link was not found.
    web->clickLink("何国", [&found](bool f) { found = f; });
    // Both calls are needed: processEvents lets the web page handle the click, and step moves the
    // app on to the next scene.
    while (app->navigator().getCurrentSceneName() == "report" && within(30000)) {
        testRuntime().processEvents(20);
        step(40);
    }
    ASSERT_EQ(found, std::optional<bool>(true));
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
    EXPECT_EQ(topParams()->values, (json{{"id", "7"}, {"name", "何国"}}));
    settle();
    // The count is taken after the profile has settled, so its own requests can't pass for the
    // reload of the judgment.
    const std::size_t before = http->sent.size();
    app->navigator().backTo();
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "report");
    ASSERT_GT(http->sent.size(), before);
    EXPECT_NE(http->sent.back().url.find("/search/report/a1"), std::string::npos);
}
