// App navigation on the running engine: start-up, history with the scene
// manager, the back key, the account tab and links between profiles.
#include <engine/clock.h>

#include "app_harness.h"

using nlohmann::json;

namespace {

// A screen that records the parameters of its shows.
class Probe : public engine::Scene {
public:
    // Each show overwrites the last one, so a test reads only the parameters of the latest show.
    // The handle itself is kept, which lets a test check that a screen got the very same table and
    // not just equal contents.
    void beforeShow(const engine::Params& params) override { last = params; }
    engine::Params last;
};

// The scene registry is reached through a global call and outlasts a single test, so names that an
// earlier test added are passed over instead of being added twice.
void registerProbes() {
    for (const char* name : {"home", "guide1", "login", "account", "listRecommend", "data", "listLawyer", "lawyer",
                             "temp_lawyer", "firm", "listReport"}) {
        if (!engine::scenes().known(name)) engine::scenes().add(name, [] { return std::make_unique<Probe>(); });
    }
}

// Drops the parameters and keeps the order, oldest entry first, so a whole path can be compared at
// once, such as home, listLawyer, lawyer.
std::vector<std::string> scenesOf(const History& h) {
    std::vector<std::string> out;
    for (const auto& e : h) out.push_back(e.scene);
    return out;
}

using Names = std::vector<std::string>;

class NavigationTest : public AppTest {
protected:
    // The base SetUp comes first because registerShellScenes needs the App it makes. The runtime
    // serves the whole process, so its documents directory and keychain still hold what an earlier
    // test wrote: without the two removals a test could start with onboarding done or a token
    // held.
    void SetUp() override {
        AppTest::SetUp();
        registerProbes();
        registerShellScenes(*app);
        engine::files::remove(engine::files::documentsPath("guide"));
        engine::secureStore().remove("token");
    }
    // 3100 ms carries the stepped clock past the cover, which is still up at 2900 ms. A test that
    // wants to land on home must write the guide file before calling this.
    void launch() {
        app->start();
        step(3100);
        settle();
    }
    // Advances the stepped clock, not real time, and by more than the 300 ms fades these tests ask
    // for.
    void settle() { step(1200); }
    // Gives null when the scene under that name is not a Probe.
    Probe* probe(const std::string& name) { return dynamic_cast<Probe*>(engine::scenes().scene(name)); }
    // A failed ASSERT leaves only this helper, not the calling test. Buttons count from 0: in the
    // close question 0 confirms and 1 cancels.
    void answerAlert(int button) {
        ASSERT_TRUE(engine::alertShowing());
        engine::pressAlertButton(button);
    }
};

}  // namespace

TEST_F(NavigationTest, FirstRunOpensOnboardingAfterTheCover) {
    app->start();
    EXPECT_EQ(app->getCurrentSceneName(), "");
    // The two steps bracket the end of the cover: nothing is in the history at 2900 ms, and by
    // 3200 ms the first screen is on its way.
    step(2900);
    EXPECT_TRUE(app->history.empty());
    step(300);
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "guide1");
}

TEST_F(NavigationTest, GuideFlagMustBeExactlyTrue) {
    // One trailing line end is enough to make the flag count as unset.
    engine::files::write(engine::files::documentsPath("guide"), "true\n");
    launch();
    EXPECT_EQ(app->getCurrentSceneName(), "guide1");

    engine::files::write(engine::files::documentsPath("guide"), "true");
    // A second App plays the next start. The documents directory outlasts the first App, so this
    // one reads the flag just written.
    app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    launch();
    EXPECT_EQ(app->getCurrentSceneName(), "home");
    EXPECT_EQ(scenesOf(app->history), Names{"home"});
    EXPECT_EQ(app->tabBar->selected(), 0);
}

TEST_F(NavigationTest, BackKeyDuringTheCoverAsksToClose) {
    if (app->olderIOS()) GTEST_SKIP();
    app->start();
    // No time has been stepped since start, so the cover is still up when the key arrives.
    testRuntime().key("back", "down");
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "注意");
    EXPECT_EQ(engine::currentAlert().message, "是否确定要关闭？");
    // The extra parentheses keep the macro from splitting the braced list at its comma; a list of
    // one name does without them.
    EXPECT_EQ(engine::currentAlert().buttons, (Names{"确认", "取消"}));
    answerAlert(1);
    EXPECT_FALSE(engine::exitRequested());
}

TEST_F(NavigationTest, HistoryFollowsForwardAndBack) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // The test keeps its own handle to this table, to recognise it when the screen is shown again.
    auto listParams = engine::Table::make({{"t", "律师"}});
    app->forwardTo("listLawyer", listParams);
    settle();
    app->forwardTo("lawyer", engine::Table::make({{"id", "A"}}));
    settle();
    EXPECT_EQ(scenesOf(app->history), (Names{"home", "listLawyer", "lawyer"}));

    // An empty name means the previous entry. The table given here is merged into the one stored
    // with that entry, so listLawyer sees both its old key and hold.
    app->backTo("", engine::Table::make({{"hold", true}}));
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "listLawyer");
    EXPECT_EQ(probe("listLawyer")->last, listParams);  // the very table, with the merged key
    EXPECT_TRUE(listParams->flag("hold"));

    // A tab screen starts the history afresh.
    app->forwardTo("lawyer", engine::Table::make({{"id", "A"}}));
    settle();
    // The clear flag is false here, yet home ends up as the only entry: the reset comes from going
    // to a tab screen, not from the flag.
    app->forwardTo("home", nullptr, "fade", false, false, 300);
    settle();
    EXPECT_EQ(scenesOf(app->history), Names{"home"});

    // The only entry of a screen that is not a tab: back lands on home.
    app->forwardTo("lawyer", nullptr, "slideLeft", /*isClear=*/true);
    settle();
    EXPECT_TRUE(app->history.empty());
    // A clearing forward leaves even the new screen out of the history, so the single entry that
    // this case needs is pushed by hand.
    app->history.push_back({"lawyer", nullptr});
    app->backTo();
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "home");
    EXPECT_EQ(scenesOf(app->history), Names{"home"});
    EXPECT_EQ(app->tabBar->selected(), 0);
}

TEST_F(NavigationTest, BackKeyOnATabRootAsksAndCancelKeepsEverything) {
    if (app->olderIOS()) GTEST_SKIP();
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    app->forwardTo("listRecommend", nullptr, "fade", false, false, 300);
    settle();
    // The only history entry is a tab screen, so there is nothing to go back to and the key raises
    // the close question.
    testRuntime().key("back", "down");
    answerAlert(1);
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "listRecommend");
    EXPECT_EQ(scenesOf(app->history), Names{"listRecommend"});
    EXPECT_EQ(app->tabBar->selected(), 1);

    app->forwardTo("lawyer", engine::Table::make({{"id", "A"}}));
    settle();
    // With a profile on top of the tab, the same key goes back without asking.
    testRuntime().key("back", "down");
    settle();
    EXPECT_FALSE(engine::alertShowing());
    EXPECT_EQ(app->getCurrentSceneName(), "listRecommend");
}

TEST_F(NavigationTest, ProfileLinksUseTheTwin) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    auto a = engine::Table::make({{"id", "A"}});
    app->forwardTo("lawyer", a);
    settle();
    // A lawyer profile is already showing, so the second one opens under the other scene name and
    // both keep their own history entry.
    app->openProfileLink("lawyer", engine::Table::make({{"id", "B"}}));
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "temp_lawyer");
    // Following the link sets hold on the table of the profile being left, which is the table this
    // test passed in.
    EXPECT_TRUE(a->flag("hold"));
    // The link kind and the scene name differ: lawfirm opens the scene firm.
    app->openProfileLink("lawfirm", engine::Table::make({{"id", "F"}}));
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "firm");
    EXPECT_EQ(scenesOf(app->history), (Names{"home", "lawyer", "temp_lawyer", "firm"}));
}

TEST_F(NavigationTest, AccountTab) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // No token: the login screen, on top of the history.
    app->openAccount();
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "login");
    // Without a token the login screen opens with no request sent.
    EXPECT_TRUE(http->sent.empty());

    // A refused token is dropped.
    app->storeToken("OLD");
    app->openAccount();
    // The request goes out within openAccount, before any step. ASSERT guards the index on the
    // next line.
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->sent[0].url, "http://127.0.0.1:8600/member/me?token=OLD&");
    http->answer(403, "{\"message\":\"refused\"}", {{"Content-Type", "application/json"}});
    settle();
    // Both copies must go, the one in the App and the one in the keychain.
    EXPECT_FALSE(app->accessToken.has_value());
    EXPECT_FALSE(engine::secureStore().get("token").has_value());
    EXPECT_EQ(app->getCurrentSceneName(), "login");

    // An empty token counts as held; a 200 opens account with the record.
    app->storeToken("");
    app->openAccount();
    // The refused request still counts in sent, so the second one makes two.
    ASSERT_EQ(http->sent.size(), 2u);
    http->answer(200, R"({"name":"张三","authority":{"report":true}})", {{"Content-Type", "application/json"}});
    settle();
    EXPECT_EQ(app->getCurrentSceneName(), "account");
    // Account is a tab screen, so the login entry below it is gone.
    EXPECT_EQ(scenesOf(app->history), Names{"account"});
    ASSERT_TRUE(probe("account")->last);
    EXPECT_EQ(probe("account")->last->text("name"), "张三");

    // Any other failure shows the message and stays.
    if (!app->olderIOS()) {
        app->openAccount();
        http->answer(500, "服务器忙");
        settle();
        ASSERT_TRUE(engine::alertShowing());
        EXPECT_EQ(engine::currentAlert().title, "错误");
        EXPECT_EQ(engine::currentAlert().message, "服务器忙");
        answerAlert(0);
        EXPECT_EQ(app->getCurrentSceneName(), "account");
    }
}

TEST_F(NavigationTest, MessagesReplaceEachOtherAndRunTheirCallback) {
    if (app->olderIOS()) GTEST_SKIP();
    int first = 0, second = 0;
    app->showMessage(json("一"), "默认", std::nullopt, [&] { ++first; });
    // The second call comes while the first alert is still up and takes its place. Its text is
    // read from the error key of the object.
    app->showMessage(json{{"error", "二"}}, "默认", std::string("错误"), [&] { ++second; });
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "二");
    answerAlert(0);
    EXPECT_EQ(first, 0);  // dismissed by the newer one: runs nothing
    EXPECT_EQ(second, 1);
    EXPECT_FALSE(app->nowAlert.has_value());

    // A null message falls back to the default text, and a missing title to "Message".
    app->showMessage(json(), "默认");
    EXPECT_EQ(engine::currentAlert().title, "Message");
    EXPECT_EQ(engine::currentAlert().message, "默认");
    answerAlert(0);
}

TEST_F(NavigationTest, AScreenThisBuildLacksIsNotGoneTo) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    launch();
    // Copied before the attempt, to show that the history is unchanged afterwards.
    const auto before = scenesOf(app->history);
    app->forwardTo("noSuchScreen", engine::Table::make());
    settle();
    EXPECT_EQ(scenesOf(app->history), before) << "no entry for a screen that never shows";
    EXPECT_EQ(app->getCurrentSceneName(), "home");
    app->handleBackKey();  // still the root's close question, not a back to nowhere
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().message, "是否确定要关闭？");
    engine::pressAlertButton(1);
}
