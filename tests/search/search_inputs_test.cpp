// Text inputs: the lift of the drawing above the keyboard with its cover and
// timings, fields taken down and put back, and the suggestion panel.
#include "../support/app_fixture.h"

using nlohmann::json;
using shell::InputInfo;
using shell::InputPtr;

namespace {

// Fields are 30 high and placed by their centre, so a field at y reaches down to y + 15.
class InputsTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        startHome();
        // Read only after the start on home; the lifts below are computed from the actual content
        // height, not from the default 480.
        H = engine::device().contentHeight;
    }
    shell::Inputs& inputs() { return app->inputs(); }
    // The returned info outlives its native input, which may be taken down and made anew, so tests
    // go through info->input each time. The autocomplete name becomes the first part of the
    // request path, as in /lawyer/autocomplete.
    InputPtr field(double y, std::string autocomplete = {}) {
        auto info = std::make_shared<InputInfo>();
        info->x = 160;
        info->y = y;
        info->width = 200;
        info->height = 30;
        info->hint = "hint" + std::to_string(int(y));
        info->autocomplete = std::move(autocomplete);
        inputs().createInput(info);
        return info;
    }
    json suggestions(std::vector<std::string> labels) {
        json list = json::array();
        for (auto& l : labels) list.push_back({{"label", l}, {"desc", "说明"}});
        return {{"success", true}, {"response", list}};
    }
    // Answers the open request at `index` (0 = oldest).
    void answerAt(std::size_t index, const json& body) {
        // answerJson takes the front request, so the wanted one is swapped there first. The
        // request that was in front moves to `index`; with two open, answering index 1 leaves the
        // older one at 0.
        std::swap(http->pending[0], http->pending[index]);
        answerJson(body);
    }
    double H = 480;
};

}  // namespace

TEST_F(InputsTest, LiftKeepsTheFieldAboveTheKeyboard) {
    const double kh = app->env().keyboardHeight;
    struct Case { double y; double lift; };
    // Bottom edge B = y + 15; the lift puts B 54 above the keyboard's top.
    const Case cases[] = {
        {100, 0},                                  // already above: the drawing stays
        {H - kh - 15 - 1, 0},                      // just above the keyboard's top
        {H - 60, (H - 45) - (H - kh - 54)},        // low on the screen
    };
    for (const auto& c : cases) {
        auto info = field(c.y);
        info->input->focus();
        // At 150 ms the cover must be there; 200 ms later the lift must have come to rest. A lift
        // shows as a negative stage y.
        step(150);
        EXPECT_TRUE(inputs().keyboardEnable);
        ASSERT_TRUE(inputs().keyboardTouch) << "the cover is laid even without a lift";
        step(200);
        EXPECT_NEAR(engine::stage().y(), -c.lift, 0.01) << c.y;
        engine::dismissKeyboard();
        // Long enough for the restore and the cover to finish, so the next case starts from a
        // drawing at rest.
        step(1000);
        EXPECT_EQ(engine::stage().y(), 0);
        inputs().removeInput({info});
    }
}

// tapAt itself advances 40 ms, so the checks fall at 190, 490 and 1040 ms after the tap. The first
// lies just inside the 200 ms wait, the second past the end of the move at 400 ms.
TEST_F(InputsTest, CoverTapPutsTheDrawingBackOnItsTimings) {
    auto info = field(H - 60);
    info->input->focus();
    step(400);
    const double lifted = engine::stage().y();
    // Without a real lift the later comparisons would hold trivially, so the test stops here.
    ASSERT_LT(lifted, 0);
    tapAt(160, 100);  // on the cover
    EXPECT_FALSE(info->input->focused());
    step(150);
    EXPECT_EQ(engine::stage().y(), lifted) << "the restore waits 200 ms";
    step(100 + 200);
    EXPECT_EQ(engine::stage().y(), 0) << "then moves back in 200 ms";
    EXPECT_FALSE(inputs().keyboardEnable);
    EXPECT_TRUE(inputs().keyboardTouch) << "the cover lingers";
    step(550);
    EXPECT_FALSE(inputs().keyboardTouch);
}

TEST_F(InputsTest, FocusMovingToTheNextFieldNeverDropsTheDrawing) {
    auto first = field(H - 60), second = field(H - 100);
    first->input->focus();
    step(400);
    const double lifted = engine::stage().y();
    ASSERT_LT(lifted, 0);
    second->input->focus();  // the first field's end starts a restore that the start cancels
    // Ten checks over 1000 ms outlast the wait and move of a restore, so one that was not
    // cancelled would show. The second field sits 40 higher and alone would need 40 less lift, yet
    // the first lift stays.
    for (int i = 0; i < 10; ++i) {
        step(100);
        EXPECT_EQ(engine::stage().y(), lifted) << "a second field does not move a lifted drawing";
    }
    EXPECT_TRUE(inputs().keyboardTouch);
}

TEST_F(InputsTest, AmpersandIsTakenOffTheEndOnly) {
    auto info = field(100);
    testRuntime().typeInto(*info->input, "a&");
    EXPECT_EQ(info->input->text(), "a");
    testRuntime().typeInto(*info->input, "b");
    info->input->setText("x&y");  // pasted into the middle
    EXPECT_EQ(info->input->text(), "x&y");
}

TEST_F(InputsTest, FieldsTakenDownKeepTheirTextAndComeBack) {
    auto a = field(100), b = field(160);
    testRuntime().typeInto(*a->input, "张三");
    const shell::InputList list{a, b};
    // std::any gives its content back only under the exact type, so the list has to be a
    // shell::InputList. Taking down saves the typed text in info->text, since the native field
    // that held it is gone.
    app->alerts().coveredFields().takeDown(std::any(list));  // as the popup does
    EXPECT_FALSE(a->input);
    EXPECT_FALSE(b->input);
    EXPECT_EQ(a->text, "张三");
    EXPECT_TRUE(testRuntime().fields().empty());
    step(1000);
    EXPECT_EQ(engine::stage().y(), 0) << "an edited field taken down ends its editing";
    app->alerts().coveredFields().putBack(std::any(list));
    ASSERT_TRUE(a->input);
    EXPECT_EQ(a->input->text(), "张三");
    EXPECT_EQ(testRuntime().fields().size(), 2u);
}

// Typing two characters sends two requests, and their answers arrive in either order. The outdated
// answer has three rows and the current one two, so the row count tells which of them filled the
// panel.
TEST_F(InputsTest, OnlyTheAnswerForTheCurrentTextFillsThePanel) {
    for (const bool latestFirst : {false, true}) {
        auto info = field(100, "lawyer");
        info->input->focus();
        ASSERT_TRUE(inputs().autocompletePanel);
        EXPECT_EQ(inputs().autocompletePanel->alpha(), 0) << "prepared hidden";
        testRuntime().typeInto(*info->input, "王五");
        ASSERT_EQ(http->pending.size(), 2u);
        EXPECT_EQ(queryOf(http->pending[0].request)["term"], "王");
        EXPECT_EQ(queryOf(http->pending[1].request)["term"], "王五");
        EXPECT_EQ(pathOf(http->pending[1].request), "/lawyer/autocomplete");
        if (latestFirst) {
            answerAt(1, suggestions({"王五", "王五一"}));
            answerAt(0, suggestions({"王大", "王二", "王三"}));
        } else {
            answerAt(0, suggestions({"王大", "王二", "王三"}));
            EXPECT_EQ(inputs().autocompletePanel->alpha(), 0) << "an older keystroke's answer shows nothing";
            answerAt(0, suggestions({"王五", "王五一"}));
        }
        EXPECT_EQ(inputs().autocompletePanel->alpha(), 1);
        EXPECT_EQ(inputs().autocompleteTable->numRows(), 2) << latestFirst;
        EXPECT_DOUBLE_EQ(inputs().autocompleteTable->rowHeight(0), shell::suggestionRowHeight(200));
        // The second round needs a field and a panel of its own.
        inputs().setAutocomplete(false);
        inputs().removeInput({info});
    }
}

TEST_F(InputsTest, PickingASuggestionFillsTheFieldAndRunsTheCallback) {
    auto info = field(100, "court");
    int picked = 0;
    info->autocompleteCallback = [&] { ++picked; };
    info->input->focus();
    testRuntime().typeInto(*info->input, "中");
    answerJson(suggestions({"中级法院", "中院"}));
    const engine::Bounds row = inputs().autocompleteTable->child(0)->contentBounds();
    // One and a half row heights below the top is the middle of the second row, 中院: with rows of
    // 40 that is 60.
    const double rowH = inputs().autocompleteTable->rowHeight(0);
    // The press lands on the cover first, which lets it through to the row.
    testRuntime().touch(0, 160, row.yMin + rowH * 1.5);
    // No step follows, so the text, the closed panel and the callback are expected within the
    // release itself.
    testRuntime().touch(2, 160, row.yMin + rowH * 1.5);
    EXPECT_EQ(info->input->text(), "中院");
    EXPECT_FALSE(inputs().autocompletePanel);
    EXPECT_FALSE(info->input->focused());
    EXPECT_EQ(picked, 1);
    EXPECT_TRUE(http->pending.empty()) << "putting the pick in asks for no suggestions";
}

TEST_F(InputsTest, EmptyOrFailedSuggestionAnswersLeaveThePanelHidden) {
    auto info = field(100, "judge");
    info->input->focus();
    testRuntime().typeInto(*info->input, "李");
    answerJson({{"success", true}, {"response", json::array()}});
    testRuntime().typeInto(*info->input, "四");
    // The second character is appended to the first, so this answers a request for 李四.
    answerJson({{"success", false}, {"lastError", "x"}});
    EXPECT_EQ(inputs().autocompletePanel->alpha(), 0);
    EXPECT_EQ(inputs().autocompleteTable->numRows(), 0);
    EXPECT_FALSE(engine::alertShowing()) << "a failed suggestion request shows nothing";
    EXPECT_EQ(info->input->text(), "李四");
}

TEST_F(InputsTest, SuggestionsOfTheWrongShapeAreSkippedNotFatal) {
    auto info = field(100, "judge");
    info->input->focus();
    testRuntime().typeInto(*info->input, "李");
    // Of the five entries two stay: the label 12 and 李四, whose odd desc does not matter. An object
    // as label, a missing label and a bare string are dropped.
    answerJson({{"success", true},
                {"response", {{{"label", 12}}, {{"label", {{"x", 1}}}}, {{"desc", "无名"}}, "x", {{"label", "李四"}, {"desc", 3}}}}});
    EXPECT_EQ(inputs().autocompleteTable->numRows(), 2) << "a number label is shown as its text";
    testRuntime().typeInto(*info->input, "四");
    // Only a boolean true counts as success, so "yes" is handled as a failure, and the two earlier
    // rows do not remain.
    answerJson({{"success", "yes"}, {"response", {{{"label", "李四"}}}}});
    EXPECT_EQ(inputs().autocompleteTable->numRows(), 0);
}
