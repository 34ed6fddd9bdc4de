// The six member screens on the headless runtime against scripted answers:
// sign-in and the stored token, the member record's failures, registration
// with its countdown and terms box, the industry choice, recovery, the
// account screen and logout.
#include <engine/platform.h>

#include <cstdlib>
#include <unistd.h>

#include "../support/app_fixture.h"
#include "../support/memory_backed_store.h"
#include "scenes/member/account.h"
#include "scenes/member/login.h"
#include "scenes/member/recovery.h"
#include "scenes/member/register.h"
#include "scenes/member/setting.h"
#include "shell/session.h"

namespace {

// A keychain that cannot keep anything across runs (no Secret Service).
class ForgetfulStore : public MemoryBackedStore {
public:
    // This answer is what makes the session tell the user about the token. Reading and writing
    // within the run still go through the base class.
    bool keepsAcrossRuns() const override { return false; }
};

// Drives the member screens against a fake HTTP client. A request a screen sends waits in
// http->pending until answer() or fail() settles it, while http->sent keeps the record that
// lastTo() and sentTo() read. Nothing is answered on its own, so a test that forgets an answer
// leaves its screen waiting.
class MemberTest : public ScreenTest {
protected:
    // The base runs first, since the scene list and the app it sets up are used afterwards. The
    // empty store keeps a token of an earlier test out of this one, and "article" becomes a probe
    // so that the terms link can be followed without the article screen itself.
    void SetUp() override {
        ScreenTest::SetUp();
        engine::setSecureStore(engine::makeMemoryStore());
        engine::scenes().add("article", [] { return std::make_unique<ProbeScene>(); });
    }
    // A test may have put in its own store, such as ForgetfulStore or the real keychain. A new
    // memory store replaces it here, so it does not reach the next test.
    void TearDown() override {
        ScreenTest::TearDown();
        engine::setSecureStore(engine::makeMemoryStore());
    }

    // Cuts the query, then the service's base address: base + "/token?account=a" gives "/token". A
    // URL without a query is taken whole, as substr accepts npos for its length. A URL of another
    // service comes back with its host, so it cannot equal a path such as "/me".
    std::string memberPath(const engine::HttpRequest& r) const {
        const std::string base = app->env().memberApiUrl;
        std::string u = r.url.substr(0, r.url.find('?'));
        return u.compare(0, base.size(), base) == 0 ? u.substr(base.size()) : u;
    }
    // Answers the open member call to `path` (method too, when given).
    bool answer(const std::string& path, int status, const std::string& body, bool json = false,
                const std::string& method = {}) {
        // The first match in list order is answered. Without a method, a path used by two calls
        // matches either, so tests that might have both open name the method.
        for (auto it = http->pending.begin(); it != http->pending.end(); ++it) {
            if (memberPath(it->request) != path || (!method.empty() && it->request.method != method)) continue;
            // The entry is moved out and erased before its callback runs. The callback may send
            // the next request, as "/token" leads to "/me", and that changes http->pending while
            // `it` would still point into it.
            auto p = std::move(*it);
            http->pending.erase(it);
            engine::HttpResponse r;
            r.status = status;
            r.body = body;
            r.headers = {{"Content-Type", json ? "application/json;charset=UTF-8" : "text/plain;charset=UTF-8"}};
            p.done(r);
            // Alerts are looked for only after this wait, so callers can go straight to
            // takeAlert(). It also moves every other timer on by 1.1 seconds, which the countdown
            // tests reckon with.
            step(1100);  // the indicator's second
            return true;
        }
        // A non-fatal failure: the test runs on, and a caller that cannot continue without the
        // answer asserts on the returned value.
        ADD_FAILURE() << "no open request for " << path;
        return false;
    }
    // Puts the message in the JSON object the service uses for its failures, sent with the JSON
    // content type.
    bool fail(const std::string& path, int status, const std::string& message) {
        return answer(path, status, json{{"message", message}}.dump(), true);
    }
    // The last request sent to `path`, or null.
    const engine::HttpRequest* lastTo(const std::string& path) const {
        // Searches from the newest request back. The pointer goes into http->sent itself and is no
        // copy, so it must not be used after that list is cleared.
        for (auto it = http->sent.rbegin(); it != http->sent.rend(); ++it)
            if (memberPath(*it) == path) return &*it;
        return nullptr;
    }
    std::size_t sentTo(const std::string& path) const {
        // Counts answered and open requests alike, as http->sent is not touched by answer(). Each
        // comparison adds 0 or 1.
        std::size_t n = 0;
        for (const auto& r : http->sent) n += memberPath(r) == path;
        return n;
    }
    // Answers every captcha call open (the screens fetch one at show).
    void answerCaptchas() {
        // answer() erases from http->pending and lets time pass, which may add requests, so the
        // inner loop cannot go on after it. It breaks off and the search starts again from the
        // front, until one full pass finds no captcha call.
        while (true) {
            bool any = false;
            for (auto& p : http->pending) {
                const std::string path = memberPath(p.request);
                // A prefix test, as rfind may match at position 0 alone. It takes in both
                // "/captcha.png" and the "/captcha/verify/" paths.
                if (path.rfind("/captcha", 0) == 0) {
                    answer(path, 200, "{}", true);
                    any = true;
                    break;
                }
            }
            if (!any) return;
        }
    }
    // The alert on display (title, message), pressed away.
    std::pair<std::string, std::string> takeAlert() {
        // Without an alert the pair is empty, so comparing with Alert{} checks that no message was
        // shown.
        if (!engine::alertShowing()) return {};
        // Copied before the press, because the alert is no longer the current one once its button
        // is pressed. Taking it away also keeps it from being mistaken for the message of a later
        // step.
        const auto a = engine::currentAlert();
        engine::pressAlertButton(0);
        step(50);
        return {a.title, a.message};
    }
    // Reads the store and not the session's own copy, so tests can check the two separately.
    static std::optional<std::string> storedToken() { return engine::secureStore().get("token"); }

    template <class S>
    S& show(const std::string& name, json params = json::object()) {
        // Opens the scene, settles the captcha calls it makes on showing, and hands back the live
        // scene object. The cast is not checked: a wrong name or a type that does not fit the
        // scene ends in a null dereference, not in a test failure.
        open(name, std::move(params));
        answerCaptchas();
        return *dynamic_cast<S*>(engine::scenes().scene(name));
    }
    // Builds the pair in a function call because a braced pair written inside EXPECT_EQ would be
    // split at its comma by the preprocessor.
    static std::pair<std::string, std::string> alertOf(const char* title, const std::string& message) {
        return {title, message};
    }
};

using Alert = std::pair<std::string, std::string>;

// ---- login ----------------------------------------------------------------

TEST_F(MemberTest, BlankAccountOrPasswordSendsNothing) {
    // The second and fourth rows hold the field's own word, 帐号 or 密码. Such a text counts as blank
    // too, with the same message as an empty field.
    struct Case {
        const char* account;
        const char* password;
        const char* message;
    } cases[] = {{"", "demo12345", "帐号不可为空白"},
                 {"帐号", "demo12345", "帐号不可为空白"},
                 {"demo@example.com", "", "密码不可为空白"},
                 {"demo@example.com", "密码", "密码不可为空白"}};
    auto& login = show<member::LoginScene>("login");
    for (const auto& c : cases) {
        login.setFieldText(0, c.account);
        login.setFieldText(1, c.password);
        login.signIn();
        EXPECT_EQ(takeAlert(), alertOf("错误", c.message)) << c.account << "/" << c.password;
    }
    // Checked once after the loop, so it covers all four cases.
    EXPECT_EQ(sentTo("/token"), 0u);
}

TEST_F(MemberTest, SignInStoresTheTokenAsReceivedAndOpensTheAccount) {
    startHome();  // the tab bar, whose fourth tab is the account screen's
    auto& login = show<member::LoginScene>("login");
    login.setFieldText(0, "demo@example.com");
    // The space and the ampersand test the escaping: a bare "&" would end the password at "demo
    // 12345" and start a parameter "x".
    login.setFieldText(1, "demo 12345&x");
    // The password field's return key does what the button does.
    ASSERT_TRUE(login.fields()[1]->submit);
    // The argument is empty on purpose: the request below must carry the password from the field,
    // not the text handed to the callback.
    login.fields()[1]->submit("");
    const auto* sent = lastTo("/token");
    ASSERT_TRUE(sent);
    EXPECT_EQ(shell::parseQueryString(sent->url), (json{{"account", "demo@example.com"}, {"password", "demo 12345&x"}}));
    // The leading space, the final newline and the "+", "/" and "=" show up any trimming or
    // missing escape, first in the store and then in the query of "/me".
    answer("/token", 200, " T0K+EN/== \n");
    EXPECT_EQ(storedToken(), " T0K+EN/== \n");
    ASSERT_TRUE(lastTo("/me"));
    EXPECT_EQ(shell::parseQueryString(lastTo("/me")->url)["token"], " T0K+EN/== \n");
    // The record grants "report" and does not mention "data", which is why the first permission is
    // shown as granted and the second is not.
    answer("/me", 200, json{{"name", "演示会员"}, {"account", "demo@example.com"}, {"authority", {{"report", true}}}}.dump(), true);
    settle();
    EXPECT_EQ(engine::scenes().currentName(), "account");
    auto& account = *dynamic_cast<member::AccountScene*>(engine::scenes().scene("account"));
    EXPECT_EQ(account.nameText(), "演示会员");
    EXPECT_TRUE(account.granted(0));
    EXPECT_FALSE(account.granted(1));
    // The account tab's screen starts the history afresh.
    ASSERT_EQ(app->navigator().history().size(), 1u) << app->navigator().history().back().scene << " over "
                                                      << app->navigator().history().front().scene;
}

TEST_F(MemberTest, FailuresOfSignInAndTheMemberRecord) {
    // One row is one sign-in. The token is fetched first and the member record second, so a
    // failure can come before or after the token is stored.
    struct Case {
        const char* what;
        int tokenStatus;           // the answer to "/token"
        // Empty where "/token" is refused, since no record is asked for then. The loop reads it
        // only in rows whose tokenStatus is 200.
        std::optional<int> meStatus;  // the answer to "/me", when asked
        std::string meBody;
        Alert alert;
        bool tokenStored;
    };
    // A 403 on "/me" drops the token just stored, with or without a message, and without one no
    // alert appears. A 500 says nothing against the token, so it stays although the user remains
    // on the login screen.
    const std::vector<Case> cases = {
        {"wrong password", 401, std::nullopt, "", {"错误", "帐号或密码错误"}, false},
        {"too many wrong passwords", 429, std::nullopt, "", {"错误", "密码错误次数过多，请15分钟后再试"}, false},
        {"403 on /me right after /token", 200, 403, json{{"message", "登录已失效"}}.dump(), {"错误", "登录已失效"}, false},
        {"403 on /me without a body", 200, 403, "", {}, false},
        {"500 on /me", 200, 500, json{{"error", "服务暂停"}}.dump(), {"错误", "服务暂停"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The 500 row leaves its token behind, and a rerun or a new row must not start with it:
        // tokenStored is to speak for its own round.
        engine::secureStore().remove("token");
        auto& login = show<member::LoginScene>("login");
        login.setFieldText(0, "demo@example.com");
        login.setFieldText(1, "pw");
        login.signIn();
        if (c.tokenStatus == 200) {
            answer("/token", 200, "tok");
            answer("/me", *c.meStatus, c.meBody, !c.meBody.empty());
        } else {
            // The message expected in the alert is also the one the service sends, so these rows
            // check that it is passed on unchanged.
            fail("/token", c.tokenStatus, c.alert.second);
        }
        EXPECT_EQ(takeAlert(), c.alert);
        EXPECT_EQ(storedToken().has_value(), c.tokenStored);
        // The store and the session must agree. A token dropped in one place only would still sign
        // requests or come back at the next start.
        EXPECT_EQ(app->session().accessToken().has_value(), c.tokenStored);
        EXPECT_EQ(engine::scenes().currentName(), "login");
    }
}

// The first token brings the notice and the second does not, while both are readable from the
// session at once. So the notice is tied to the session's first such store and not to each token.
TEST_F(MemberTest, ATokenTheKeychainCannotKeepIsReportedOnceAndHeldForTheRun) {
    engine::setSecureStore(std::make_unique<ForgetfulStore>());
    for (int i = 0; i < 2; ++i) {
        app->session().storeToken("tok" + std::to_string(i));
        EXPECT_EQ(app->session().accessToken(), "tok" + std::to_string(i));
        EXPECT_EQ(takeAlert(), i == 0 ? alertOf("注意", shell::kTokenNotKept) : Alert{});
    }
}

// ---- registration -----------------------------------------------------------

struct RegisterTest : MemberTest {
    // Fills the account and the captcha but leaves field 2, the code, empty. The captcha text is
    // arbitrary, because the test itself decides how the service answers.
    member::RegisterScene& openRegister() {
        auto& r = show<member::RegisterScene>("register");
        r.setFieldText(0, "new@example.com");
        r.setFieldText(1, "1234");
        return r;
    }
    // The plain body of the answer is the member id that later goes into the verification. On
    // return about 1150 ms have passed, 1100 in answer() and 50 in takeAlert(), so the countdown
    // has ticked once.
    void sendCode(member::RegisterScene& r, const std::string& id = "77") {
        r.requestCode();
        answer("/signup/account", 200, id);
        EXPECT_EQ(takeAlert(), alertOf("注册", "注册验证码已送至手机号/邮箱地址"));
    }
};

TEST_F(RegisterTest, CodeRequestStartsTheCountdownOnBothButtons) {
    auto& r = openRegister();
    sendCode(r);
    EXPECT_EQ(r.memberId(), "77");
    EXPECT_FALSE(r.getButton().visible());
    EXPECT_TRUE(r.resendButton().visible());
    ASSERT_TRUE(r.fields()[2]->input);  // the code field comes with the code
    // (The second already counted down while the indicator held on.)
    EXPECT_EQ(r.resendButton().text(), "59");
    EXPECT_EQ(r.getButton().text(), "59");
    // A reader hears the wait, not a bare number.
    EXPECT_EQ(r.resendButton().label(), "59秒后可重新发送");
    EXPECT_EQ(r.getButton().label(), "59秒后可重新发送");
    // During the countdown neither button reacts.
    r.requestCode();
    // Still the one request of sendCode(): the second requestCode() sent nothing.
    EXPECT_EQ(sentTo("/signup/account"), 1u);
    // With about 1.15 seconds gone already, this reaches 59.15 seconds, or 59 ticks, and the
    // buttons show 1. The next second brings the sixtieth tick and gives them their words back.
    step(58 * 1000);
    EXPECT_EQ(r.resendButton().text(), "1");
    step(1000);
    EXPECT_EQ(r.resendButton().text(), "重新发送");
    EXPECT_EQ(r.getButton().text(), "获取");
    EXPECT_EQ(r.resendButton().label(), "重新发送验证码");
    EXPECT_EQ(r.getButton().label(), "获取验证码");
    // A new request sends the texts then in the fields; the captcha stays.
    r.setFieldText(0, "other@example.com");
    r.requestCode();
    // The query is read from the newest request, so the account is the one typed after the
    // countdown, not the one the first code went to.
    EXPECT_EQ(shell::parseQueryString(lastTo("/signup/account")->url),
              (json{{"account", "other@example.com"}, {"captcha", "1234"}}));
    answer("/signup/account", 200, "78");
    takeAlert();
    EXPECT_EQ(r.fieldText(1), "1234");
}

// Leaves the screen with every part of its state changed: countdown, code field, member id, terms
// box and texts. The reference `r` is used on after the second show, which relies on the engine
// keeping the same scene object.
TEST_F(RegisterTest, LeavingDuringTheCountdownResetsTheScreen) {
    auto& r = openRegister();
    sendCode(r);
    r.termsBox().setState(true);
    app->navigator().backTo();
    settle();
    show<member::RegisterScene>("register");
    EXPECT_TRUE(r.getButton().visible());
    EXPECT_EQ(r.getButton().text(), "获取");
    EXPECT_EQ(r.getButton().label(), "获取验证码");
    EXPECT_FALSE(r.resendButton().visible());
    EXPECT_FALSE(r.fields()[2]->input);
    EXPECT_EQ(r.memberId(), "");
    EXPECT_FALSE(r.termsBox().isOn());
    EXPECT_EQ(r.fieldText(0), "");
    // "获取" works at once, and the earlier countdown does not tick on.
    r.setFieldText(0, "new@example.com");
    r.setFieldText(1, "9999");
    sendCode(r, "79");
    // The check is on the difference, not on a fixed number: if the countdown from before leaving
    // were still running, one second would take off two.
    const std::string shown = r.resendButton().text();
    step(1000);
    EXPECT_EQ(std::stoi(r.resendButton().text()), std::stoi(shown) - 1);
}

TEST_F(RegisterTest, ChecksBeforeTheCalls) {
    auto& r = openRegister();
    struct Case {
        const char* account;
        const char* captcha;
        const char* message;
    } cases[] = {{"", "1234", "帐号不可为空白"}, {"a@b.cn", "", "验证码不可为空白"}};
    // Each row leaves exactly one field empty, so each message can be traced to its own check.
    for (const auto& c : cases) {
        r.setFieldText(0, c.account);
        r.setFieldText(1, c.captcha);
        r.requestCode();
        EXPECT_EQ(takeAlert(), alertOf("错误", c.message));
    }
    EXPECT_EQ(sentTo("/signup/account"), 0u);
    // "注册" before any code was sent stops at the code field.
    r.verify();
    // The terms box is unticked at this point as well, so the message also fixes the order: the
    // code is checked before the terms.
    EXPECT_EQ(takeAlert(), alertOf("错误", "手机/邮箱收到的验证码不可为空白"));
    // With a code but the terms box unticked.
    r.setFieldText(0, "new@example.com");
    // The loop above left the captcha empty, and without one no code would be requested.
    r.setFieldText(1, "1234");
    sendCode(r);
    r.setFieldText(2, "604113");
    r.verify();
    EXPECT_EQ(takeAlert(), alertOf("错误", "我已阅读并同意《律师会员声明及条款》必须选取"));
    EXPECT_EQ(sentTo("/signup/account/verify"), 0u);
}

TEST_F(RegisterTest, AFailedCodeRequestBringsAFreshCaptchaAndEmptiesItsField) {
    auto& r = openRegister();
    // Showing the screen has already fetched captchas, so the test compares with counts taken here
    // and not with zero.
    const std::size_t images = sentTo("/captcha.png"), verifies = sentTo("/captcha/verify/5555");
    r.requestCode();
    fail("/signup/account", 400, "验证码错误，请重新输入");
    EXPECT_EQ(takeAlert(), alertOf("错误", "验证码错误，请重新输入"));
    // The new image's request stays open, as nothing here needs its answer. The next check holds
    // that the failure asked for a picture and no further verification.
    EXPECT_EQ(sentTo("/captcha.png"), images + 1);
    EXPECT_EQ(sentTo("/captcha/verify/5555"), verifies);  // the image alone
    EXPECT_EQ(r.fieldText(1), "");
    EXPECT_TRUE(r.getButton().visible());
}

TEST_F(RegisterTest, AccountCheckOnLeavingTheField) {
    auto& r = openRegister();
    r.checkAccount("");  // an empty account is checked too
    // The "&" after "account=" shows that the parameter is sent with an empty value, followed by
    // others, and is not left out.
    EXPECT_NE(lastTo("/signup/check")->url.find("/signup/check?account=&"), std::string::npos);
    fail("/signup/check", 409, "该帐号已注册");
    EXPECT_EQ(takeAlert(), alertOf("错误", "该帐号已注册"));
    EXPECT_TRUE(r.accountRefused());
    EXPECT_FALSE(r.accountAccepted());
    r.checkAccount("new@example.com");
    answer("/signup/check", 200, "{}", true);
    EXPECT_TRUE(r.accountAccepted());
    EXPECT_FALSE(r.accountRefused());
    // A failure without a result changes nothing.
    r.checkAccount("x");
    // A 500 with no body says nothing about the account, so the earlier acceptance stands and no
    // alert comes up. The 409 above is different: it is a verdict and turns the state to refused.
    answer("/signup/check", 500, "");
    EXPECT_TRUE(r.accountAccepted());
    EXPECT_EQ(takeAlert(), Alert{});
}

TEST_F(RegisterTest, VerificationStoresTheTokenAndOpensSetting) {
    auto& r = openRegister();
    sendCode(r, "77");
    r.setFieldText(2, "604113");
    r.termsBox().setState(true);
    r.verify();
    const auto* sent = lastTo("/signup/account/verify");
    ASSERT_TRUE(sent);
    // Compared as parsed JSON, so the order of keys does not matter but types do: "memberid" is
    // the string "77", not a number, and "token" is a boolean.
    EXPECT_EQ(json::parse(sent->body),
              (json{{"mobile", "new@example.com"}, {"memberid", "77"}, {"verify", "604113"}, {"token", true}}));
    answer("/signup/account/verify", 200, "signup-token");
    settle();
    EXPECT_EQ(storedToken(), "signup-token");
    EXPECT_EQ(engine::scenes().currentName(), "setting");
    // The account travels to the next screen as a parameter, which openSetting() in the later
    // tests imitates.
    EXPECT_EQ(topParams()->text("account"), "new@example.com");
}

TEST_F(RegisterTest, TheTermsLinkOpensTheArticleView) {
    auto& r = openRegister();
    const auto texts = textsIn(r.view(), "我已阅读并同意《服务条款》");
    // Asserted before texts[0] is used. It also makes sure the tap cannot land on a second label
    // with the same words.
    ASSERT_EQ(texts.size(), 1u);
    tap(texts[0]);
    settle();
    EXPECT_EQ(engine::scenes().currentName(), "article");
    EXPECT_EQ(topParams()->text("url"), app->env().memberApiUrl + "/mobile/terms/member");
}

// ---- setting ----------------------------------------------------------------

TEST(IndustryRules, PickAndIdentity) {
    // Six rows, each 20 high. The upper edge of a row belongs to the row before it: 20 is still
    // row 0 and 20.5 is row 1. 120 ends row 5, so 121 is past the list, and 0 or less is above it.
    struct Pick {
        double offset;
        std::optional<std::size_t> index;
    } picks[] = {{0, std::nullopt}, {0.5, 0}, {20, 0}, {20.5, 1}, {120, 5}, {121, std::nullopt}, {-3, std::nullopt}};
    for (const auto& p : picks) EXPECT_EQ(member::industryAt(p.offset, 20), p.index) << p.offset;
    // An identity needs both the ticked box and a real industry. The prompt 选择行业 is no industry,
    // and without the box even a valid pick gives none.
    EXPECT_EQ(member::identityFor(true, "律所"), "firm");
    EXPECT_EQ(member::identityFor(true, "学校及研究机构"), "school");
    EXPECT_EQ(member::identityFor(true, "选择行业"), std::nullopt);
    EXPECT_EQ(member::identityFor(false, "律所"), std::nullopt);
}

struct SettingTest : MemberTest {
    // Stores the token first, as the verification would have done, because the finishing call
    // sends it. The passwords match and have eight characters, the least that is accepted, so
    // finish() gets through unless a test changes them.
    member::SettingScene& openSetting() {
        app->session().storeToken("signup-token");
        auto& s = show<member::SettingScene>("setting", {{"account", "new@example.com"}});
        s.setFieldText(0, "abcdefgh");
        s.setFieldText(1, "abcdefgh");
        return s;
    }
    json finishBody(member::SettingScene& s) {
        s.finish();
        // Takes the newest finishing request and leaves it unanswered. If finish() sends nothing,
        // this is an earlier request, or a null value when there was none.
        const auto* sent = lastTo("/signup/account/finish");
        return sent ? json::parse(sent->body) : json();
    }
};

TEST_F(SettingTest, PasswordChecksInOrder) {
    auto& s = openSetting();
    // Each row passes the checks before its own: seven characters fail on length, eight get as far
    // as the confirmation, and a filled confirmation gets as far as the comparison.
    struct Case {
        const char* password;
        const char* confirmation;
        const char* message;
    } cases[] = {{"", "", "密码不可为空白"},
                 {"abcdefg", "abcdefg", "密码至少8个字元"},
                 {"abcdefgh", "", "确认密码不可为空白"},
                 {"abcdefgh", "abcdefgX", "密码与确认密码不一致"}};
    for (const auto& c : cases) {
        s.setFieldText(0, c.password);
        s.setFieldText(1, c.confirmation);
        s.finish();
        EXPECT_EQ(takeAlert(), alertOf("错误", c.message)) << c.password;
    }
    EXPECT_EQ(sentTo("/signup/account/finish"), 0u);
}

TEST_F(SettingTest, IdentityFollowsTheBoxAndThePick) {
    auto& s = openSetting();
    EXPECT_FALSE(s.selector().visible());
    EXPECT_FALSE(finishBody(s).contains("identity"));  // box not ticked
    // A null value contains no "identity" either, so this shows that a body really was sent. The
    // key must be written exactly as the request spells it.
    EXPECT_EQ(finishBody(s)["comfirm"], "abcdefgh");

    s.legalBox().setState(true);
    // The test calls the release handler itself after setting the state, in place of a finger on
    // the box.
    s.boxReleased();
    EXPECT_TRUE(s.selector().visible());
    EXPECT_FALSE(finishBody(s).contains("identity"));  // ticked, nothing picked
    s.selectorTapped();
    ASSERT_TRUE(s.list().visible());
    const engine::Bounds list = s.list().contentBounds();
    // Takes off a margin of 10 and shares the rest among six rows. In a list 130 high a row is 20,
    // and the tap below at 30 falls in the middle of the second row.
    const double row = (list.height() - 10) / 6;
    s.listTapped(list.yMin + row * 1.5);  // the second row
    EXPECT_FALSE(s.list().visible());
    EXPECT_EQ(s.selectorText(), "律所");
    EXPECT_EQ(finishBody(s)["identity"], "firm");

    // The bottom margin picks nothing and closes the list.
    s.selectorTapped();
    // Two units above the lower edge is inside the margin. With the same list of 130 that is 128,
    // past the 120 where the rows end, so the earlier pick stays.
    s.listTapped(list.yMax - 2);
    EXPECT_FALSE(s.list().visible());
    EXPECT_EQ(s.selectorText(), "律所");

    // Unticking hides the selector and leaves the identity out of the request but does not forget
    // the pick. Ticking again brings both back without another choice.
    s.legalBox().setState(false);
    s.boxReleased();
    EXPECT_FALSE(s.selector().visible());
    EXPECT_FALSE(finishBody(s).contains("identity"));
    s.legalBox().setState(true);
    s.boxReleased();
    EXPECT_EQ(s.selectorText(), "律所");
    EXPECT_EQ(finishBody(s)["identity"], "firm");
}

// Finishing is followed by a request for the member record, and that answer decides where the user
// ends up. A 403 here leads to login without an alert, even though the service sent a message.
TEST_F(SettingTest, FinishThenTheMemberRecord) {
    struct Case {
        const char* what;
        int meStatus;
        std::string scene;
        bool tokenKept;
        Alert alert;
    } cases[] = {{"the record opens the account", 200, "account", true, {}},
                 {"a refused token leads to login", 403, "login", false, {}},
                 {"another failure shows its message", 500, "setting", true, {"错误", "服务暂停"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stores the token and opens the screen anew in each round, since the round before may
        // have ended on another screen or lost the token.
        auto& s = openSetting();
        s.finish();
        EXPECT_EQ(json::parse(lastTo("/signup/account/finish")->body)["token"], "signup-token");
        answer("/signup/account/finish", 200, "{}", true);
        if (c.meStatus == 200) answer("/me", 200, json{{"name", "新会员"}}.dump(), true);
        else fail("/me", c.meStatus, c.meStatus == 403 ? "登录已失效" : "服务暂停");
        settle();
        EXPECT_EQ(engine::scenes().currentName(), c.scene);
        EXPECT_EQ(storedToken().has_value(), c.tokenKept);
        EXPECT_EQ(takeAlert(), c.alert);
    }
}

// ---- recovery -----------------------------------------------------------------

TEST_F(MemberTest, RecoveryInTwoSteps) {
    auto& forget = show<member::ForgetScene>("forget");
    forget.send();
    EXPECT_EQ(takeAlert(), alertOf("错误", "帐号不可为空白"));
    forget.setFieldText(0, "demo@example.com");
    forget.send();
    EXPECT_EQ(takeAlert(), alertOf("错误", "验证码不可为空白"));
    EXPECT_EQ(sentTo("/password"), 0u);
    // A wrong captcha: the message, the fields and the picture stay.
    forget.setFieldText(1, "1111");
    // Counted after the screen's own captcha was fetched, so that the check after the failure can
    // show no new picture was asked for. The registration screen does the opposite.
    const std::size_t images = sentTo("/captcha.png");
    forget.send();
    fail("/password", 400, "验证码错误，请重新输入");
    EXPECT_EQ(takeAlert(), alertOf("错误", "验证码错误，请重新输入"));
    EXPECT_EQ(forget.fieldText(1), "1111");
    EXPECT_EQ(sentTo("/captcha.png"), images);
    forget.send();
    EXPECT_EQ(shell::parseQueryString(lastTo("/password")->url), (json{{"account", "demo@example.com"}, {"captcha", "1111"}}));
    // "/password" serves both steps: GET asks for the ticket and POST sets the recovery off with
    // the code. The method makes sure the right one is answered.
    answer("/password", 200, "TICKET-1", false, "GET");
    settle();
    // This screen was opened by the navigation and not by show(), so its captcha calls have to be
    // answered here.
    answerCaptchas();
    ASSERT_EQ(engine::scenes().currentName(), "verify");
    auto& verify = *dynamic_cast<member::VerifyScene*>(engine::scenes().scene("verify"));
    EXPECT_EQ(verify.memberId(), "TICKET-1");

    verify.setFieldText(0, "271828");
    verify.send();
    // The code is filled in, so the check that stops the sending is the one for the captcha.
    EXPECT_EQ(takeAlert(), alertOf("错误", "图形验证码不可为空白"));
    verify.setFieldText(1, "2222");
    verify.send();
    EXPECT_EQ(json::parse(lastTo("/password")->body), (json{{"memberid", "TICKET-1"}, {"code", "271828"}, {"captcha", "2222"}}));
    answer("/password", 200, "{}", true, "POST");
    settle();
    EXPECT_EQ(engine::scenes().currentName(), "login");
    EXPECT_EQ(takeAlert(), Alert{});  // no message on success
    // The scene object outlives its time on display, so the ticket has to be cleared on leaving or
    // it could serve a later recovery.
    EXPECT_EQ(verify.memberId(), "");  // forgotten once left
}

// ---- account ------------------------------------------------------------------

TEST_F(MemberTest, AccountShowsWhatItsRecordCarries) {
    // The record is handed over as the scene's parameters, so no request is involved. A permission
    // counts only when it is the boolean true: a missing one, false and the text "yes" all keep
    // the cross.
    struct Case {
        const char* what;
        json record;
        std::string name;
        bool report, data;
    } cases[] = {{"no authority: both crosses", {{"name", "甲"}, {"account", "a@b.cn"}}, "甲", false, false},
                 {"report only", {{"name", "乙"}, {"authority", {{"report", true}, {"data", false}}}}, "乙", true, false},
                 {"no name leaves the row empty", {{"authority", {{"data", true}}}}, "", false, true},
                 {"a permission that is no boolean keeps the cross", {{"authority", {{"report", "yes"}}}}, "", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& account = show<member::AccountScene>("account", c.record);
        EXPECT_EQ(account.nameText(), c.name);
        EXPECT_EQ(account.granted(0), c.report);
        EXPECT_EQ(account.granted(1), c.data);
        open("home", json::object());  // leaving empties the screen
    }
}

// The token goes only after the service has confirmed the deletion. Offline, the user sees a
// message, stays on the account screen and can try again with the same token.
TEST_F(MemberTest, LogoutDropsTheTokenOnlyWhenTheServiceAgrees) {
    app->session().storeToken("tok");
    show<member::AccountScene>("account", {{"name", "甲"}});
    auto& account = *dynamic_cast<member::AccountScene*>(engine::scenes().scene("account"));
    account.logout();
    http->fail();  // offline
    step(1100);
    // Any message will do; the wording for a lost connection is not fixed here.
    EXPECT_NE(takeAlert(), Alert{});
    EXPECT_EQ(storedToken(), "tok");
    EXPECT_EQ(engine::scenes().currentName(), "account");
    step(5000);  // past the network-error window
    account.logout();
    // The token travels in the query of a DELETE. The same path with GET is the sign-in, so the
    // method is checked as well.
    EXPECT_EQ(shell::parseQueryString(lastTo("/token")->url)["token"], "tok");
    EXPECT_EQ(lastTo("/token")->method, "DELETE");
    answer("/token", 200, "{}", true);
    settle();
    EXPECT_EQ(storedToken(), std::nullopt);
    EXPECT_FALSE(app->session().accessToken());
    EXPECT_EQ(engine::scenes().currentName(), "login");
    // The account tab now goes straight to login, asking nothing.
    const std::size_t before = http->sent.size();
    app->navigator().openAccount();
    settle();
    EXPECT_EQ(http->sent.size(), before);
    EXPECT_EQ(engine::scenes().currentName(), "login");
}

// ---- bodies that are not what a call returns -----------------------------------

// A status-200 body that cannot be the call's payload (empty where a value
// is expected, a web page, a JSON failure) is a failure of that call on every
// member screen: the service's message when it carries one, else "发生错误";
// nothing is stored and the screen does what it does for any failure.
struct MemberBodyTest : RegisterTest {};

// Crosses nine calls with four bodies. The empty body is skipped for the four calls that expect no
// value, which makes 5 x 4 + 4 x 3 = 32 rounds. To cover another call, add a row that can bring
// its own screen to the point of sending.
TEST_F(MemberBodyTest, ABodyThatCannotBeWhatTheCallReturnsIsAFailure) {
    struct Call {
        const char* what;
        const char* path;
        // Needed because "/token" and "/password" each stand for two different calls.
        const char* method;
        bool valueExpected;               // an empty body is no payload either
        std::function<void()> send;       // brings its screen to the call
        std::function<void()> unchanged;  // what the failure leaves as it was
    };
    // Shared by the first two rows: the sign-in stops at the open "/token" call, and the member
    // record row answers that call to get to "/me".
    auto signIn = [this] {
        auto& login = show<member::LoginScene>("login");
        login.setFieldText(0, "demo@example.com");
        login.setFieldText(1, "demo12345");
        login.signIn();
    };
    auto onScreen = [](const char* scene) { return [scene] { EXPECT_EQ(engine::scenes().currentName(), scene); }; };
    const std::vector<Call> calls = {
        {"sign-in", "/token", "GET", true, signIn,
         [&] {
             onScreen("login")();
             EXPECT_EQ(storedToken(), std::nullopt);
             EXPECT_EQ(sentTo("/me"), 0u);
         }},
        {"member record", "/me", "GET", true,
         [&] {
             signIn();
             answer("/token", 200, "tok");
         },
         [&] {
             onScreen("login")();
             EXPECT_EQ(storedToken(), "tok");  // as after any failure but a refusal
         }},
        {"account check", "/signup/check", "GET", false, [this] { openRegister().checkAccount("new@example.com"); },
         [] { EXPECT_TRUE(dynamic_cast<member::RegisterScene*>(engine::scenes().scene("register"))->accountRefused()); }},
        {"code request", "/signup/account", "GET", true, [this] { openRegister().requestCode(); },
         [] {
             auto& r = *dynamic_cast<member::RegisterScene*>(engine::scenes().scene("register"));
             EXPECT_EQ(r.memberId(), "");
             EXPECT_TRUE(r.getButton().visible());
             EXPECT_EQ(r.fieldText(1), "") << "a fresh captcha, its field emptied";
         }},
        {"verification", "/signup/account/verify", "POST", true,
         [this] {
             auto& r = openRegister();
             sendCode(r);
             r.setFieldText(2, "604113");
             r.termsBox().setState(true);
             r.verify();
         },
         [&] {
             onScreen("register")();
             EXPECT_EQ(storedToken(), std::nullopt);
         }},
        {"finish", "/signup/account/finish", "POST", false,
         [this] {
             app->session().storeToken("signup-token");
             auto& s = show<member::SettingScene>("setting", {{"account", "new@example.com"}});
             s.setFieldText(0, "abcdefgh");
             s.setFieldText(1, "abcdefgh");
             s.finish();
         },
         [&] {
             onScreen("setting")();
             EXPECT_EQ(sentTo("/me"), 0u);
         }},
        {"reset request", "/password", "GET", true,
         [this] {
             auto& f = show<member::ForgetScene>("forget");
             f.setFieldText(0, "demo@example.com");
             f.setFieldText(1, "1111");
             f.send();
         },
         onScreen("forget")},
        {"reset", "/password", "POST", false,
         [this] {
             // Opens the second step directly with a ticket, as the first step would pass it on.
             auto& v = show<member::VerifyScene>("verify", {{"memberid", "TICKET-1"}});
             v.setFieldText(0, "271828");
             v.setFieldText(1, "2222");
             v.send();
         },
         onScreen("verify")},
        {"logout", "/token", "DELETE", false,
         [this] {
             // Each round starts without a token, so a call that needs one stores it itself.
             app->session().storeToken("tok");
             show<member::AccountScene>("account", {{"name", "甲"}}).logout();
         },
         [&] {
             onScreen("account")();
             EXPECT_EQ(storedToken(), "tok");
         }},
    };
    struct Body {
        const char* what;
        std::string text;
        // Sets only the Content-Type header. The last body is JSON marked as plain text, so the
        // failure has to be recognised from the body and not from the header.
        bool json;
        std::string message;
    };
    const Body bodies[] = {
        {"empty", "", false, "发生错误"},
        {"a web page", "<!DOCTYPE html>\n<html><body><h1>维护中</h1></body></html>", false, "发生错误"},
        {"a JSON failure", R"({"success":false})", true, "发生错误"},
        {"a JSON failure with the service's message, sent as text", R"({"success":false,"error":"帐号已停用"})", false,
         "帐号已停用"},
    };
    for (const auto& call : calls) {
        for (const auto& body : bodies) {
            if (body.text.empty() && !call.valueExpected) continue;  // a body nobody reads may be empty
            SCOPED_TRACE(std::string(call.what) + ": " + body.what);
            // Clears what the round before left, because the checks for no stored token and for no
            // "/me" request must speak for this round alone.
            app->session().dropToken();
            http->sent.clear();
            call.send();
            // Fatal, since without the expected call open the checks below would say nothing about
            // the body.
            ASSERT_TRUE(answer(call.path, 200, body.text, body.json, call.method));
            // Taken before the state is checked, which also clears the screen of the alert for the
            // next round.
            EXPECT_EQ(takeAlert(), alertOf("错误", body.message));
            call.unchanged();
        }
    }
}

// ---- the real keychain ------------------------------------------------------

// Runs only under a headless Secret Service (see CMakeLists.txt): the token of
// a sign-in is in the keychain for the next start of the app, and logout
// deletes it there.
using MemberRealKeychain = MemberTest;

TEST_F(MemberRealKeychain, TheTokenOutlivesTheAppUntilLogout) {
    if (!std::getenv("LEGAL_REAL_KEYCHAIN")) GTEST_SKIP() << "needs a Secret Service (LEGAL_REAL_KEYCHAIN=1)";
    // The process id keeps the entries of this run apart from those of other runs and from the
    // app's own.
    const std::string service = "legal-member-test-" + std::to_string(getpid());
    engine::setSecureStore(engine::makeKeychainStore(service));
    auto& login = show<member::LoginScene>("login");
    login.setFieldText(0, "demo@example.com");
    login.setFieldText(1, "demo12345");
    login.signIn();
    answer("/token", 200, "令牌-keychain");
    answer("/me", 200, json{{"name", "演示会员"}}.dump(), true);
    settle();
    ASSERT_EQ(engine::scenes().currentName(), "account");
    EXPECT_EQ(takeAlert(), Alert{});  // the keychain kept it: nothing to report

    // A new start reads it back through a new connection to the keychain.
    engine::setSecureStore(engine::makeKeychainStore(service));
    // Makes the session read the store again. Without it the token checked next could be the one
    // still held in memory.
    app->session().load();
    EXPECT_EQ(app->session().accessToken(), "令牌-keychain");

    dynamic_cast<member::AccountScene*>(engine::scenes().scene("account"))->logout();
    answer("/token", 200, "{}", true);
    settle();
    // Another new connection, so the empty answer comes from the keychain and not from something
    // the earlier store object remembered.
    engine::setSecureStore(engine::makeKeychainStore(service));
    EXPECT_EQ(engine::secureStore().get("token"), std::nullopt);
}

}  // namespace

namespace {

// On iOS before 9 a message is the app's popup, which takes the form's live
// fields down while it covers them and puts back only those.
class OlderIOSMemberTest : public MemberTest {
protected:
    // The device is set before the app is built, so that the app takes the older system's way of
    // showing messages from the start. If the device is unknown, the assertion returns before the
    // base has set anything up.
    void SetUp() override {
        testRuntime().reset();
        ASSERT_TRUE(testRuntime().setDevice("iphone4s-ios8"));
        MemberTest::SetUp();
    }
    // The app is taken down while its own device is still set. The runtime is shared, so the usual
    // device is put back for the tests that follow.
    void TearDown() override {
        MemberTest::TearDown();
        testRuntime().setDevice("iphone6");
    }
};

TEST_F(OlderIOSMemberTest, ThePopupPutsBackOnlyTheFieldsThatWereThere) {
    // Confirms that the device took effect; with the newer kind of alert the rest would prove
    // nothing about the popup.
    ASSERT_TRUE(app->alerts().olderIOS());
    auto& r = show<member::RegisterScene>("register");
    // `input` is the live field and is empty while there is none. Fields 0 and 1 have one now and
    // the code field does not, which is the state the popup must restore.
    ASSERT_TRUE(r.fields()[0]->input && r.fields()[1]->input);
    r.verify();  // no code yet: the message of the code field
    // Gives the popup time to come up and take the fields down. The 600 ms after the back key do
    // the same for its closing, before the fields are looked at again.
    step(500);
    ASSERT_EQ(engine::scenes().overlayName(), "popup");
    EXPECT_FALSE(r.fields()[0]->input);
    app->navigator().handleBackKey();  // closes the popup
    step(600);
    EXPECT_EQ(engine::scenes().overlayName(), "");
    EXPECT_TRUE(r.fields()[0]->input && r.fields()[1]->input);
    EXPECT_FALSE(r.fields()[2]->input) << "the code field comes only with a code";
}

}  // namespace
