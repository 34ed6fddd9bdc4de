// The search overlay over home: its field and history, the search that
// writes the keyword file and opens the list, and both ways of closing.
#include "../support/app_fixture.h"
#include "scenes/search/home.h"
#include "scenes/search/search.h"

using nlohmann::json;

namespace {

class OverlayTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        // Removed before the start, so a test that writes no keyword file begins without any
        // history.
        engine::files::remove(engine::files::documentsPath("keyword"));
        startHome();
    }
    HomeScene& home() { return *dynamic_cast<HomeScene*>(engine::scenes().scene("home")); }
    SearchScene& overlay() { return *dynamic_cast<SearchScene*>(engine::scenes().scene("search")); }
    // Opens the overlay of home's category `index` (1: lawyers).
    SearchScene& open(std::size_t index) {
        // The index follows home's order: 0 opens the law firms, 1 the lawyers and 3 the judges.
        // The step lets the opening finish before the overlay is read.
        home().searchInfo()[index].tap();
        step(600);
        return overlay();
    }
    // No file gives nullopt, which differs from a file with empty categories. Malformed content
    // throws in the parse and so fails the test.
    std::optional<json> keywordFile() {
        auto text = engine::files::read(app->env().keywordPath);
        if (!text) return std::nullopt;
        return json::parse(*text);
    }
    std::vector<std::string> historyRows(SearchScene& s) {
        std::vector<std::string> out;
        // The pointer form of any_cast yields null for another type, so each history row must
        // carry a std::string as its parameter.
        for (int i = 0; i < s.historyList()->numRows(); ++i)
            out.push_back(*std::any_cast<std::string>(s.historyList()->rowParams(i)));
        return out;
    }
};

}  // namespace

TEST_F(OverlayTest, TypedSearchIsRememberedAndOpensTheList) {
    // Only two categories are in the file at first. The search adds 王 in front of 旧, leaves court
    // alone and writes the three missing categories as empty arrays.
    engine::files::write(app->env().keywordPath, R"({"lawyer":["旧"],"court":["某院"]})");
    auto& s = open(1);
    EXPECT_EQ(engine::scenes().overlayName(), "search");
    EXPECT_FALSE(app->tabBar().bar()->alpha() > 0) << "the overlay hides the tab bar";
    ASSERT_TRUE(s.field()->input);
    EXPECT_EQ(s.field()->input->placeholder(), "查查TA靠不靠谱");
    EXPECT_EQ(s.field()->input->text(), "");
    EXPECT_FALSE(s.field()->input->focused()) << "the keyboard waits for a tap";
    EXPECT_EQ(historyRows(s), std::vector<std::string>{"旧"});

    testRuntime().typeInto(*s.field()->input, "王");
    testRuntime().submit(*s.field()->input);
    step(700);
    EXPECT_EQ(*keywordFile(), json::parse(R"({"lawfirm":[],"lawyer":["王","旧"],"court":["某院"],"judge":[],
                                              "corporate":[]})"));
    EXPECT_EQ(engine::scenes().overlayName(), "");
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listLawyer");
    EXPECT_EQ(app->navigator().history().back().params->text("t"), "王");
    // The list is opened with its filter keys already present as empty arrays, not absent.
    EXPECT_EQ(app->navigator().history().back().params->values["cause"], json::array());
}

TEST_F(OverlayTest, HistoryRowSearchesItsKeyword) {
    engine::files::write(app->env().keywordPath, R"({"lawfirm":["甲所","乙所"]})");
    auto& s = open(0);
    ASSERT_EQ(historyRows(s), (std::vector<std::string>{"甲所", "乙所"}));
    ASSERT_TRUE(tapLabel("乙所"));
    step(700);
    // Picking a row counts as a new search: the keyword moves to the front and is not entered
    // twice, so 甲所, 乙所 becomes 乙所, 甲所.
    EXPECT_EQ((*keywordFile())["lawfirm"], json({"乙所", "甲所"}));
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listFirm");
    EXPECT_EQ(app->navigator().history().back().params->text("t"), "乙所");
}

TEST_F(OverlayTest, IconListsEverythingWithoutTouchingTheHistory) {
    engine::files::write(app->env().keywordPath, R"({"judge":["李"]})");
    open(3);
    ASSERT_TRUE(tapLabel("找法官列表"));
    step(700);
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listJudge");
    EXPECT_EQ(app->navigator().history().back().params->text("t"), "");
    // Compared as raw text on purpose: merely reading and rewriting the file would add the other
    // categories and already fail here.
    EXPECT_EQ(*engine::files::read(app->env().keywordPath), R"({"judge":["李"]})");
}

// Both ways of closing start from typed but unsent text, which must reach neither the keyword file
// nor the next opening.
TEST_F(OverlayTest, ClosingLeavesHomeAsItWasAndTheNextOpeningBlank) {
    for (const bool byBackKey : {false, true}) {
        auto& s = open(1);
        testRuntime().typeInto(*s.field()->input, "未搜");
        if (byBackKey) testRuntime().key("back", "down");
        else ASSERT_TRUE(tapLabel("关闭"));
        step(700);
        EXPECT_EQ(engine::scenes().overlayName(), "") << byBackKey;
        EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
        EXPECT_EQ(app->tabBar().bar()->alpha(), 1) << "tab bar back";
        EXPECT_EQ(app->tabBar().bar()->selected(), 0);
        EXPECT_FALSE(keywordFile()) << "closing remembers nothing";
        EXPECT_EQ(engine::stage().y(), 0);

        // Opened a second time because a leftover text or placeholder would only show here.
        auto& again = open(1);
        ASSERT_TRUE(again.field()->input);
        EXPECT_EQ(again.field()->input->text(), "");
        EXPECT_EQ(again.field()->input->placeholder(), "查查TA靠不靠谱");
        EXPECT_EQ(again.historyList()->numRows(), 0);
        // Closes the second overlay too, so that the next round starts from home.
        again.close();
        step(700);
    }
}
