// Bad input, injected faults, the request log and the data folder's reuse.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "service_fixture.h"

namespace {

class Robustness : public SharedServiceTest {};

}  // namespace

// Every bad parameter of the data service is a clear lastError in a status-200
// envelope: no crash, no stack trace, no HTML.
TEST_F(Robustness, BadDataParametersAnswerLastError) {
    const char* cases[] = {
        "/rest/lawyer/search?page=abc",
        "/rest/lawyer/search?page=0",
        "/rest/lawyer/search?page=99999999999999999999",
        "/rest/lawyer/search?count=100000",
        "/rest/lawyer/search?sidx=name;DROP%20TABLE%20lawyer",
        "/rest/court/search?location=abc",
        "/rest/court/search?courtLevel=9",
        "/rest/lawyer/search?t=%FF%FE",
        "/rest/lawyer/info/999999",
        "/rest/lawyer/info/%FF",
        "/rest/lawyer/info/0",
        "/rest/lawyer/rel/-1",
        "/rest/lawyer/data/1/secrets",
        "/rest/court/data/1/court",
        "/rest/lawyer/data/1/cause?key=99",
        "/rest/lawyer/id?name=",
        "/rest/search?baseType=spaceship&id=1",
        "/rest/search?baseType=lawyer",
        "/rest/search?baseType=lawyer&id=1&relType=friend&relId=1",
        "/rest/search?baseType=lawyer&id=1&relType=lawfirm&relId=abc",
        "/rest/search?baseType=lawyer&id=1&relType=lawfirm",
        "/rest/search?baseType=lawyer&id=1&filter=everything",
        "/rest/search?year=1999,abc",
        "/rest/search/report/deadbeef0000",
        "/rest/search/report/..%2F..%2Fdata.sqlite",
        "/rest/blog/post/abc",
        "/rest/blog/post/999999",
        "/rest/blog/posts?categoryId=-3",
        "/rest/blog/search?querySentence=",
    };
    auto c = svc().client();
    for (const char* path : cases) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 200) << path;
        const json j = json::parse(res->body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << path << ": " << res->body;
        EXPECT_EQ(j["success"], false) << path;
        EXPECT_TRUE(j["lastError"].is_string() && !j["lastError"].get<std::string>().empty()) << path;
    }
    auto unknown = c.Get("/rest/no/such/call");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(json::parse(unknown->body)["success"], false);
    // The service is still up and right after all that.
    EXPECT_EQ(getEnvelope(svc(), "/rest/lawyer/search")["success"], true);
}

TEST_F(Robustness, BadMemberInputAnswersAStatusWithMessage) {
    auto c = svc().client();
    struct Case {
        std::string method, path, body;
        int status;
    } cases[] = {
        {"POST", "/member/signup/account/verify", "{not json", 400},
        {"POST", "/member/signup/account/verify", "[1,2]", 400},
        {"POST", "/member/password", R"({"memberid":{"x":1}})", 400},
        {"GET", "/member/signup/check?account=", "", 400},
        {"GET", "/member/signup/check?account=not-an-account", "", 400},
        {"GET", "/member/signup/check?account=%FF", "", 400},
        {"GET", "/member/token?account=a%40b.cn", "", 400},
        {"POST", "/member/signup/account/finish", R"({"token":"nope","password":"abcdefgh","comfirm":"abcdefgh"})", 403},
        {"GET", "/member/nothing-here", "", 404},
    };
    for (const auto& k : cases) {
        auto res = k.method == "GET" ? c.Get(k.path) : c.Post(k.path, k.body, "application/json");
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, k.status) << k.path << " " << k.body;
        const json j = json::parse(res->body, nullptr, false);
        EXPECT_TRUE(j.is_object() && j["message"].is_string()) << k.path << ": " << res->body;
    }
}

TEST_F(Robustness, FilesOutsideTheDataFoldersAreRefused) {
    auto c = svc().client();
    for (const char* path : {"/blog/wp-content/uploads/../data.sqlite", "/blog/wp-content/uploads/%2E%2E/data.sqlite",
                             "/blog/wp-content/uploads/..%2F..%2Fdata.sqlite", "/reports/files/..%2Fdata.sqlite",
                             "/blog/wp-content/uploads/2015/none.jpg"}) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_NE(res->status, 200) << path;
        EXPECT_EQ(res->body.find("SQLite format"), std::string::npos) << path;
    }
}

TEST(Faults, InjectedFaultsReachTheClient) {
    const std::string logDir = freshDir("faultlog");
    ServiceProcess s({"--request-log", logDir + "/requests.jsonl", "--faults",
                      "/rest/lawyer/search:status=500;/rest/court/search:garbage;/rest/judge/search:fail;"
                      "/rest/corporate/search:drop;/rest/lawfirm/search:delay=400;/member/me:status=403@0"});
    auto c = s.client();
    auto status = c.Get("/rest/lawyer/search");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 500);

    auto garbage = c.Get("/rest/court/search");
    ASSERT_TRUE(garbage);
    EXPECT_EQ(garbage->status, 200);
    EXPECT_NE(garbage->get_header_value("Content-Type").find("json"), std::string::npos);
    EXPECT_TRUE(json::parse(garbage->body, nullptr, false).is_discarded());

    auto failed = c.Get("/rest/judge/search");
    ASSERT_TRUE(failed);
    const json env = json::parse(failed->body);
    EXPECT_EQ(env["success"], false);
    EXPECT_TRUE(env["lastError"].is_string());

    auto dropped = c.Get("/rest/corporate/search");
    EXPECT_FALSE(dropped && dropped->status == 200 && !dropped->body.empty());

    const auto t0 = std::chrono::steady_clock::now();
    auto slow = c.Get("/rest/lawfirm/search");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 200);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(390));

    // Probability 0 never fires; unmatched paths are untouched.
    EXPECT_EQ(c.Get("/member/me?token=x")->status, 403);  // the real refusal, not the fault
    EXPECT_EQ(getEnvelope(s, "/rest/search")["success"], true);

    // The dropped request is logged once, with status 0.
    s.stop();
    int drops = 0;
    for (const json& line : readJsonLines(logDir + "/requests.jsonl"))
        if (line["path"] == "/rest/corporate/search") {
            ++drops;
            EXPECT_EQ(line["status"], 0);
        }
    EXPECT_EQ(drops, 1);
    std::filesystem::remove_all(logDir);
}

TEST(Faults, BadSpecStopsTheStartWithAMessage) {
    const std::string dir = freshDir("badfaults");
    const std::string cmd = std::string(LEGAL_DEMO_SERVICE_BINARY) + " --port 0 --scale small --data " + dir +
                            " --faults '/rest/*:explode' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512] = {0};
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int rc = pclose(p);
    EXPECT_NE(WEXITSTATUS(rc), 0);
    EXPECT_NE(out.find("explode"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(RequestLogFile, OneMaskedLinePerRequest) {
    const std::string dir = freshDir("log");
    const std::string logPath = dir + "/requests.jsonl";
    {
        ServiceProcess s({"--request-log", logPath}, dir + "/data");
        auto c = s.client();
        c.Get("/rest/lawyer/search?t=%E5%BE%8B&cause=1&cause=2&page=1");
        c.Get("/member/token?account=demo%40example.com&password=demo12345",
              httplib::Headers{{"Cookie", "JSESSIONID=SECRETSESSION;"}});
        c.Post("/member/signup/account/finish", R"({"token":"TOPSECRET","password":"pw-123456","comfirm":"pw-123456"})",
               "application/json");
        s.stop();
    }
    std::ifstream in(logPath);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* secret : {"demo12345", "SECRETSESSION", "TOPSECRET", "pw-123456"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    const auto lines = readJsonLines(logPath);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["method"], "GET");
    EXPECT_EQ(lines[0]["path"], "/rest/lawyer/search");
    EXPECT_EQ(lines[0]["query"]["t"], "律");
    EXPECT_EQ(lines[0]["query"]["cause"], json::array({"1", "2"}));
    EXPECT_EQ(lines[0]["body"], nullptr);
    EXPECT_EQ(lines[0]["status"], 200);
    EXPECT_EQ(lines[1]["query"]["password"], "***");
    EXPECT_EQ(lines[1]["cookies"], json::array({"JSESSIONID"}));
    EXPECT_EQ(lines[2]["body"]["token"], "***");
    EXPECT_EQ(lines[2]["body"]["comfirm"], "***");
    EXPECT_EQ(lines[2]["status"], 403);
    std::filesystem::remove_all(dir);
}

TEST(DataFolder, ReusedOnRestartAndGuardedAgainstAnotherSeed) {
    const std::string dir = freshDir("reuse");
    json before;
    {
        ServiceProcess s({}, dir);
        before = getResponse(s, "/rest/lawyer/rel/3");
        auto c = s.client();
        // A member registered before the restart still signs in after it.
        EXPECT_EQ(c.Get("/member/token?account=demo%40example.com&password=demo12345")->status, 200);
    }
    {
        ServiceProcess s({"--seed", "1"}, dir);
        EXPECT_EQ(getResponse(s, "/rest/lawyer/rel/3"), before);
    }
    const std::string cmd = std::string(LEGAL_DEMO_SERVICE_BINARY) + " --port 0 --scale small --seed 99 --data " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_NE(WEXITSTATUS(pclose(p)), 0);
    EXPECT_NE(out.find("seed"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}
