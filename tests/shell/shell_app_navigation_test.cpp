// App navigation on the running engine: start-up, history with the scene
// manager, the back key, the account tab and links between profiles.
#include <engine/clock.h>

#include "../support/app_fixture.h"

using nlohmann::json;

namespace {

// A screen that records the parameters of its shows.
class Probe : public engine::Scene {
public:
    // Keeps the handle it was given and not a copy of the contents, so a test can check that a
    // screen got the very same table and see keys merged into it later.
    void beforeShow(const engine::Params& params) override { last = params; }
    engine::Params last;
};

// The scene manager outlives a single test, so names added by an earlier one are skipped. Which
// names are listed matters: the tests for unknown screens rely on "noSuchScreen" and "court" being
// absent.
void registerProbes() {
    for (const char* name : {"home", "guide1", "login", "account", "listRecommend", "data", "listLawyer", "lawyer",
                             "temp_lawyer", "firm", "listReport"}) {
        if (!engine::scenes().known(name)) engine::scenes().add(name, [] { return std::make_unique<Probe>(); });
    }
}

// Reduces the history to its scene names, oldest first, so that a whole stack can be compared in
// one expectation.
std::vector<std::string> scenesOf(const shell::History& h) {
    std::vector<std::string> out;
    for (const auto& e : h) out.push_back(e.scene);
    return out;
}

using Names = std::vector<std::string>;

class NavigationTest : public AppTest {
protected:
    // The base set-up comes first because app is used right after it. Removing the guide file and
    // the stored token makes each test begin as a first run with nobody signed in; a test that
    // wants home has to write the guide file before it calls launch.
    void SetUp() override {
        AppTest::SetUp();
        registerProbes();
        shell::registerShellScenes(app->services());
        engine::files::remove(engine::files::documentsPath("guide"));
        engine::secureStore().remove("token");
    }
    // Starts the app and runs past the cover: nothing has opened at 2900 ms, and 3100 ms is enough
    // for the first screen to be on its way. settle then lets that move finish.
    void launch() {
        app->start();
        step(3100);
        settle();
    }
    // Gives null when the scene is not a Probe, for instance when another class was registered
    // under that name first.
    Probe* probe(const std::string& name) { return dynamic_cast<Probe*>(engine::scenes().scene(name)); }
    // Buttons count from 0, so in the closing question 0 confirms and 1 cancels. A failed ASSERT
    // leaves only this helper; the calling test carries on.
    void answerAlert(int button) {
        ASSERT_TRUE(engine::alertShowing());
        engine::pressAlertButton(button);
    }
};

}  // namespace

// The two steps bracket the cover's end: at 2900 ms the history is still empty, at 3200 ms the
// first screen has been opened. Without a guide file that screen is guide1.
TEST_F(NavigationTest, FirstRunOpensOnboardingAfterTheCover) {
    app->start();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "");
    step(2900);
    EXPECT_TRUE(app->navigator().history().empty());
    step(300);
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "guide1");
}

TEST_F(NavigationTest, TheTabBarIsDrawnUnderTheCoverInTheFrameAfterTheStart) {
    app->start();
    // The first frame holds the cover alone: the bar has its place on the
    // stage, its texts come a frame later.
    ASSERT_TRUE(app->tabBar().group());
    EXPECT_EQ(app->tabBar().group()->numChildren(), 0);
    // One frame at 30 frames a second, about 33.3 ms.
    step(1000.0 / 30);
    ASSERT_GT(app->tabBar().group()->numChildren(), 0);
    EXPECT_EQ(app->tabBar().bar()->selected(), 0);
    // The bar is drawn but fully transparent, so it does not show while the cover is up.
    EXPECT_EQ(app->tabBar().bar()->alpha(), 0);

    // Asked for before its frame, it is drawn as asked.
    app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    app->start();
    // setTabBar counts tabs from 1 while selected() counts from 0, so asking for tab 3 reads back
    // as 2. The call also has to draw the bar at once, without waiting for its frame.
    app->tabBar().setTabBar(true, 3);
    EXPECT_EQ(app->tabBar().bar()->selected(), 2);
    EXPECT_EQ(app->tabBar().bar()->alpha(), 1);
    // This is the frame in which the bar would have been drawn by itself. Drawing it again would
    // put the selection back to 0.
    step(1000.0 / 30);
    EXPECT_EQ(app->tabBar().bar()->selected(), 2) << "drawn once";
}

// The whole content of the file is compared, so a trailing newline is enough to bring onboarding
// back.
TEST_F(NavigationTest, GuideFlagMustBeExactlyTrue) {
    engine::files::write(engine::files::documentsPath("guide"), "true\n");
    launch();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "guide1");

    engine::files::write(engine::files::documentsPath("guide"), "true");
    // The flag is read on the way to the first screen, and the first app has already gone to
    // guide1. A new app is needed to see the changed file.
    app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    launch();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
    EXPECT_EQ(scenesOf(app->navigator().history()), Names{"home"});
    EXPECT_EQ(app->tabBar().bar()->selected(), 0);
}

// No screen has been opened yet, so the key has nowhere to go back to and brings up the closing
// question instead.
TEST_F(NavigationTest, BackKeyDuringTheCoverAsksToClose) {
    if (app->alerts().olderIOS()) GTEST_SKIP();
    app->start();
    testRuntime().key("back", "down");
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "注意");
    EXPECT_EQ(engine::currentAlert().message, "是否确定要关闭？");
    EXPECT_EQ(engine::currentAlert().buttons, (Names{"确认", "取消"}));
    // Button 1 is the cancel button: the question goes away and no exit is requested.
    answerAlert(1);
    EXPECT_FALSE(engine::exitRequested());
}

// Follows one history through its changes: two forward moves stack up, a back move takes the top
// entry off, a tab screen clears what came before, and a lone entry that is not a tab leads home.
// Each move is settled before the next, so none runs into a transition still in progress.
TEST_F(NavigationTest, HistoryFollowsForwardAndBack) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // Kept in a variable because the checks after the back move compare this handle and look for a
    // key added to it.
    auto listParams = engine::Table::make({{"t", "律师"}});
    app->navigator().forwardTo("listLawyer", listParams);
    settle();
    app->navigator().forwardTo("lawyer", engine::Table::make({{"id", "A"}}));
    settle();
    EXPECT_EQ(scenesOf(app->navigator().history()), (Names{"home", "listLawyer", "lawyer"}));

    // An empty name means the previous entry. The parameters given here are merged into that
    // entry's own table, so "t" stays and "hold" joins it.
    app->navigator().backTo("", engine::Table::make({{"hold", true}}));
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listLawyer");
    EXPECT_EQ(probe("listLawyer")->last, listParams);  // the very table, with the merged key
    EXPECT_TRUE(listParams->flag("hold"));

    // A tab screen starts the history afresh.
    app->navigator().forwardTo("lawyer", engine::Table::make({{"id", "A"}}));
    settle();
    app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
    settle();
    EXPECT_EQ(scenesOf(app->navigator().history()), Names{"home"});

    // The only entry of a screen that is not a tab: back lands on home.
    app->navigator().forwardTo("lawyer", nullptr, {.isClear = true});
    settle();
    EXPECT_TRUE(app->navigator().history().empty());
    // A move with isClear leaves the history empty, so the single entry this case needs is put in
    // by hand.
    app->navigator().history().push_back({"lawyer", nullptr});
    app->navigator().backTo();
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
    EXPECT_EQ(scenesOf(app->navigator().history()), Names{"home"});
    EXPECT_EQ(app->tabBar().bar()->selected(), 0);
}

// The back key depends on the depth of the history. On a tab root with nothing beneath it asks
// whether to close, and cancelling changes neither screen, history nor selected tab. With a
// profile on top it goes back without asking.
TEST_F(NavigationTest, BackKeyOnATabRootAsksAndCancelKeepsEverything) {
    if (app->alerts().olderIOS()) GTEST_SKIP();
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    app->navigator().forwardTo("listRecommend", nullptr, {.effect = "fade", .time = 300});
    settle();
    testRuntime().key("back", "down");
    answerAlert(1);
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listRecommend");
    EXPECT_EQ(scenesOf(app->navigator().history()), Names{"listRecommend"});
    // listRecommend is the second tab, and the selection counts from 0.
    EXPECT_EQ(app->tabBar().bar()->selected(), 1);

    app->navigator().forwardTo("lawyer", engine::Table::make({{"id", "A"}}));
    settle();
    testRuntime().key("back", "down");
    settle();
    EXPECT_FALSE(engine::alertShowing());
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "listRecommend");
}

// A lawyer profile that links to another lawyer cannot reuse the scene it is showing, so the
// second one opens in temp_lawyer. Both entries stay in the history, each with its own table.
TEST_F(NavigationTest, ProfileLinksUseTheTwin) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    auto a = engine::Table::make({{"id", "A"}});
    app->navigator().forwardTo("lawyer", a);
    settle();
    app->navigator().openProfileLink("lawyer", engine::Table::make({{"id", "B"}}));
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "temp_lawyer");
    // The profile being left is marked with hold in its own table, the one passed to forwardTo
    // above.
    EXPECT_TRUE(a->flag("hold"));
    // The link's kind and the scene's name differ here: "lawfirm" opens the scene "firm".
    app->navigator().openProfileLink("lawfirm", engine::Table::make({{"id", "F"}}));
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "firm");
    EXPECT_EQ(scenesOf(app->navigator().history()), (Names{"home", "lawyer", "temp_lawyer", "firm"}));
}

TEST_F(NavigationTest, AccountTab) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // No token: the login screen, on top of the history.
    app->navigator().openAccount();
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "login");
    EXPECT_TRUE(http->sent.empty());

    // A refused token is dropped.
    app->session().storeToken("OLD");
    app->navigator().openAccount();
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->sent[0].url, "http://127.0.0.1:8600/member/me?token=OLD&");
    http->answer(403, "{\"message\":\"refused\"}", {{"Content-Type", "application/json"}});
    settle();
    EXPECT_FALSE(app->session().accessToken().has_value());
    EXPECT_FALSE(engine::secureStore().get("token").has_value());
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "login");

    // An empty token counts as held; a 200 opens account with the record.
    app->session().storeToken("");
    app->navigator().openAccount();
    ASSERT_EQ(http->sent.size(), 2u);
    http->answer(200, R"({"name":"张三","authority":{"report":true}})", {{"Content-Type", "application/json"}});
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "account");
    EXPECT_EQ(scenesOf(app->navigator().history()), Names{"account"});
    ASSERT_TRUE(probe("account")->last);
    EXPECT_EQ(probe("account")->last->text("name"), "张三");

    // Any other failure shows the message and stays.
    if (!app->alerts().olderIOS()) {
        app->navigator().openAccount();
        http->answer(500, "服务器忙");
        settle();
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().title, "错误");
        EXPECT_EQ(engine::currentAlert().message, "服务器忙");
        answerAlert(0);
        EXPECT_EQ(app->navigator().getCurrentSceneName(), "account");

        // A status-200 body that is no member record is a failure too.
        app->navigator().forwardTo("home");
        settle();
        const std::pair<const char*, const char*> bodies[] = {{"<html><body>维护</body></html>", "发生错误"},
                                                              {R"({"success":false,"message":"维护中"})", "维护中"}};
        for (const auto& [body, message] : bodies) {
            app->navigator().openAccount();
            http->answer(200, body, {{"Content-Type", "application/json"}});
            settle();
            ASSERT_TRUE(engine::alertShowing()) << body;
            EXPECT_EQ(engine::currentAlert().message, message);
            answerAlert(0);
            EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
            EXPECT_EQ(app->session().accessToken(), "");
        }
    }
}

// A tab tapped again on the screen it opened adds no entry, on every tab,
// whether the taps wait for the fade or not: the back key then leaves the
// screen (or asks to close on a tab screen) instead of showing it again.
TEST_F(NavigationTest, ATabTappedAgainAddsNoEntry) {
    if (app->alerts().olderIOS()) GTEST_SKIP();
    engine::files::write(engine::files::documentsPath("guide"), "true");
    struct Case {
        std::size_t tab;  // 0-based position in the bar
        Names history;    // after three taps
        const char* afterBack;  // the screen the back key shows; empty: it asks to close
    };
    const Case cases[] = {
        {0, {"home"}, ""},
        {1, {"listRecommend"}, ""},
        {2, {"data"}, ""},
        {3, {"home", "login"}, "home"},  // no token: the account tab leads to login
    };
    for (const bool waits : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(c.tab) + (waits ? " waiting" : " at once"));
            app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
            launch();
            for (int i = 0; i < 3; ++i) {
                app->tabBar().tabs()[c.tab].button.onPress();
                step(waits ? 400 : 50);
            }
            settle();
            EXPECT_EQ(app->navigator().getCurrentSceneName(), c.history.back());
            EXPECT_EQ(scenesOf(app->navigator().history()), c.history);
            testRuntime().key("back", "down");
            settle();
            if (*c.afterBack) {
                EXPECT_FALSE(engine::alertShowing());
                EXPECT_EQ(app->navigator().getCurrentSceneName(), c.afterBack);
            } else {
                answerAlert(1);
                EXPECT_EQ(app->navigator().getCurrentSceneName(), c.history.back());
            }
        }
    }
}

// Only one message is up at a time. The second call replaces the first, whose callback is then
// lost, and pressing the button runs the callback of the message on screen.
TEST_F(NavigationTest, MessagesReplaceEachOtherAndRunTheirCallback) {
    if (app->alerts().olderIOS()) GTEST_SKIP();
    int first = 0, second = 0;
    app->alerts().showMessage(json("一"), "默认", std::nullopt, [&] { ++first; });
    // An object supplies its text from "error", where the first call passed the text itself.
    app->alerts().showMessage(json{{"error", "二"}}, "默认", std::string("错误"), [&] { ++second; });
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "二");
    answerAlert(0);
    EXPECT_EQ(first, 0);  // dismissed by the newer one: runs nothing
    EXPECT_EQ(second, 1);
    // The record of the open message has to be cleared once it is answered.
    EXPECT_FALSE(app->alerts().nowAlert().has_value());

    // A null result falls back on the default text, and with no title given the title reads
    // "Message".
    app->alerts().showMessage(json(), "默认");
    EXPECT_EQ(engine::currentAlert().title, "Message");
    EXPECT_EQ(engine::currentAlert().message, "默认");
    answerAlert(0);
}

TEST_F(NavigationTest, AScreenThisBuildLacksIsNotGoneTo) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // A copy of the names taken beforehand, as the history itself is what the call might change.
    const auto before = scenesOf(app->navigator().history());
    app->navigator().forwardTo("noSuchScreen", engine::Table::make());
    settle();
    EXPECT_EQ(scenesOf(app->navigator().history()), before) << "no entry for a screen that never shows";
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");
    // Called directly and not through a key event. The history must still hold home alone for the
    // question to appear; a stray second entry would make this a move back.
    app->navigator().handleBackKey();  // still the root's close question, not a back to nowhere
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "是否确定要关闭？");
    engine::pressAlertButton(1);
}

TEST_F(NavigationTest, AnUnknownScreenIsLoggedAndALinkToItHoldsNoEntry) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // This table belongs to the lawyer entry, the one that must end up without the hold flag.
    app->navigator().forwardTo("lawyer", engine::Table::make({{"id", 1}}));
    settle();
    ::testing::internal::CaptureStderr();
    app->navigator().forwardTo("noSuchScreen");
    // "court" has no screen in this test: the link must not hold the lawyer
    // entry for a move that never happens (its next show would skip loading).
    app->navigator().openProfileLink("court", engine::Table::make({{"id", 2}}));
    settle();
    // Capturing has to cover both refused moves, so it ends only after settle.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("noSuchScreen"), std::string::npos) << "logged without --debug: " << log;
    EXPECT_NE(log.find("court"), std::string::npos) << log;
    EXPECT_EQ(scenesOf(app->navigator().history()), (Names{"home", "lawyer"}));
    // A key that was never set reads as false.
    EXPECT_FALSE(app->navigator().history().back().params->flag("hold"));
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "lawyer");
}
