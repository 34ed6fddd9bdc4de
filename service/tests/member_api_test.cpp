// The member service against a started service: sign-up, login, "/me",
// logout and password reset, reading captchas and codes from the outbox.
#include <gtest/gtest.h>

#include "member_session.h"

namespace {

// Drives the member service over HTTP and checks each step by status, body and the lines the
// service writes to its outbox. A Session carries the JSESSIONID cookie from one request to the
// next, and its captcha() hashes that cookie to find the answer meant for this session. Order
// matters in the flows: a captcha answer buys a code, the code buys a token, and the token
// finishes the sign-up or reads "/me". A finished sign-up leaves its account taken, so the tests
// that finish one use different accounts.
class MemberApi : public SharedServiceTest {};

}  // namespace

TEST_F(MemberApi, SignUpLoginMeLogoutThroughTheOutbox) {
    MemberSession s{svc()};
    const std::string account = "13912345678";
    EXPECT_EQ(s.get("/member/signup/check", {{"account", account}})->status, 200);

    const std::string answer = s.captcha();
    ASSERT_EQ(answer.size(), 4u);
    auto sent = s.get("/member/signup/account", {{"account", account}, {"captcha", answer}});
    ASSERT_EQ(sent->status, 200) << sent->body;
    const std::string memberId = sent->body;
    const std::string code = s.lastOutbox("signup-code", "account", account);
    ASSERT_EQ(code.size(), 6u);

    auto wrong = s.post("/member/signup/account/verify", {{"mobile", account}, {"memberid", memberId}, {"verify", "000000x"}, {"token", true}});
    EXPECT_EQ(wrong->status, 400);
    auto verified = s.post("/member/signup/account/verify", {{"mobile", account}, {"memberid", memberId}, {"verify", code}, {"token", true}});
    ASSERT_EQ(verified->status, 200) << verified->body;
    const std::string token = verified->body;
    EXPECT_GE(token.size(), 32u);  // at least 128 bits as hex

    auto shortPassword = s.post("/member/signup/account/finish", {{"token", token}, {"password", "short"}, {"comfirm", "short"}});
    EXPECT_EQ(shortPassword->status, 400);
    auto mismatch = s.post("/member/signup/account/finish", {{"token", token}, {"password", "abcdefgh"}, {"comfirm", "abcdefgX"}});
    EXPECT_EQ(mismatch->status, 400);
    auto finished = s.post("/member/signup/account/finish",
                           {{"token", token}, {"password", "律师事务所密码八位"}, {"comfirm", "律师事务所密码八位"}, {"identity", "firm"}});
    ASSERT_EQ(finished->status, 200) << finished->body;
    EXPECT_EQ(s.get("/member/signup/check", {{"account", account}})->status, 409);

    auto me = s.get("/member/me", {{"token", token}});
    ASSERT_EQ(me->status, 200);
    const json record = json::parse(me->body);
    EXPECT_EQ(record["account"], account);
    EXPECT_TRUE(record["name"].is_string());
    EXPECT_TRUE(record["authority"]["report"].is_boolean());
    EXPECT_TRUE(record["authority"]["data"].is_boolean());

    auto login = s.get("/member/token", {{"account", account}, {"password", "律师事务所密码八位"}});
    ASSERT_EQ(login->status, 200);
    const std::string second = login->body;
    EXPECT_NE(second, token);
    const std::string remember = cookieFrom(login, "SPRING_SECURITY_REMEMBER_ME_COOKIE");
    EXPECT_GE(remember.size(), 32u);

    auto c = svc().client();
    auto out = c.Delete("/member/token?token=" + second);
    ASSERT_EQ(out->status, 200);
    EXPECT_EQ(cookieFrom(out, "SPRING_SECURITY_REMEMBER_ME_COOKIE"), "\"\"");  // the client's "clear" form
    EXPECT_EQ(s.get("/member/me", {{"token", second}})->status, 403);
    EXPECT_EQ(c.Delete("/member/token?token=" + second)->status, 403);
    EXPECT_EQ(s.get("/member/me", {{"token", token}})->status, 200);  // other sign-ins stay
}

TEST_F(MemberApi, DemoAccountAndRefusedTokens) {
    MemberSession s{svc()};
    auto login = s.get("/member/token", {{"account", "demo@example.com"}, {"password", "demo12345"}});
    ASSERT_EQ(login->status, 200);
    const json me = json::parse(s.get("/member/me", {{"token", login->body}})->body);
    EXPECT_EQ(me["authority"], json({{"report", true}, {"data", true}}));

    auto bad = s.get("/member/token", {{"account", "demo@example.com"}, {"password", "wrong-password"}});
    EXPECT_EQ(bad->status, 401);
    EXPECT_FALSE(message(bad).empty());
    EXPECT_EQ(s.get("/member/token", {{"account", "nobody@example.com"}, {"password", "whatever1"}})->status, 401);
    for (const char* token : {"", "not-a-token", "0000000000000000000000000000000000000000000000000000000000000000"}) {
        auto r = s.get("/member/me", {{"token", token}});
        EXPECT_EQ(r->status, 403) << token;
        EXPECT_FALSE(message(r).empty());
    }
}

TEST_F(MemberApi, CaptchaIsSingleUseAndBoundToItsSession) {
    MemberSession a{svc()}, b{svc()};
    const std::string answerA = a.captcha();
    b.captcha();
    ASSERT_NE(a.jsessionid, b.jsessionid);
    // b cannot use a's answer.
    EXPECT_EQ(b.get("/member/signup/account", {{"account", "13800001111"}, {"captcha", answerA}})->status, 400);
    EXPECT_EQ(a.get("/member/signup/account", {{"account", "13800001111"}, {"captcha", answerA}})->status, 200);
    EXPECT_EQ(a.get("/member/signup/account", {{"account", "13800001111"}, {"captcha", answerA}})->status, 400);
    // Without a session cookie nothing passes.
    MemberSession none{svc()};
    EXPECT_EQ(none.get("/member/password", {{"account", "demo@example.com"}, {"captcha", answerA}})->status, 400);
}

// A wrong answer leaves the captcha valid, so the member can correct a typing
// slip on the same picture; a few wrong answers void it (429), and a new
// captcha voids the one before.
TEST_F(MemberApi, CaptchaOutlivesAWrongAnswerForAFewTries) {
    MemberSession s{svc()};
    const std::string answer = s.captcha();
    const std::string wrong = answer == "0000" ? "0001" : "0000";
    EXPECT_EQ(s.get("/member/password", {{"account", "demo@example.com"}, {"captcha", wrong}})->status, 400);
    EXPECT_EQ(s.get("/member/password", {{"account", "demo@example.com"}, {"captcha", answer}})->status, 200);

    const std::string second = s.captcha();
    const std::string miss = second == "0000" ? "0001" : "0000";
    int last = 0;
    for (int i = 0; i < 5; ++i)
        last = s.get("/member/signup/account", {{"account", "13800002222"}, {"captcha", miss}})->status;
    EXPECT_EQ(last, 429);
    EXPECT_EQ(s.get("/member/signup/account", {{"account", "13800002222"}, {"captcha", second}})->status, 400);

    const std::string old = s.captcha();
    s.captcha();  // a new picture for the session
    EXPECT_EQ(s.get("/member/password", {{"account", "demo@example.com"}, {"captcha", old}})->status, 400);
}

TEST_F(MemberApi, TooManyWrongCodesVoidTheCode) {
    MemberSession s{svc()};
    const std::string account = "guess@example.com";
    auto sent = s.get("/member/signup/account", {{"account", account}, {"captcha", s.captcha()}});
    ASSERT_EQ(sent->status, 200);
    const std::string code = s.lastOutbox("signup-code", "account", account);
    int last = 0;
    for (int i = 0; i < 5; ++i)
        last = s.post("/member/signup/account/verify", {{"mobile", account}, {"memberid", sent->body}, {"verify", std::string("x").append(std::to_string(i))}})->status;
    EXPECT_EQ(last, 429);
    EXPECT_EQ(s.post("/member/signup/account/verify", {{"mobile", account}, {"memberid", sent->body}, {"verify", code}})->status, 400);
}

TEST_F(MemberApi, PasswordResetSendsANewPasswordAndEndsOldSignIns) {
    MemberSession s{svc()};
    const std::string account = "reset@example.com";
    // Register the account first.
    auto sent = s.get("/member/signup/account", {{"account", account}, {"captcha", s.captcha()}});
    ASSERT_EQ(sent->status, 200);
    const std::string token = s.post("/member/signup/account/verify",
                                     {{"mobile", account}, {"memberid", sent->body}, {"verify", s.lastOutbox("signup-code", "account", account)}})->body;
    ASSERT_EQ(s.post("/member/signup/account/finish", {{"token", token}, {"password", "first-pass"}, {"comfirm", "first-pass"}})->status, 200);

    auto ticket = s.get("/member/password", {{"account", account}, {"captcha", s.captcha()}});
    ASSERT_EQ(ticket->status, 200);
    const std::string code = s.lastOutbox("reset-code", "account", account);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(s.post("/member/password", {{"memberid", ticket->body}, {"code", code}, {"captcha", "0000"}})->status, 400);
    auto done = s.post("/member/password", {{"memberid", ticket->body}, {"code", code}, {"captcha", s.captcha()}});
    ASSERT_EQ(done->status, 200) << done->body;
    const std::string fresh = s.lastOutbox("new-password", "account", account);
    ASSERT_GE(fresh.size(), 8u);

    EXPECT_EQ(s.get("/member/token", {{"account", account}, {"password", "first-pass"}})->status, 401);
    EXPECT_EQ(s.get("/member/token", {{"account", account}, {"password", fresh}})->status, 200);
    EXPECT_EQ(s.get("/member/me", {{"token", token}})->status, 403);

    // An unknown account gets a ticket all the same, and no message is sent.
    auto unknown = s.get("/member/password", {{"account", "ghost@example.com"}, {"captcha", s.captcha()}});
    EXPECT_EQ(unknown->status, 200);
    EXPECT_TRUE(s.lastOutbox("reset-code", "account", "ghost@example.com").empty());
}
