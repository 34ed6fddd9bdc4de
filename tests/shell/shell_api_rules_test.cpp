// Pure rules of the API client: query strings, cookies, the latch, masking.
#include "shell/api.h"

#include <gtest/gtest.h>

#include "shell/service.h"

using nlohmann::json;
using namespace shell;

namespace {

// Items of a query string ("?a=1&b=2&") in order, without the "?".
std::vector<std::string> items(const std::string& q) {
    // The first character is dropped unchecked, so an empty query must not be passed in: substr(1)
    // would throw.
    std::vector<std::string> out;
    std::string cur;
    for (char c : q.substr(1)) {
        if (c == '&') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    // Text left over after the loop means the last item had no closing &. That item is also
    // missing from the result.
    EXPECT_TRUE(cur.empty()) << "query must end with &: " << q;
    return out;
}

}  // namespace

// Expected encodings were produced with Python 3:
//   urllib.parse.quote(v, safe='')
// which leaves only A-Z a-z 0-9 and "-_.~" unencoded, upper-case hex.
TEST(QueryBuilding, ValuesArePercentEncodedLikePythonQuote) {
    // Encoding works byte by byte, so one Chinese character becomes three escapes. A blank turns
    // into %20, not +, and a percent sign into %25, so a value that is already encoded would be
    // encoded a second time.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"律师", "%E5%BE%8B%E5%B8%88"},
        {"a b", "a%20b"},
        {"a&b=c?d#e+f%g", "a%26b%3Dc%3Fd%23e%2Bf%25g"},
        {"~-_.", "~-_."},
        {"北京 市/朝阳区", "%E5%8C%97%E4%BA%AC%20%E5%B8%82%2F%E6%9C%9D%E9%98%B3%E5%8C%BA"},
        {"100%", "100%25"},
        {"x\"y", "x%22y"},
    };
    for (const auto& [value, encoded] : cases) {
        EXPECT_EQ(buildQuery(json{{"t", value}}), "?t=" + encoded + "&") << value;
    }
}

TEST(QueryBuilding, ItemsForPlainValuesListsAndKinds) {
    auto q = buildQuery(json{{"t", "律师"}, {"page", 1}});
    // Items are looked up by content, so this test does not fix the order of the keys.
    auto it = items(q);
    ASSERT_EQ(it.size(), 2u);
    EXPECT_NE(std::find(it.begin(), it.end(), "t=%E5%BE%8B%E5%B8%88"), it.end());
    EXPECT_NE(std::find(it.begin(), it.end(), "page=1"), it.end());

    // One item per list element, in list order.
    EXPECT_EQ(buildQuery(json{{"cause", {"a", "b"}}}), "?cause=a&cause=b&");
    // Numbers in plain decimal form, flags as words, keys unencoded.
    EXPECT_EQ(buildQuery(json{{"n", 2.0}}), "?n=2&");
    EXPECT_EQ(buildQuery(json{{"n", 2.5}}), "?n=2.5&");
    EXPECT_EQ(buildQuery(json{{"n", -3}}), "?n=-3&");
    EXPECT_EQ(buildQuery(json{{"f", true}, {"g", false}}), "?f=true&g=false&");
    // The brackets stay as they are in a key; in a value they would be escaped.
    EXPECT_EQ(buildQuery(json{{"a[]", "x"}}), "?a[]=x&");
    // An empty table leaves a bare "?", no table adds nothing.
    EXPECT_EQ(buildQuery(json::object()), "?");
    EXPECT_EQ(buildQuery(json()), "");
}

TEST(RequestAddress, WholeAddressesAndDataPaths) {
    EXPECT_EQ(requestAddress("/lawyer/search", "https://s.cn/rest"), "https://s.cn/rest/lawyer/search");
    // An address that is already whole is used unchanged, and the base, with its /rest part, is
    // left out.
    EXPECT_EQ(requestAddress("https://s.cn/member/me", "https://s.cn/rest"), "https://s.cn/member/me");
    EXPECT_EQ(requestAddress("httpish", "https://s.cn/rest"), "httpish");  // first four characters decide
    EXPECT_TRUE(sendsJsonBody("POST", "https://s.cn/member/password"));
    EXPECT_TRUE(sendsJsonBody("PUT", "/x"));
    // The path /login is the exception: neither POST nor PUT sends JSON there, while both do for
    // the other paths tried here.
    EXPECT_FALSE(sendsJsonBody("POST", "/login"));
    EXPECT_FALSE(sendsJsonBody("PUT", "/login"));
    EXPECT_FALSE(sendsJsonBody("GET", "/x"));
    EXPECT_FALSE(sendsJsonBody("DELETE", "/x"));
}

TEST(RequestAddress, OriginsOfAddresses) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://127.0.0.1:8600/rest/x?a=1&", "http://127.0.0.1:8600"},
        {"HTTP://LocalHost/member", "http://localhost:80"},
        {"https://legal.example.cn/a", "https://legal.example.cn:443"},
        {"https://legal.example.cn:0443", "https://legal.example.cn:443"},
        {"https://user:pw@legal.example.cn:8443/a", "https://legal.example.cn:8443"},
        {"http://evil.example@127.0.0.1:8600/", "http://127.0.0.1:8600"},
        {"http://[::1]:8600/x", "http://[::1]:8600"},
        {"http://127.0.0.1:86x0/", ""},
        {"http://127.0.0.1:8600\\@evil.example/", ""},
        {"http://127.0.0.1:8600 @evil.example/", ""},
        {"http:///path", ""},
        {"/lawyer/search", ""},
        {"", ""},
    };
    for (const auto& [address, origin] : cases) EXPECT_EQ(originOf(address), origin) << address;
    EXPECT_NE(originOf("http://127.0.0.1:8600/"), originOf("https://127.0.0.1:8600/"));
    EXPECT_NE(originOf("http://127.0.0.1:8600/"), originOf("http://127.0.0.2:8600/"));
}

TEST(SetCookie, ServerHeaderForms) {
    // The whole jar is compared with `after`, so a cookie that should have been ignored fails the
    // case just as a wrong value does.
    struct Case {
        const char* what;
        CookieJar before;
        std::string header;
        CookieJar after;
    };
    // The remember-me cookie has three outcomes: a pair of quotes stores the empty text, nothing
    // after the = leaves the old value, and other text replaces it. The session cookie differs in
    // that quotes around its value are kept as part of it. A value stops at a semicolon, comma,
    // blank or line end, but characters such as . + / - = belong to it.
    const std::vector<Case> cases = {
        {"session with path and flags", {}, "JSESSIONID=1A2B3C; Path=/member; HttpOnly", {{"JSESSIONID", "1A2B3C"}}},
        {"two cookies joined by a line end",
         {},
         "JSESSIONID=AB12; Path=/member; HttpOnly\nSPRING_SECURITY_REMEMBER_ME_COOKIE=cmVtZW1iZXI; Max-Age=1209600; "
         "Path=/",
         {{"JSESSIONID", "AB12"}, {"SPRING_SECURITY_REMEMBER_ME_COOKIE", "cmVtZW1iZXI"}}},
        {"remember-me \"\" clears",
         {{"SPRING_SECURITY_REMEMBER_ME_COOKIE", "old"}},
         "SPRING_SECURITY_REMEMBER_ME_COOKIE=\"\"; Max-Age=0; Expires=Thu, 01-Jan-1970 00:00:10 GMT; Path=/",
         {{"SPRING_SECURITY_REMEMBER_ME_COOKIE", ""}}},
        {"remember-me = and nothing changes nothing",
         {{"SPRING_SECURITY_REMEMBER_ME_COOKIE", "old"}},
         "SPRING_SECURITY_REMEMBER_ME_COOKIE=; Path=/",
         {{"SPRING_SECURITY_REMEMBER_ME_COOKIE", "old"}}},
        {"quoted value keeps its quotes", {}, "JSESSIONID=\"q1w2\"; Path=/", {{"JSESSIONID", "\"q1w2\""}}},
        {"Expires with commas and other cookies ignored",
         {{"JSESSIONID", "old"}},
         "lang=zh; Expires=Wed, 21 Oct 2015 07:28:00 GMT; Path=/\nJSESSIONID=NEW9; Expires=Wed, 21 Oct 2015 07:28:00 "
         "GMT",
         {{"JSESSIONID", "NEW9"}}},
        {"a session id behind a load balancer stays whole", {}, "JSESSIONID=ABC.node1; Path=/", {{"JSESSIONID", "ABC.node1"}}},
        {"a remember-me value with + / - = stays whole",
         {},
         "SPRING_SECURITY_REMEMBER_ME_COOKIE=a+b/c-d==; Path=/",
         {{"SPRING_SECURITY_REMEMBER_ME_COOKIE", "a+b/c-d=="}}},
        {"a value ends at the first comma", {}, "JSESSIONID=S1,lang=zh", {{"JSESSIONID", "S1"}}},
        {"a value ends at the first blank", {}, "JSESSIONID=S2 HttpOnly", {{"JSESSIONID", "S2"}}},
        {"a value ends at a line end", {}, "JSESSIONID=S3\nlang=zh", {{"JSESSIONID", "S3"}}},
        {"clearing wins over a value in the same header",
         {},
         "SPRING_SECURITY_REMEMBER_ME_COOKIE=\"\"\nSPRING_SECURITY_REMEMBER_ME_COOKIE=tok",
         {{"SPRING_SECURITY_REMEMBER_ME_COOKIE", ""}}},
        {"a longer name is another cookie", {}, "XJSESSIONID=zz; Path=/", {}},
    };
    for (const auto& c : cases) {
        // applySetCookie changes the jar in place, so each case works on its own copy.
        CookieJar jar = c.before;
        applySetCookie(jar, c.header);
        EXPECT_EQ(jar, c.after) << c.what;
    }
}

TEST(SetCookie, BodyValuesWinOverHeader) {
    CookieJar jar;
    applySetCookie(jar, "JSESSIONID=FROMHEADER; Path=/");
    // Applied after the header, the body replaces the session id already in the jar and adds the
    // second cookie.
    applyBodyCookies(jar, json{{"JSESSIONID", "FROMBODY"}, {"SPRING_SECURITY_REMEMBER_ME_COOKIE", "R1"}});
    EXPECT_EQ(jar, (CookieJar{{"JSESSIONID", "FROMBODY"}, {"SPRING_SECURITY_REMEMBER_ME_COOKIE", "R1"}}));
    applyBodyCookies(jar, json::array({1, 2}));  // not an object: nothing
    // A text that looks like a cookie is not parsed; only an object's members are read.
    applyBodyCookies(jar, json("JSESSIONID=x"));
    EXPECT_EQ(jar.at("JSESSIONID"), "FROMBODY");
}

TEST(GetCookies, FlagsAndEmptyValues) {
    const CookieJar jar{{"JSESSIONID", "A B"}, {"SPRING_SECURITY_REMEMBER_ME_COOKIE", "r/1"}};
    EXPECT_EQ(cookieHeader(jar), "JSESSIONID=A B;SPRING_SECURITY_REMEMBER_ME_COOKIE=r/1;");
    // The first flag lowers the session cookie's name only; the other name keeps its capitals.
    EXPECT_EQ(cookieHeader(jar, true), "jsessionid=A B;SPRING_SECURITY_REMEMBER_ME_COOKIE=r/1;");
    // The second flag percent-encodes the values, so "A B" becomes A%20B and r/1 becomes r%2F1.
    // Without it they go out as stored.
    EXPECT_EQ(cookieHeader(jar, false, true), "JSESSIONID=A%20B;SPRING_SECURITY_REMEMBER_ME_COOKIE=r%2F1;");
    EXPECT_EQ(cookieHeader(jar, true, true), "jsessionid=A%20B;SPRING_SECURITY_REMEMBER_ME_COOKIE=r%2F1;");
    // A cleared cookie is not sent; no cookie gives the empty text.
    EXPECT_EQ(cookieHeader({{"JSESSIONID", "S1"}, {"SPRING_SECURITY_REMEMBER_ME_COOKIE", ""}}), "JSESSIONID=S1;");
    // A cleared cookie stays in the jar with an empty value, so leaving it out is the job of this
    // function.
    EXPECT_EQ(cookieHeader({{"SPRING_SECURITY_REMEMBER_ME_COOKIE", ""}}), "");
}

TEST(NetworkErrorLatch, OneReportPerFiveSecondWindow) {
    NetworkErrorLatch latch;
    // A fresh latch is off even at time 0, so the first failure gets through however early it
    // comes.
    EXPECT_FALSE(latch.on(0));
    EXPECT_TRUE(latch.admit(1000));    // first failure: reported
    EXPECT_FALSE(latch.admit(3000));   // 2 s later: dropped
    // on() only asks and opens no window. The report at 1000 covers times up to but not including
    // 1000 + 5000 = 6000.
    EXPECT_TRUE(latch.on(5999));
    EXPECT_FALSE(latch.on(6000));      // the window is 5000 ms from the report
    EXPECT_TRUE(latch.admit(7000));    // 6 s after the first: a second report
    // The report at 7000 runs until 12000, so 11999 is still dropped. Had this dropped failure
    // started a new window, the next line would be refused.
    EXPECT_FALSE(latch.admit(11999));  // dropped failures do not extend the window
    EXPECT_TRUE(latch.admit(12000));
}

TEST(PrintParams, DebugFormOfTables) {
    EXPECT_EQ(formatParams(json{{"a", "x"}}), "{ a: \"x\" }");
    // Keys come out in sorted order, and false is printed as nil while true stays a word.
    EXPECT_EQ(formatParams(json{{"n", 3}, {"ok", true}, {"no", false}}), "{ n: 3, no: nil, ok: true }");
    EXPECT_EQ(formatParams(json{{"inner", {{"k", "v"}, {"f", false}}}}), "{ inner: { f: nil, k: \"v\" } }");
    // List elements are numbered from 1, and numbers go without the quotes that texts get.
    EXPECT_EQ(formatParams(json{{"list", {"a", 2}}}), "{ list: { 1: \"a\", 2: 2 } }");
    // The two blanks are the ones after the opening and before the closing brace, with nothing
    // between them.
    EXPECT_EQ(formatParams(json::object()), "{  }");
    // Values that are not tables come back as they are.
    EXPECT_EQ(formatParams(json("plain")), "plain");
    EXPECT_EQ(formatParams(json(12)), "12");
}

TEST(Masking, SecretsNeverInDebugOutput) {
    // Masking goes by the parameter's name and replaces everything up to the next &. The escaped
    // %26 inside the password does not end it, so no tail of the value is left behind.
    EXPECT_EQ(maskAddress("https://s.cn/member/token?account=a%40b.cn&password=p%26ss&"),
              "https://s.cn/member/token?account=a%40b.cn&password=***&");
    // A value with no closing & is masked to the end of the address.
    EXPECT_EQ(maskAddress("https://s.cn/member/me?token=T0K3N"), "https://s.cn/member/me?token=***");
    // The fragment after the # is kept, as are parameters whose names are not on the list.
    EXPECT_EQ(maskAddress("https://s.cn/x?comfirm=abc&page=1&#frag"), "https://s.cn/x?comfirm=***&page=1&#frag");
    EXPECT_EQ(maskAddress("https://s.cn/x"), "https://s.cn/x");

    // The keys survive and only the values are replaced, so the output still shows which fields
    // were sent.
    EXPECT_EQ(maskParams(json{{"password", "pw"}, {"comfirm", "pw"}, {"token", "t"}, {"account", "a"}}),
              (json{{"password", "***"}, {"comfirm", "***"}, {"token", "***"}, {"account", "a"}}));
    // The codes of sign-up and recovery too: the captcha answer, the sign-up
    // code (`verify`) and the reset code.
    EXPECT_EQ(maskParams(json{{"captcha", "4821"}, {"verify", "604113"}, {"code", "271828"}, {"memberid", "7"}}),
              (json{{"captcha", "***"}, {"verify", "***"}, {"code", "***"}, {"memberid", "7"}}));
    EXPECT_EQ(maskAddress("https://s.cn/member/password?account=a&captcha=4821"),
              "https://s.cn/member/password?account=a&captcha=***");
    // Cookie names stay readable; only their values are masked.
    EXPECT_EQ(maskCookieHeader("JSESSIONID=S1;SPRING_SECURITY_REMEMBER_ME_COOKIE=R1;"),
              "JSESSIONID=***;SPRING_SECURITY_REMEMBER_ME_COOKIE=***;");
    EXPECT_EQ(maskSetCookie("JSESSIONID=S1; Path=/member\nSPRING_SECURITY_REMEMBER_ME_COOKIE=R1"),
              "JSESSIONID=***; Path=/member\nSPRING_SECURITY_REMEMBER_ME_COOKIE=***");
    // The jar reads a cookie wherever it stands in the line: so does the mask.
    EXPECT_EQ(maskSetCookie("Path=/; JSESSIONID=ABC123SECRET"), "Path=/; JSESSIONID=***");
    // The dash and the dot belong to the value, so the mask must run on to the semicolon instead
    // of stopping at the first of them.
    EXPECT_EQ(maskSetCookie("JSESSIONID=abc-def.ghi; HttpOnly"), "JSESSIONID=***; HttpOnly");
    // The text up to the semicolon counts as one item named a. Because a session id stands inside
    // it, everything after its first = is masked, and the second name disappears along with the
    // value.
    EXPECT_EQ(maskSetCookie("a=1,JSESSIONID=S2;Max-Age=60"), "a=***;Max-Age=60");

    // The null stands for a request without a body. This one carries a secret in the address and
    // another in a header, so both ways into the text are covered.
    const std::string request =
        requestDebugText("https://s.cn/member/token?account=u&password=SECRETPW&", "GET",
                         nullptr, {{"Cookie", "JSESSIONID=SESSIONVALUE;"}});
    EXPECT_EQ(request.find("SECRETPW"), std::string::npos) << request;
    EXPECT_EQ(request.find("SESSIONVALUE"), std::string::npos) << request;
    // Finding the banner shows that text was really produced; an empty result would pass the two
    // checks above.
    EXPECT_NE(request.find("------------------------request-----------------------------"), std::string::npos);

    const json body{{"password", "SECRETPW"}, {"name", "n"}};
    const std::string post = requestDebugText("https://s.cn/member/password", "POST", &body, {});
    EXPECT_EQ(post.find("SECRETPW"), std::string::npos) << post;
    // The harmless field must still appear, which shows that the body is printed and only its
    // secret is masked.
    EXPECT_NE(post.find("name: \"n\""), std::string::npos) << post;

    AnswerDebug answer;
    answer.status = 403;
    answer.responseType = "json";
    // The session id can arrive in the JSON body as well as in the header. Two different values
    // tell which of the masks failed.
    answer.body = R"({"JSESSIONID":"BODYSESSION","message":"refused"})";
    answer.headers = {{"Set-Cookie", "JSESSIONID=HDRSESSION; Path=/"}};
    const std::string response = responseDebugText(answer);
    EXPECT_EQ(response.find("BODYSESSION"), std::string::npos) << response;
    EXPECT_EQ(response.find("HDRSESSION"), std::string::npos) << response;
    EXPECT_NE(response.find("HTTP Status Code: 403"), std::string::npos) << response;

    // The sign-in answer is the member token itself.
    AnswerDebug token;
    token.status = 200;
    token.responseType = "text";
    token.body = "MEMBERTOKEN";
    // A plain text body has no key for the masking to go by, so the caller has to flag it, and the
    // request address decides whether to.
    token.bodyIsSecret = service::issuesToken("https://s.cn/member/token?account=u&password=p&");
    EXPECT_EQ(responseDebugText(token).find("MEMBERTOKEN"), std::string::npos);
    // Sending a token is not the same as being issued one: this answer is not treated as secret.
    EXPECT_FALSE(service::issuesToken("https://s.cn/member/me?token=x"));
}

TEST(ServicePaths, IdsArePercentEncoded) {
    EXPECT_EQ(service::data::info("lawyer", "12"), "/lawyer/info/12");
    // With the slash and the question mark escaped, the id stays a single path segment and cannot
    // start a query.
    EXPECT_EQ(service::data::info("court", "a/b?c"), "/court/info/a%2Fb%3Fc");
    EXPECT_EQ(service::data::rel("judge", "张三"), "/judge/rel/%E5%BC%A0%E4%B8%89");
    EXPECT_EQ(service::data::fullList("lawfirm", "7", "cause"), "/lawfirm/data/7/cause");
    // Dots are left as they are, but the escaped slash keeps "../x" from becoming a step up in the
    // path.
    EXPECT_EQ(service::data::report("../x"), "/search/report/..%2Fx");
    EXPECT_EQ(service::data::search("corporate"), "/corporate/search");
    // Here the id is a query value, so & and = are escaped to keep it from adding a parameter x.
    // The result has no leading slash, unlike the data paths above.
    EXPECT_EQ(service::web::postPage("5&x=1"), "post?view=app&id=5%26x%3D1");
}
