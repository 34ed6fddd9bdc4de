// Start-up beside a keychain that has not answered yet: the first frame and
// home come without it, the account tab waits for the token (showing the
// activity indicator) and then asks "/me" with it; a sign-in or a drop
// meanwhile is newer than the stored token.
#include "../support/app_fixture.h"
#include "../support/memory_backed_store.h"

namespace {

// A keychain whose reads answer only when the test says.
class LateStore : public MemoryBackedStore {
public:
    void read(const std::string& key, std::function<void(std::optional<std::string>)> done) override {
        pending_.push_back([this, key, done = std::move(done)] { done(get(key)); });
    }
    void answer() {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& p : pending) p();
    }
    std::size_t reads() const { return pending_.size(); }

private:
    std::vector<std::function<void()>> pending_;
};

class StartupKeychainTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        registerAllScenes();
        auto s = std::make_unique<LateStore>();
        store = s.get();
        store->set("token", "tok-late");
        engine::setSecureStore(std::move(s));
    }
    void TearDown() override { engine::setSecureStore(engine::makeMemoryStore()); }
    void pressAccountTab() { app->tabBar().bar()->setSelected(3, true); }

    LateStore* store = nullptr;
};

TEST_F(StartupKeychainTest, TheFirstFrameAndHomeComeFirstAndTheAccountTabWaitsForTheToken) {
    engine::files::write(engine::files::documentsPath("guide"), "true");
    app->start();
    // The first frame is drawn, with the cover, before the keychain answers.
    EXPECT_GE(testRuntime().drawFrame(), 0);
    EXPECT_NE(engine::dumpTree().dump().find("launchCover"), std::string::npos);
    EXPECT_FALSE(app->session().tokenKnown());
    step(3100);
    EXPECT_EQ(store->reads(), 1u);
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");

    // The tab shows its loading state and sends nothing, pressed twice.
    pressAccountTab();
    pressAccountTab();
    settle();
    EXPECT_TRUE(engine::activityIndicatorShown());
    EXPECT_TRUE(http->sent.empty());
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "home");

    store->answer();
    ASSERT_TRUE(app->session().tokenKnown());
    EXPECT_EQ(app->session().accessToken(), "tok-late");
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->sent[0].url, "http://127.0.0.1:8600/member/me?token=tok-late&");
    http->answer(200, R"({"name":"张三"})", {{"Content-Type", "application/json"}});
    settle();
    EXPECT_EQ(app->navigator().getCurrentSceneName(), "account");
    EXPECT_FALSE(engine::activityIndicatorShown());
}

// What the member did before the keychain answered wins over its answer.
TEST_F(StartupKeychainTest, ASignInOrDropBeforeTheAnswerIsKept) {
    struct Case {
        const char* what;
        std::function<void(shell::Session&)> act;
        std::optional<std::string> token;
    };
    const Case cases[] = {
        {"sign-in", [](shell::Session& s) { s.storeToken("tok-new"); }, "tok-new"},
        {"drop", [](shell::Session& s) { s.dropToken(); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store->set("token", "tok-late");
        app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
        registerAllScenes();
        app->start();
        step(100);
        c.act(app->session());
        EXPECT_TRUE(app->session().tokenKnown());
        store->answer();
        EXPECT_EQ(app->session().accessToken(), c.token);
        EXPECT_EQ(store->get("token"), c.token);
    }
}

// An answer that comes after the app is gone reaches nothing.
TEST_F(StartupKeychainTest, AnAnswerAfterTheAppIsGoneIsDropped) {
    app->start();
    step(100);
    ASSERT_EQ(store->reads(), 1u);
    app->tabBar().bar()->setSelected(3, true);
    app.reset();
    testRuntime().reset();
    store->answer();
    EXPECT_TRUE(http->sent.empty());
}

}  // namespace
