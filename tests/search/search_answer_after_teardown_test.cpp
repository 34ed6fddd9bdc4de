// Answers that arrive after the screen that asked, or the whole App, is gone:
// nothing may run on a freed object (the sanitizer build checks it).
#include "../support/app_fixture.h"

namespace {

class TeardownTest : public SearchTest {};

}  // namespace

TEST_F(TeardownTest, AnswersAfterTheScreensAreGoneRunNothing) {
    startHome();
    openList(listMembers()[0], "张");
    ASSERT_EQ(http->pending.size(), 1u);
    // The screens go (the runtime drops them) while the App stays.
    testRuntime().reset();
    http->answer(200, searchPage(10).dump(), jsonHeaders());
    step(1100);
    EXPECT_EQ(app->api().handlerFaults(), 0);
}

TEST_F(TeardownTest, AnswersAfterTheAppIsGoneRunNothing) {
    startHome();
    openList(listMembers()[1], "律所");
    auto& inputs = app->inputs();
    auto field = std::make_shared<shell::InputInfo>();
    field->autocomplete = "lawyer";
    inputs.createInput(field);
    inputs.setAutocomplete(true, "lawyer", std::string("张"), field->input);  // a suggestion request
    app->navigator().openAccount();  // no token: no request, the fade to login
    settle();                        // (over before the App goes: no screen is shown without it)
    ASSERT_EQ(engine::scenes().currentName(), "login");
    ASSERT_FALSE(engine::scenes().transitioning());
    app->session().storeToken("t0k3n");
    app->navigator().openAccount();  // "/me"
    app->captcha().createCaptcha(nullptr, 10, 10);
    ASSERT_GE(http->pending.size(), 4u);
    app.reset();
    // Every held answer now finds its App gone, successes and failures alike.
    while (!http->pending.empty()) {
        if (http->pending.size() % 2) http->answer(200, searchPage(10).dump(), jsonHeaders());
        else http->fail();
    }
    step(3000);
    testRuntime().reset();
}
