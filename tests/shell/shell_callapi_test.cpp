// callApi end to end over a scripted transport: what goes out, what comes
// back to the callbacks, cookies, the latch and the activity indicator.
#include <engine/clock.h>

#include "../support/app_fixture.h"

using nlohmann::json;

namespace {

// Collects what the two callbacks receive. Both write result, so the counters tell which of them
// ran; status is written by the failure callback alone and stays empty when a failure came without
// an HTTP status.
struct Outcome {
    int successes = 0, failures = 0;
    json result;
    std::optional<int> status;
};

// The callback keeps a reference to o, so the Outcome must still exist when the request is
// answered or failed. The tests declare it before the call in the same scope.
shell::ApiClient::Callback onSuccess(Outcome& o) {
    return [&o](const json& r) {
        ++o.successes;
        o.result = r;
    };
}
shell::ApiClient::ErrorHandler onFailure(Outcome& o) {
    return [&o](const json& r, std::optional<int> s) {
        ++o.failures;
        o.result = r;
        o.status = s;
    };
}

// The charset parameter is deliberate input: the type must be recognised as JSON with something
// after the semicolon. The lower-case case further down covers the bare type.
const std::map<std::string, std::string> kJson{{"Content-Type", "application/json;charset=UTF-8"}};

}  // namespace

TEST_F(AppTest, GetBuildsTheAddressWithItsQuery) {
    // A path starting with a slash is put behind the /rest base, while a complete address such as
    // the member one below is used as given.
    app->api().callApi("/lawyer/search", "GET", json{{"t", "律师"}, {"page", 1}});
    app->api().callApi(app->env().memberApiUrl + "/me", "GET", json{{"token", "a b"}});
    app->api().callApi("/blog/valid_categs", "GET", nullptr);
    ASSERT_EQ(http->sent.size(), 3u);

    const auto& search = http->sent[0];
    EXPECT_EQ(search.method, "GET");
    const std::string base = "http://127.0.0.1:8600/rest/lawyer/search?";
    ASSERT_EQ(search.url.substr(0, base.size()), base);
    const std::string query = search.url.substr(base.size());
    // The order of the parameters is left open, so both are accepted. Each pair ends in "&", the
    // last one too, and values are percent-encoded byte by byte in UTF-8: 律 becomes %E5%BE%8B.
    EXPECT_TRUE(query == "t=%E5%BE%8B%E5%B8%88&page=1&" || query == "page=1&t=%E5%BE%8B%E5%B8%88&") << query;
    EXPECT_TRUE(search.body.empty());
    // No options were passed, so this is the default timeout; the POST test overrides it with 30.
    EXPECT_EQ(search.timeoutSeconds, 7);
    EXPECT_TRUE(search.followRedirects);

    // A blank in a value goes out as %20, not as "+".
    EXPECT_EQ(http->sent[1].url, "http://127.0.0.1:8600/member/me?token=a%20b&");
    // With null parameters the address gets no "?" at all.
    EXPECT_EQ(http->sent[2].url, "http://127.0.0.1:8600/rest/blog/valid_categs");
}

// Both requests are issued before either body is looked at. If they shared one buffer or file for
// the body, the first would show the second's content here.
TEST_F(AppTest, PostSendsItsOwnJsonBodyFromMemory) {
    const json first{{"account", "a@b.cn"}, {"password", "pw1"}, {"comfirm", "pw1"}};
    const json second{{"account", "c@d.cn"}, {"password", "pw2"}};
    app->api().callApi(app->env().memberApiUrl + "/password", "POST", first, {}, {}, {.timeout = 30});
    app->api().callApi(app->env().memberApiUrl + "/signup/account/finish", "PUT", second);
    ASSERT_EQ(http->sent.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        const auto& r = http->sent[i];
        EXPECT_EQ(r.url.find('?'), std::string::npos) << r.url;
        EXPECT_EQ(r.headers.at("content-type"), "application/json");
        // The bodies are compared as parsed JSON, so key order and spacing may change without
        // breaking the test.
        EXPECT_EQ(json::parse(r.body), i == 0 ? first : second);
    }
    EXPECT_EQ(http->sent[0].timeoutSeconds, 30);
    // Nothing is staged on disk.
    EXPECT_FALSE(engine::files::exists(engine::files::documentsPath("json")));
    // The shared header map does not keep the per-request content type.
    EXPECT_EQ(app->api().getHeaders().count("content-type"), 0u);
}

// The login path is the exception among POSTs: its parameters travel in the address as for a GET,
// so there is neither a body nor a content type to declare.
TEST_F(AppTest, PostToLoginUsesTheQuery) {
    app->api().callApi("/login", "POST", json{{"account", "u"}});
    ASSERT_EQ(http->sent.size(), 1u);
    EXPECT_EQ(http->sent[0].url, "http://127.0.0.1:8600/rest/login?account=u&");
    EXPECT_TRUE(http->sent[0].body.empty());
    EXPECT_EQ(http->sent[0].headers.count("content-type"), 0u);
}

TEST_F(AppTest, ResultIsDecodedOnlyWhenDeclaredJson) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> headers;
        std::string body;
        json expected;
    };
    // A decoded answer is expected as an object or list, an undecoded one as a JSON string holding
    // the raw body. Declared JSON that fails to parse also falls back to the raw text and still
    // counts as a success, since only the status decides that.
    const std::vector<Case> cases = {
        {"json", kJson, R"({"success":true,"response":{"total":3}})", json{{"success", true}, {"response", {{"total", 3}}}}},
        {"lower-case header name", {{"content-type", "application/json"}}, "[1,2]", json{1, 2}},
        {"plain text stays text", {{"Content-Type", "text/plain"}}, "{\"not\":\"decoded\"}", json("{\"not\":\"decoded\"}")},
        {"no content type", {}, "TOKEN123", json("TOKEN123")},
        {"declared json that does not decode", kJson, "<html>oops</html>", json("<html>oops</html>")},
    };
    for (const auto& c : cases) {
        // A fresh Outcome for each case keeps the expected counts at 1 and 0.
        Outcome o;
        app->api().callApi("/x", "GET", nullptr, onSuccess(o), onFailure(o));
        http->answer(200, c.body, c.headers);
        EXPECT_EQ(o.successes, 1) << c.what;
        EXPECT_EQ(o.failures, 0) << c.what;
        EXPECT_EQ(o.result, c.expected) << c.what;
    }
}

TEST_F(AppTest, StatusOtherThan200ReachesOnlyTheErrorHandler) {
    Outcome o;
    app->api().callApi(app->env().memberApiUrl + "/me", "GET", json{{"token", "t"}}, onSuccess(o), onFailure(o));
    http->answer(403, R"({"message":"令牌无效"})", kJson);
    EXPECT_EQ(o.successes, 0);
    EXPECT_EQ(o.failures, 1);
    EXPECT_EQ(o.status, 403);
    // Error answers are decoded by the same content-type rule as successes, so the handler gets an
    // object. The extra parentheses keep the macro from splitting the braces at the comma.
    EXPECT_EQ(o.result, (json{{"message", "令牌无效"}}));

    // 201 is not success either; without an error handler it passes silently.
    Outcome p;
    app->api().callApi("/x", "GET", nullptr, onSuccess(p));
    http->answer(201, "created");
    EXPECT_EQ(p.successes, 0);
    EXPECT_FALSE(engine::alertShowing());
}

TEST_F(AppTest, CookiesFromHeaderThenBodyAreSentOnTheNextRequest) {
    app->api().callApi(app->env().memberApiUrl + "/captcha/verify/5555", "GET", nullptr);
    EXPECT_EQ(http->sent[0].headers.count("Cookie"), 0u);  // empty jar: no Cookie header
    // Only the name and value reach the jar; Path and HttpOnly must not turn up in the next Cookie
    // header.
    http->answer(200, "ok", {{"Set-Cookie", "JSESSIONID=1A2B3C; Path=/member; HttpOnly"}});

    app->api().callApi("/y", "GET", nullptr);
    EXPECT_EQ(http->sent[1].headers.at("Cookie"), "JSESSIONID=1A2B3C;");
    // The body's values win over the header's, on an error answer too.
    auto headers = kJson;
    // The header map holds one value per name, so two Set-Cookie headers are written as one value
    // separated by a newline.
    headers["Set-Cookie"] = "JSESSIONID=FROMHEADER; Path=/\nSPRING_SECURITY_REMEMBER_ME_COOKIE=HDR; Path=/";
    http->answer(500, R"({"JSESSIONID":"FROMBODY","SPRING_SECURITY_REMEMBER_ME_COOKIE":"REMEMBER"})", headers);

    app->api().callApi("/z", "GET", nullptr);
    EXPECT_EQ(http->sent[2].headers.at("Cookie"), "JSESSIONID=FROMBODY;SPRING_SECURITY_REMEMBER_ME_COOKIE=REMEMBER;");
    // This answer expires the remember-me cookie, which must then vanish from the header instead
    // of going out with an empty value. The session cookie, not mentioned in it, stays.
    http->answer(200, "", {{"Set-Cookie", "SPRING_SECURITY_REMEMBER_ME_COOKIE=\"\"; Max-Age=0; Path=/"}});

    app->api().callApi("/w", "GET", nullptr);
    EXPECT_EQ(http->sent[3].headers.at("Cookie"), "JSESSIONID=FROMBODY;");
    // With these arguments the name comes back in lower case while the value keeps its case.
    EXPECT_EQ(app->api().getCookies(true, false), "jsessionid=FROMBODY;");
}

TEST_F(AppTest, TheJarIsTheServicesOwn) {
    // Set by the service: the remember-me and session cookies.
    app->api().callApi("/a", "GET", nullptr);
    http->answer(200, "", {{"Set-Cookie", "JSESSIONID=S1; Path=/\nSPRING_SECURITY_REMEMBER_ME_COOKIE=R1; Path=/"}});
    const std::string jar = "JSESSIONID=S1;SPRING_SECURITY_REMEMBER_ME_COOKIE=R1;";
    struct Case {
        std::string address;
        bool carries;
    };
    const Case cases[] = {
        {"HTTP://127.0.0.1:8600/member/me", true},  // the same origin spelt otherwise
        {"http://127.0.0.2:8600/rest/x", false},   // another host
        {"http://127.0.0.1:8601/rest/x", false},   // another port
        {"https://127.0.0.1:8600/rest/x", false},  // another scheme
        {"http://legal.example.cn/x", false},
        {"http://legal.example.cn@127.0.0.1:8600/x", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        app->api().callApi(c.address, "GET", nullptr);
        // An answer of another origin sets nothing in the jar either.
        http->answer(200, R"({"JSESSIONID":"BODY"})",
                     {{"Content-Type", "application/json"}, {"Set-Cookie", "JSESSIONID=ELSEWHERE; Path=/"}});
        const auto& sent = http->sent.back();
        if (c.carries) {
            EXPECT_EQ(sent.headers.at("Cookie"), jar);
            // The answer came from the jar's own origin, so its body has just replaced the session
            // value with BODY. Putting S1 back lets the next case compare with the same jar.
            app->api().headersCookie["JSESSIONID"] = "S1";
        } else {
            EXPECT_EQ(sent.headers.count("Cookie"), 0u);
            EXPECT_EQ(app->api().getCookies(), jar);
        }
    }
    // A last request to the service shows that the answers from other origins left the jar as it
    // was.
    app->api().callApi("/b", "GET", nullptr);
    EXPECT_EQ(http->sent.back().headers.at("Cookie"), jar);
}

TEST_F(AppTest, TransportFailuresReportOncePerWindow) {
    Outcome o;
    auto request = [&] { app->api().callApi("/x", "GET", nullptr, onSuccess(o), onFailure(o)); };
    request();
    http->fail("Host unreachable");
    EXPECT_EQ(o.failures, 1);
    // An empty status is how a handler tells a transport failure from an HTTP error.
    EXPECT_FALSE(o.status.has_value());
    EXPECT_TRUE(o.result.is_object());
    // Without these keys messageText finds no text in the record and uses the caller's default.
    EXPECT_FALSE(o.result.contains("message"));
    EXPECT_FALSE(o.result.contains("error"));
    EXPECT_TRUE(app->api().isNetworkError());

    // The failures come at 0, 2 and 6 seconds: the second falls inside the window opened by the
    // first, the third after it has closed.
    step(2000);
    request();
    http->fail();
    EXPECT_EQ(o.failures, 1);  // inside the window: dropped with its handler

    step(4000);  // 6 s after the first
    EXPECT_FALSE(app->api().isNetworkError());
    request();
    http->fail();
    EXPECT_EQ(o.failures, 2);
    EXPECT_EQ(o.successes, 0);
}

TEST_F(AppTest, TransportFailureWithoutHandlerShowsTheDefaultMessage) {
    if (app->alerts().olderIOS()) GTEST_SKIP() << "the popup stands for alerts on this device";
    app->api().callApi("/x", "GET", nullptr);
    http->fail();
    // Unlike the unhandled 201 above, a transport failure without a handler is shown to the user.
    ASSERT_TRUE(engine::alertShowing());
    EXPECT_EQ(engine::currentAlert().title, "错误");
    EXPECT_EQ(engine::currentAlert().message, "连线发生异常");
    engine::pressAlertButton(0);
    // Runs the clock past the window that this failure opened.
    step(6000);
}

TEST_F(AppTest, IndicatorStaysUpOneSecondAfterTheAnswer) {
    app->api().callApi("/x", "GET", nullptr);
    EXPECT_TRUE(engine::activityIndicatorShown());
    http->answer(200, "{}", kJson);
    EXPECT_TRUE(engine::activityIndicatorShown());
    // 1100 ms is just over the second for which the indicator is held.
    step(1100);
    EXPECT_FALSE(engine::activityIndicatorShown());

    app->api().callApi("/quiet", "GET", nullptr, {}, {}, {.hideActivityIndicator = true});
    EXPECT_FALSE(engine::activityIndicatorShown());
    http->answer(200, "{}", kJson);
    EXPECT_FALSE(engine::activityIndicatorShown());
}

TEST_F(AppTest, TheIndicatorHeldAfterTheAnswerLetsTapsThrough) {
    app->api().callApi("/x", "GET", nullptr);
    EXPECT_TRUE(engine::activityIndicatorBlocks()) << "blocks while the request is in flight";
    http->answer(200, "{}", kJson);
    EXPECT_TRUE(engine::activityIndicatorShown());
    EXPECT_FALSE(engine::activityIndicatorBlocks()) << "its second in sight takes no taps";
    step(1100);

    // Two calls out: the first answer leaves the second's block in place.
    // A call that shows no indicator never makes it block.
    app->api().callApi("/a", "GET", nullptr);
    app->api().callApi("/b", "GET", nullptr);
    app->api().callApi("/quiet", "GET", nullptr, {}, {}, {.hideActivityIndicator = true});
    // Blocking follows the number of calls out that show the indicator: two before this answer,
    // one after it, none after the next, though the quiet call is still waiting.
    http->answer(200, "{}", kJson);
    EXPECT_TRUE(engine::activityIndicatorBlocks()) << "/b is still out";
    http->answer(200, "{}", kJson);
    EXPECT_FALSE(engine::activityIndicatorBlocks()) << "only the quiet call is out";
    EXPECT_TRUE(engine::activityIndicatorShown());
    http->answer(200, "{}", kJson);
    EXPECT_FALSE(engine::activityIndicatorBlocks());
    step(1100);
}

TEST_F(AppTest, DebugOutputMasksSecrets) {
    app->env().debugable = true;
    // The jar is filled beforehand so that the first request already carries a session cookie that
    // could be printed.
    app->api().headersCookie = {{"JSESSIONID", "SESSIONSECRET"}};
    testing::internal::CaptureStderr();
    // The secrets pass through each place that might be logged: the request's cookie and query, a
    // plain text answer, a Set-Cookie header and a JSON request body. A new log line for any of
    // these has to mask them as well.
    app->api().callApi(app->env().memberApiUrl + "/token", "GET", json{{"account", "u"}, {"password", "PWSECRET"}});
    http->answer(200, "TOKENSECRET", {{"Set-Cookie", "JSESSIONID=NEWSESSION; Path=/member"}});
    app->api().callApi(app->env().memberApiUrl + "/password", "POST", json{{"comfirm", "PW2SECRET"}, {"token", "TOKENSECRET"}});
    http->answer(400, R"({"error":"bad"})", kJson);
    const std::string out = testing::internal::GetCapturedStderr();
    for (const char* secret : {"SESSIONSECRET", "PWSECRET", "TOKENSECRET", "NEWSESSION", "PW2SECRET"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret << " in\n" << out;
    }
    // Ordinary values and the status must still be printed; otherwise the loop above would pass on
    // empty output.
    EXPECT_NE(out.find("account=u&"), std::string::npos) << out;
    EXPECT_NE(out.find("HTTP Status Code: 400"), std::string::npos) << out;

    app->env().debugable = false;
    testing::internal::CaptureStderr();
    app->api().callApi("/x", "GET", nullptr);
    http->answer(200, "{}", kJson);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AppOrigin, RefusesPlainHttpBeyondLoopback) {
    // The check runs in the constructor, so an App with a refused origin never exists.
    EXPECT_THROW(App(App::Options{.origin = "http://legal.example.cn"}), std::invalid_argument);
    App secure(App::Options{.origin = "https://legal.example.cn/"});
    // The origin was given with a trailing slash, which must not be doubled when /member or /rest
    // is joined on.
    EXPECT_EQ(secure.env().memberApiUrl, "https://legal.example.cn/member");
    EXPECT_EQ(secure.env().serverUrl, "https://legal.example.cn/");
    EXPECT_EQ(secure.env().serverApiUrl, "https://legal.example.cn/rest");
    App local(App::Options{.origin = "http://localhost:9000"});
    EXPECT_EQ(local.env().serverApiUrl, "http://localhost:9000/rest");
}
