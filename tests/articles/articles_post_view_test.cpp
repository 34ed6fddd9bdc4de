// The article views: the post page and its rewrites by the reader panel, the
// reading style kept across posts within its bounds, page file names, and
// which addresses the views follow.
#include <engine/native.h>

#include "../support/app_fixture.h"
#include "scenes/articles/article.h"
#include "scenes/articles/article2.h"
#include "shell/style.h"

namespace {

// The three paragraphs differ in spelling, because the page is rewritten by matching text. 甲
// writes its size just as the body does, 乙 has a colour name inside "background-color:", and 丙
// leaves out the blank after "font-size:" and has a blank or a # after "color:".
const std::string kContent =
    "<p style='font-size: 15pt;color:gray;'>甲</p><p style='background-color:red;'>乙</p>"
    "<p style='font-size:15pt;color: blue;color:#333;'>丙</p>";

class PostViewTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        startHome();
    }
    // Valid only after "article2" has been opened, as the cast result is dereferenced unchecked.
    Article2Scene& screen() { return *dynamic_cast<Article2Scene*>(engine::scenes().scene("article2")); }
    // Opens `id` and answers its post.
    void openPost(const json& id, json post) {
        // The closing slash in the path below keeps this request apart from the list's
        // "/blog/posts".
        open("article2", {{"id", id}});
        answerPath("/blog/post/", ok(std::move(post)));
        settle();
    }
    // The id is json so that a case can pass a number or a text such as "../../x1".
    static json post(const json& id, const std::string& content = kContent) {
        return {{"id", id}, {"postTitle", "合同纠纷审理要点"}, {"postType", "评论"}, {"postContent", content}};
    }
    std::string page() const {
        // Reads the file anew on each call, so a test has to keep a copy to compare before and
        // after. A file that cannot be read gives "". The cast is there because screen() is not
        // const.
        return engine::files::read(const_cast<PostViewTest*>(this)->screen().pageFile()).value_or("");
    }
    void press(shell::ReaderButton b, int times = 1) {
        // The presses go straight to the scene and not through touches, and time moves on only
        // once, after the last of them.
        for (int i = 0; i < times; ++i) screen().pressReaderButton(b);
        step(50);
    }
    static bool sameColour(const engine::Color& a, const engine::Color& b) {
        // Alpha is left out of the comparison.
        return a.r == b.r && a.g == b.g && a.b == b.b;
    }
    engine::Color background() { return screen().contentColour(); }
};

}  // namespace

TEST(PostPageRules, ThePageWrapsThePostInTheStylesBody) {
    // The title size does not appear in the page. The tests below search for parts of this text,
    // so a change of blanks or order in the body's style breaks them as well.
    EXPECT_EQ(postPage({.titleSize = 18, .contentSize = 15, .colour = "black"}, "<p>甲</p>"),
              "<!DOCTYPE html><html><head><meta charset='UTF-8'>"
              "<meta name='viewport' content='width=device-width,initial-scale=1.0'></head>"
              "<body style='font-size: 15pt;color:black;'><p>甲</p></body></html>");
}

TEST(ReadingViewLinks, OnlyTheServicesPagesAndTheViewsOwnPageAreFollowed) {
    const std::string server = "http://127.0.0.1:8600/";
    const std::string own = "/tmp/app-x/P101.html";
    struct Case {
        const char* what;
        std::string url;
        bool followed;
    };
    const Case cases[] = {
        {"an article page of the service", server + "post?view=app&id=102", true},
        {"the member terms", server + "member/mobile/terms/member", true},
        {"the page file itself", "file://" + own, true},
        {"another site", "https://example.com/track?u=1", false},
        {"a look-alike host", "http://127.0.0.1:86000/post", false},
        {"another local file", "file:///tmp/app-x/../docs/keyword", false},
        {"another page file", "file:///tmp/app-x/P102.html", false},
    };
    for (const auto& c : cases) EXPECT_EQ(followsInView(c.url, server, own), c.followed) << c.what;
    EXPECT_FALSE(followsInView("file://" + own, server)) << "a view without a page file follows none";
}

TEST_F(PostViewTest, APostIsWrittenIntoItsPageFileAndShown) {
    openPost(101, post(101));
    EXPECT_EQ(sentPaths().back(), "/blog/post/101");
    EXPECT_EQ(screen().title()->text(), "合同纠纷审理要点");
    EXPECT_EQ(screen().type()->text(), "评论");
    EXPECT_EQ(screen().pageFile(), engine::files::tempPath("P101.html"));
    // The expected page is built from a default ReadingStyle, so this also fixes that a first post
    // opens with the defaults.
    EXPECT_EQ(page(), postPage(shell::ReadingStyle{}, kContent));
    EXPECT_TRUE(sameColour(background(), style::kReaderWhite));
    ASSERT_TRUE(screen().web());
    EXPECT_FALSE(app->tabBar().shown());
}

TEST_F(PostViewTest, StyleButtonsChangeTheBackgroundAndRewriteOnlyForANewTextColour) {
    openPost(101, post(101));
    const std::string black = page();
    press(shell::ReaderButton::Style2);  // black text stays: only the background
    EXPECT_TRUE(sameColour(background(), style::kReaderBeige));
    // Style1 and Style2 both use black text, so the file must stay the same to the last character.
    EXPECT_EQ(page(), black);

    press(shell::ReaderButton::Style3);
    EXPECT_TRUE(sameColour(background(), style::kReaderDarkGrey));
    const std::string white = page();
    EXPECT_NE(white.find("<body style='font-size: 15pt;color:white;'>"), std::string::npos);
    EXPECT_NE(white.find("font-size: 15pt;color:white;'>甲"), std::string::npos);
    // 乙's red turned white because the rewrite goes by "color:" followed by a name, and
    // "background-color:" ends in the same letters.
    EXPECT_NE(white.find("background-color:white;"), std::string::npos) << "a colour name after color: follows";
    EXPECT_NE(white.find("color: blue;color:#333;"), std::string::npos) << "with a space or a # it stays";

    press(shell::ReaderButton::Style1);
    EXPECT_TRUE(sameColour(background(), style::kReaderWhite));
    EXPECT_NE(page().find("<body style='font-size: 15pt;color:black;'>"), std::string::npos);
}

// Starting from 15 and 18, two presses give 15 + 2 * 2 = 19 for the text and 18 + 2 * 2 = 22 for
// the title.
TEST_F(PostViewTest, SizesStepByTwoPointsWithinTheirBounds) {
    openPost(101, post(101));
    press(shell::ReaderButton::Larger, 2);
    EXPECT_EQ(screen().readingStyle()->contentSize, 19);
    EXPECT_EQ(screen().readingStyle()->titleSize, 22);
    EXPECT_NE(page().find("<body style='font-size: 19pt;"), std::string::npos);
    EXPECT_NE(page().find("'font-size: 19pt;color:gray;'>甲"), std::string::npos) << "written like the body's";
    EXPECT_NE(page().find("font-size:15pt;"), std::string::npos) << "written otherwise, it stays";

    // Thirty more steps would lead to 19 + 60 = 79 and stop at 51; forty steps down from there
    // would lead to -29 and stop at 9.
    press(shell::ReaderButton::Larger, 30);
    EXPECT_EQ(screen().readingStyle()->contentSize, shell::kContentSizeMax);
    EXPECT_NE(page().find("<body style='font-size: 51pt;"), std::string::npos);
    press(shell::ReaderButton::Smaller, 40);
    EXPECT_EQ(screen().readingStyle()->contentSize, shell::kContentSizeMin);
    EXPECT_NE(page().find("<body style='font-size: 9pt;"), std::string::npos);
}

// The second post has another id and so another page file. Its page must be written with the kept
// style from the start: 15 + 2 = 17 points and white text, with no button pressed.
TEST_F(PostViewTest, ALaterPostOpensWithTheStyleChosenBeforeAndWhiteTextOnTheDarkBackground) {
    openPost(101, post(101));
    press(shell::ReaderButton::Larger);
    press(shell::ReaderButton::Style3);
    app->navigator().backTo();
    settle();
    openPost(102, post(102));
    EXPECT_NE(page().find("<body style='font-size: 17pt;color:white;'>"), std::string::npos);
    EXPECT_TRUE(sameColour(background(), style::kReaderDarkGrey));
}

TEST_F(PostViewTest, IdsAndAnswersThatCannotMakeAPageLeaveNoFileAndNoButtonsActive) {
    struct Case {
        const char* what;
        json answer;
        std::string file;  // the page file written, "" for none
    };
    // The file name is made from the id in the answer, not from the 1 the view is opened with:
    // "../../x1" keeps only "x1" and becomes Px1.html, while "../.." keeps nothing and so gets no
    // file.
    const Case cases[] = {
        {"an id with path characters keeps its safe ones", ok(post("../../x1")), "Px1.html"},
        {"an id of no safe character", ok(post("../..")), ""},
        {"a post without content", ok({{"id", 103}, {"postTitle", "标题"}}), ""},
        {"not an object", ok(json::array({1, 2})), ""},
    };
    for (const auto& c : cases) {
        SetUp();
        open("article2", {{"id", 1}});
        answerPath("/blog/post/", c.answer);
        settle();
        // Cuts off the temporary folder and the separator after it. An empty name is handled
        // first, as substr() would throw on a start past the end.
        EXPECT_EQ(screen().pageFile().empty() ? "" : screen().pageFile().substr(engine::files::tempDir().size() + 1),
                  c.file)
            << c.what;
        if (c.file.empty()) {
            EXPECT_FALSE(screen().web()) << c.what;
            press(shell::ReaderButton::Larger);
            // Without a page there may be no style at all or one still at 15; either will do, as
            // long as the press changed nothing.
            EXPECT_FALSE(screen().readingStyle() && screen().readingStyle()->contentSize != 15) << c.what;
        }
        TearDown();
    }
}

TEST_F(PostViewTest, AFailedAnswerSaysSo) {
    open("article2", {{"id", 1}});
    answerPath("/blog/post/", failed());
    step(50);
    EXPECT_EQ(engine::currentAlert().title, "取得文章");
    EXPECT_EQ(engine::currentAlert().message, "取得文章失败");
}

TEST_F(PostViewTest, TheArticleViewLoadsItsAddressBelowTheBackButton) {
    open("article", {{"url", app->env().memberApiUrl + "/mobile/terms/member"}});
    // The pointer is used again after backTo(), so the test counts on the scene object outliving
    // its screen and only the web view being gone.
    auto* view = dynamic_cast<ArticleScene*>(engine::scenes().scene("article"));
    ASSERT_TRUE(view && view->web());
    EXPECT_FALSE(app->tabBar().shown());
    const auto b = view->web()->contentBounds();
    // The view starts below the status bar, the back button's height and a gap of 10 units, so the
    // page cannot cover the button.
    EXPECT_NEAR(b.yMin, app->env().statusBarHeight + style::kIconButton + 10, 0.5);
    app->navigator().backTo();
    settle();
    EXPECT_FALSE(view->web()) << "the web view goes with the screen";
}
