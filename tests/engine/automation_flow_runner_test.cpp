// The flow runner driving a small screen built by the test: what `launch`
// does to the documents folder, taps that land on a blocker, `dump -` step
// by step, and `reveal` of part of a text.
#include "engine_fixture.h"

#include "automation/flow_driver.h"

#include <engine/automation/flow.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <fstream>
#include <sstream>

using namespace engine;

namespace {

// Keeps the main thread busy for the given CPU time.
void spin(double ms) {
    // The thread's own CPU clock stands still while the thread is not running, so the time asked
    // for is really spent working, also on a busy machine. The loop must not sleep, or it would
    // not end on time.
    auto cpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    };
    const double until = cpu() + ms;
    while (cpu() < until) {
    }
}

// A screen with a button and a scroll view whose last text sits below the fold.
void buildScreen(int& taps) {
    // The button is placed by its middle, which is why "tap 160 60" hits it. The counter is
    // captured by reference and has to outlive the button.
    Button::make(&stage(), {.x = 160, .y = 60, .width = 120, .height = 40, .label = "按钮",
                            .onRelease = [&taps] { ++taps; }});
    auto sv = ScrollView::make(&stage(), {.left = 0, .top = 100, .width = 320, .height = 300});
    for (int i = 0; i < 20; ++i) {
        auto t = Text::make(&sv->content(), {.text = i == 19 ? "数据统计时间：2016年" : "第" + std::to_string(i) + "行"});
        t->setAnchor(0, 0);
        // The last text lies at 19 * 60 = 1140 in a view 300 units high, so it can be reached only
        // by scrolling.
        t->setPosition(10, i * 60.0);
        sv->insertContent(t);
    }
}

}  // namespace

class FlowRunnerTest : public EngineTest {
protected:
    std::unique_ptr<detail::FlowSession> session(const std::string& documents = {}) {
        // The screen is built by the session through this callback, which holds the fixture's
        // `this`; a session must therefore not outlive its test. The counter is not reset when the
        // screen is built.
        return std::make_unique<detail::FlowSession>(rt(), FlowOptions{"-", documents},
                                                     [this](bool) { buildScreen(taps); });
    }
    // The answer lines of `script` run step by step, a command a line; each
    // script here holds a failing command, so the run ends with status 1.
    static std::vector<std::string> stepAnswers(detail::FlowSession& flow, const std::string& script) {
        std::istringstream in(script);
        std::ostringstream out;
        // A script without a failing command would break this expectation, so new scripts need one
        // too.
        EXPECT_EQ(detail::runFlowSteps(flow, in, out), 1);
        std::vector<std::string> lines;
        std::istringstream answers(out.str());
        // Splitting the output at line ends lets a test find a command's answer by its index,
        // provided no answer spreads over two lines.
        for (std::string l; std::getline(answers, l);) lines.push_back(l);
        return lines;
    }
    int taps = 0;
};

TEST_F(FlowRunnerTest, LaunchNeverDeletesWhatItDidNotMake) {
    QTemporaryDir documents;
    const QString sentinel = documents.filePath("keep-me.txt");
    std::ofstream(sentinel.toStdString()) << "mine";
    QDir().mkpath(documents.filePath("folder"));
    {
        // The session lives in its own block so that it is gone before the last two checks:
        // neither its launches nor its end may touch the file and the folder put there beforehand.
        auto flow = session(documents.path().toStdString());
        ASSERT_EQ(flow->run("launch"), "");
        const std::string first = files::documentsDir();
        EXPECT_NE(first, documents.path().toStdString()) << "the app gets a folder of the runner's own";
        // The runner's folder is made directly inside the one given, next to the test's own files.
        EXPECT_EQ(QFileInfo(QString::fromStdString(first)).absolutePath(), QFileInfo(documents.path()).absoluteFilePath());
        ASSERT_TRUE(files::write(files::documentsPath("app.json"), "{}"));
        // The order matters: the file has to survive "launch keep" first, so that its absence
        // after the plain launch can only be that launch's doing.
        ASSERT_EQ(flow->run("launch keep"), "");
        EXPECT_TRUE(files::exists(files::documentsPath("app.json"))) << "launch keep keeps the app's files";
        ASSERT_EQ(flow->run("launch"), "");
        EXPECT_FALSE(files::exists(files::documentsPath("app.json"))) << "a fresh launch starts empty";
    }
    EXPECT_TRUE(QFile::exists(sentinel));
    EXPECT_TRUE(QDir(documents.filePath("folder")).exists());
}

TEST_F(FlowRunnerTest, ATapOnABlockerFailsWithTheReason) {
    auto flow = session();
    ASSERT_EQ(flow->run("launch"), "");
    setActivityIndicator(true);
    EXPECT_NE(flow->run("tap \"按钮\"").find("the activity indicator blocks touches"), std::string::npos);
    // The same button is tried by its place, as a tap by coordinates must report the blocker too
    // and not just miss.
    EXPECT_NE(flow->run("tap 160 60").find("the activity indicator blocks touches"), std::string::npos);
    EXPECT_EQ(taps, 0);
    // Shown without blocking, it lets the tap through.
    setActivityIndicator(true, false);
    EXPECT_EQ(flow->run("tap \"按钮\""), "");
    EXPECT_EQ(taps, 1);
    setActivityIndicator(false);
    showAlert("标题", "消息", {"确定"}, nullptr);
    EXPECT_NE(flow->run("tap \"按钮\"").find("an alert covers the screen"), std::string::npos);
    // The alert is closed through the flow itself; the tap after it shows that nothing is left
    // covering the button, and brings the count to 2.
    EXPECT_EQ(flow->run("alert \"确定\""), "");
    EXPECT_EQ(flow->run("tap \"按钮\""), "");
    EXPECT_EQ(taps, 2);
}

TEST_F(FlowRunnerTest, SettleWaitsForTheIndicatorToGo) {
    auto flow = session();
    ASSERT_EQ(flow->run("launch"), "");
    setActivityIndicator(true);
    // The indicator goes only after 1500 ms, so a settle that returned as soon as the screen stood
    // still would find it shown.
    timer(1500, [] { setActivityIndicator(false); });
    EXPECT_EQ(flow->run("settle"), "");
    EXPECT_FALSE(activityIndicatorShown());
}

TEST_F(FlowRunnerTest, StepByStepEachCommandAnswersOneLine) {
    auto flow = session();
    // The third command fails on purpose. The fourth still has to answer "ok", which shows that a
    // failure does not end a step-by-step run.
    const auto lines = stepAnswers(*flow, "launch\ndump -\ntap \"没有这个\"\nwait 10\n");
    ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "ok");
    // With exceptions off, a broken answer gives a discarded value, so the test can print the line
    // instead of throwing.
    const auto tree = nlohmann::json::parse(lines[1], nullptr, false);
    ASSERT_FALSE(tree.is_discarded()) << lines[1];
    EXPECT_EQ(tree.value("kind", ""), "stage");
    EXPECT_EQ(lines[2].rfind("fail: ", 0), 0u);
    EXPECT_EQ(lines[3], "ok");
}

TEST(FlowAnswerLine, TextsAreEscapedOntoOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"第一行\n第二行", "第一行\\n第二行"},
        {"a\r\nb\tc", "a\\r\\nb\\tc"},
        {"back\\slash \\n", "back\\\\slash \\\\n"},  // an escape's look-alike stays readable as such
        {std::string("nul\0bell\x07" "del\x7f", 13), "nul\\u0000bell\\u0007del\\u007f"},
        {"next\xC2\x85line", "next\\u0085line"},              // U+0085, a C1 control
        {"ls\xE2\x80\xA8ps\xE2\x80\xA9", "ls\\u2028ps\\u2029"},  // the line and paragraph separators
        {"“引号”与律师 ok", "“引号”与律师 ok"},
    };
    for (const auto& [text, escaped] : cases) EXPECT_EQ(detail::oneLine(text), escaped) << text;
}

// Texts of the screen quoted in a failure (an alert's message, the texts on
// screen) cannot write answer lines of their own into the protocol.
TEST_F(FlowRunnerTest, AFailureQuotingMultiLineTextsIsOneLine) {
    auto flow = session();
    ASSERT_EQ(flow->run("launch"), "");
    Text::make(&stage(), {.text = "上一行\nok\rfail: 假的", .x = 160, .y = 20});
    const auto texts = stepAnswers(*flow, "expect text \"没有这段\"\nwait 10\n");
    ASSERT_EQ(texts.size(), 2u) << testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("fail: expected a text containing", 0), 0u) << texts[0];
    EXPECT_NE(texts[0].find("上一行\\nok\\rfail: 假的"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "ok");

    showAlert("标题", "第一行\nok\r\nfail: 假的", {"确定"}, nullptr);
    const auto alert = stepAnswers(*flow, "expect alert \"别的\"\nalert \"确定\"\n");
    ASSERT_EQ(alert.size(), 2u) << testing::PrintToString(alert);
    EXPECT_NE(alert[0].find("\"第一行\\nok\\r\\nfail: 假的\""), std::string::npos) << alert[0];
    EXPECT_EQ(alert[1], "ok");
}

TEST_F(FlowRunnerTest, RevealFindsPartOfATextAndFailsAtOnceOnNone) {
    auto flow = session();
    ASSERT_EQ(flow->run("launch"), "");
    EXPECT_NE(flow->run("expect text \"数据统计时间\""), "") << "below the fold at first";
    EXPECT_EQ(flow->run("reveal \"数据统计时间\""), "");
    EXPECT_EQ(flow->run("expect text \"数据统计时间\""), "");
    EXPECT_EQ(flow->run("reveal \"数据统计时间\""), "") << "already in view";
    const long before = rt().framesDrawn();
    const std::string why = flow->run("reveal \"没有这段文字\"");
    EXPECT_NE(why.find("no object shows a text containing"), std::string::npos) << why;
    // A search by dragging would draw many frames; the count stays low only if the text is looked
    // up before the view is moved.
    EXPECT_LT(rt().framesDrawn() - before, 30) << "fails without dragging";
}

TEST_F(FlowRunnerTest, FramesAnswersTheFiguresOfTheFramesSinceTheReset) {
    auto flow = session();
    ASSERT_EQ(flow->run("launch"), "");
    ASSERT_EQ(flow->run("frames reset"), "");
    // One frame's timer and one tap's handling each hold the main thread over 16 ms.
    timer(50, [] { spin(20); });
    Button::make(&stage(), {.x = 160, .y = 440, .width = 120, .height = 40, .label = "慢",
                            .onRelease = [] { spin(40); }});
    ASSERT_EQ(flow->run("wait 200"), "");
    ASSERT_EQ(flow->run("tap \"慢\""), "");
    // The same session goes on, so the first "frames" still covers the wait and the tap since the
    // reset above. "frames now" is the failing command stepAnswers() needs.
    const auto lines = stepAnswers(*flow, "frames\nframes reset\nframes\nframes now\n");
    ASSERT_EQ(lines.size(), 4u) << testing::PrintToString(lines);
    // wait 200 is 6 frames at 30 a second, the tap 2 more.
    EXPECT_EQ(lines[0].rfind("frames 8, over 16 ms 2, over 33 ms 1, p50 ", 0), 0u) << lines[0];
    // Only the first digit is fixed: the tap's frame takes at least 40 ms, and the rest depends on
    // the machine.
    EXPECT_NE(lines[0].find(", worst 4"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2], "frames 0, over 16 ms 0, over 33 ms 0, p50 0.0 ms, p90 0.0 ms, p99 0.0 ms, worst 0.0 ms");
    EXPECT_EQ(lines[3], "fail: frames takes nothing or reset");
}

// `input` and `submit` find a field by its placeholder, or a field without
// one by its accessible name (a form's row label); a placeholder wins.
TEST_F(FlowRunnerTest, InputFindsAFieldByPlaceholderOrElseByItsLabel) {
    auto flow = session();
    ASSERT_EQ(flow->run("launch"), "");
    auto account = TextField::make(&stage(), {.x = 160, .y = 420, .width = 200, .height = 30, .placeholder = "手机号/邮箱地址"});
    // This field has no placeholder and can be found only by its label, 密码, which is also the
    // placeholder of the third field. While both are there, the name fits two fields.
    auto password = TextField::make(&stage(), {.x = 160, .y = 460, .width = 200, .height = 30, .secure = true});
    password->setLabel("密码");
    auto labelled = TextField::make(&stage(), {.x = 160, .y = 380, .width = 200, .height = 30, .placeholder = "密码"});
    int submitted = 0;
    // Other phases add 0, so typing into the field does not count as submitting it.
    password->setListener([&](const FieldEvent& e) { submitted += e.phase == FieldEvent::Phase::Submitted; });

    EXPECT_EQ(flow->run("input \"手机号/邮箱地址\" \"a@b.cn\""), "");
    EXPECT_EQ(account->text(), "a@b.cn");
    EXPECT_EQ(flow->run("input \"密码\" \"pw\""), "");
    EXPECT_EQ(labelled->text(), "pw") << "the placeholder wins over a label";
    // With the third field gone, the same command has to fall back to the label and reach the
    // secure field.
    labelled->removeSelf();
    EXPECT_EQ(flow->run("input \"密码\" \"pw\""), "");
    EXPECT_EQ(password->text(), "pw");
    EXPECT_EQ(flow->run("submit \"密码\""), "");
    EXPECT_EQ(submitted, 1);
    EXPECT_NE(flow->run("input \"没有\" \"x\"").find("no text field with placeholder or label"), std::string::npos);
}
