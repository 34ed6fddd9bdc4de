// Bad input, injected faults, stalled connections, the request log, stopping
// and the data folder's reuse.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "service_fixture.h"

namespace {

// The tests of this suite reach one service through svc(); the plain TEST cases further down run
// the service themselves, because they need their own options, folder or shutdown.
class Robustness : public SharedServiceTest {};

// Polls every 10 ms instead of blocking, so that a service that hangs fails the test and does not
// hang it too. A true result has also reaped the child and filled `status`; after false, `status`
// means nothing. An error from waitpid is not told apart and runs into the limit.
bool waitForExit(int pid, int& status, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// Whatever the path, its bytes or the method, the answer is a JSON body in
// the shape of the path's service: the envelope, or a message under /member.
TEST_F(Robustness, EveryPathAndMethodAnswersJson) {
    // `member` says which shape the answer must have. It follows the path, even where the method
    // is refused: PATCH on /member/token expects a `message`, PUT on /rest/lawyer/search the
    // envelope.
    struct Case {
        std::string requestLine;
        bool member;
    } cases[] = {
        {"GET /rest/%0d%0a HTTP/1.1", false},
        {"GET /rest/%0a HTTP/1.1", false},
        {"GET /rest/lawyer/info/%0d%0a HTTP/1.1", false},
        {"GET /rest/lawyer/search%0d%0aX-Injected:%201 HTTP/1.1", false},
        {"GET /%0d%0a HTTP/1.1", false},
        {"GET /no/such/page HTTP/1.1", false},
        {"GET /%FF%FE%00 HTTP/1.1", false},
        {"GET /rest/%00 HTTP/1.1", false},
        {"GET /member/%0d%0a HTTP/1.1", true},
        {"GET /member/token%0a HTTP/1.1", true},
        {"PUT /rest/lawyer/search HTTP/1.1", false},
        {"PATCH /member/token HTTP/1.1", true},
        {"OPTIONS /rest/search HTTP/1.1", false},
        {"BREW /rest/search HTTP/1.1", false},
        {"GET rest HTTP/1.1", false},
        {"GET /rest/search HTTP/9.9", false},
    };
    for (const auto& c : cases) {
        // Sent over a raw socket so that the request line arrives byte for byte, including methods
        // and versions an HTTP client would not send. The zero Content-Length tells the service
        // that no body follows a PUT or PATCH.
        const auto [status, body] =
            rawExchange(svc().port(), c.requestLine + "\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n");
        EXPECT_GE(status, 400) << c.requestLine;
        const json j = json::parse(body, nullptr, false);
        // Has to be an ASSERT: indexing a const json that is not an object by key throws, which
        // would hide the body printed here.
        ASSERT_TRUE(j.is_object()) << c.requestLine << ": [" << body << "]";
        if (c.member) {
            EXPECT_TRUE(j["message"].is_string()) << c.requestLine << ": " << body;
        } else {
            EXPECT_EQ(j["success"], false) << c.requestLine << ": " << body;
            EXPECT_TRUE(j["lastError"].is_string()) << c.requestLine << ": " << body;
        }
    }
}

// Every bad parameter of the data service is a clear lastError in a status-200
// envelope: no crash, no stack trace, no HTML.
TEST_F(Robustness, BadDataParametersAnswerLastError) {
    // The rows cover text where a number belongs, numbers out of range, unknown names, missing
    // halves of a pair, and bytes that are not UTF-8. The page of twenty nines is above 2^64
    // (about 1.8e19), so it fits no 64-bit integer.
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
        // The type is tested first because get<std::string>() throws on any other type; an empty
        // text does not count as an error message.
        EXPECT_TRUE(j["lastError"].is_string() && !j["lastError"].get<std::string>().empty()) << path;
    }
    // An unknown call differs from a known call with bad parameters: its status is 404 instead of
    // 200, though the body still says success false.
    auto unknown = c.Get("/rest/no/such/call");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    EXPECT_EQ(json::parse(unknown->body)["success"], false);
    // The service is still up and right after all that.
    EXPECT_EQ(getEnvelope(svc(), "/rest/lawyer/search")["success"], true);
}

// Unlike the data service, the member service tells the kind of refusal by the HTTP status, so
// each row carries the status it expects. In the /finish row both passwords are the same, which
// leaves the unknown token as the reason for 403.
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
        // `body` is sent for POST rows alone; GET rows leave it empty and carry their input in the
        // path.
        auto res = k.method == "GET" ? c.Get(k.path) : c.Post(k.path, k.body, "application/json");
        ASSERT_TRUE(res) << k.path;
        EXPECT_EQ(res->status, k.status) << k.path << " " << k.body;
        const json j = json::parse(res->body, nullptr, false);
        EXPECT_TRUE(j.is_object() && j["message"].is_string()) << k.path << ": " << res->body;
    }
}

// A malformed request under /member, whatever is wrong with it and wherever
// it is refused (by the HTTP library before any route, by the catch-all, by
// the member call), is answered in the member service's shape: a status and
// a JSON `message`, never the data service's envelope.
TEST_F(Robustness, MalformedMemberRequestsAnswerTheMemberShape) {
    const std::string big(70000, 'x');
    // Starts with the line break that ends the request line and stops after one header, so each
    // case can add headers of its own before the blank line.
    const std::string head = "\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    // Where a Content-Length is given it matches the bytes sent, so the service is not left
    // waiting: `{"account` is 9 bytes and the form body 16. These bodies are wrong in content, not
    // in length. The chunked case fails on "zz", which is not a hexadecimal chunk size.
    const std::string cases[] = {
        "BREW /member/token HTTP/1.1" + head + "\r\n",
        "GET /member/token HTTP/9.9" + head + "\r\n",
        "GET /member/me?token=a?b HTTP/1.1" + head + "\r\n",
        "GET /member HTTP/1.1" + head + "\r\n",
        "POST /member?token=x HTTP/1.1" + head + "Content-Length: 0\r\n\r\n",
        "PUT /member/token HTTP/1.1" + head + "Content-Length: 0\r\n\r\n",
        "GET http://127.0.0.1/member/me HTTP/1.1" + head + "\r\n",
        "GET /member/me HTTP/1.1" + head + "Range: bytes=z-y\r\n\r\n",
        "POST /member/token HTTP/1.1" + head + "Content-Length: 9\r\n\r\n{\"account",
        "POST /member/token HTTP/1.1" + head +
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 16\r\n\r\naccount=%FF&p=%F",
        "POST /member/token HTTP/1.1" + head + "Content-Length: " + std::to_string(big.size()) + "\r\n\r\n" + big,
        "POST /member/token HTTP/1.1" + head + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n",
        "DELETE /member/captcha.png?token=%00 HTTP/1.1" + head + "\r\n",
    };
    for (const std::string& request : cases) {
        // Failure messages name the request line alone; printing the whole request would put 70000
        // bytes in the output for the big one.
        const std::string line = request.substr(0, request.find('\r'));
        const auto [status, body] = rawExchange(svc().port(), request);
        EXPECT_GE(status, 400) << line;
        const json j = json::parse(body, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line << ": [" << body << "]";
        EXPECT_TRUE(j["message"].is_string()) << line << ": " << body;
        // `success` belongs to the data service's envelope, so its absence shows that the answer
        // did not come in that shape with a `message` added.
        EXPECT_FALSE(j.contains("success")) << line << ": " << body;
    }
}

// The same climb out of the folder is tried with plain dots, encoded dots and encoded slashes,
// since a check made before decoding would see different text in each. The last path stays inside
// and names a file that does not exist.
TEST_F(Robustness, FilesOutsideTheDataFoldersAreRefused) {
    auto c = svc().client();
    for (const char* path : {"/blog/wp-content/uploads/../data.sqlite", "/blog/wp-content/uploads/%2E%2E/data.sqlite",
                             "/blog/wp-content/uploads/..%2F..%2Fdata.sqlite", "/reports/files/..%2Fdata.sqlite",
                             "/blog/wp-content/uploads/2015/none.jpg"}) {
        auto res = c.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_NE(res->status, 200) << path;
        // An SQLite database file begins with "SQLite format 3", so this finds leaked content
        // whatever the status says.
        EXPECT_EQ(res->body.find("SQLite format"), std::string::npos) << path;
    }
}

TEST(Faults, InjectedFaultsReachTheClient) {
    const std::string logDir = freshDir("faultlog");
    // The spec is a list of path:action entries parted by semicolons. Each action gets a path of
    // its own, so one service can show them all, and "@0" gives the last entry a probability of 0.
    ServiceProcess s({"--request-log", logDir + "/requests.jsonl", "--faults",
                      "/rest/lawyer/search:status=500;/rest/court/search:garbage;/rest/judge/search:fail;"
                      "/rest/corporate/search:drop;/rest/lawfirm/search:delay=400;/member/me:status=403@0"});
    auto c = s.client();
    auto status = c.Get("/rest/lawyer/search");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, 500);

    auto garbage = c.Get("/rest/court/search");
    ASSERT_TRUE(garbage);
    // The garbage keeps status 200 and a JSON content type, so a client can notice it only by
    // parsing the body. The non-throwing parse reports that as a discarded value.
    EXPECT_EQ(garbage->status, 200);
    EXPECT_NE(garbage->get_header_value("Content-Type").find("json"), std::string::npos);
    EXPECT_TRUE(json::parse(garbage->body, nullptr, false).is_discarded());

    auto failed = c.Get("/rest/judge/search");
    ASSERT_TRUE(failed);
    const json env = json::parse(failed->body);
    EXPECT_EQ(env["success"], false);
    EXPECT_TRUE(env["lastError"].is_string());

    auto dropped = c.Get("/rest/corporate/search");
    // A dropped connection may surface as no result at all or as an empty answer, depending on
    // when the client notices; the one outcome ruled out is a 200 with a body.
    EXPECT_FALSE(dropped && dropped->status == 200 && !dropped->body.empty());

    const auto t0 = std::chrono::steady_clock::now();
    auto slow = c.Get("/rest/lawfirm/search");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->status, 200);
    // The limit is 10 ms under the injected 400 ms, to leave room for rounding in timers.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(390));

    // Probability 0 never fires; unmatched paths are untouched.
    EXPECT_EQ(c.Get("/member/me?token=x")->status, 403);  // the real refusal, not the fault
    EXPECT_EQ(getEnvelope(s, "/rest/search")["success"], true);

    // The dropped request is logged once, with status 0.
    s.stop();
    // Counts the matching lines instead of stopping at the first, so that a second line for the
    // same request fails the test.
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
    // The quotes keep the shell from expanding the '*', and 2>&1 is needed because popen hands
    // over standard output alone while the message may go to standard error.
    const std::string cmd = std::string(LEGAL_DEMO_SERVICE_BINARY) + " --port 0 --scale small --data " + dir +
                            " --faults '/rest/*:explode' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512] = {0};
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    const int rc = pclose(p);
    // pclose returns a wait status, not the exit code itself, hence WEXITSTATUS. The read loop
    // before it ends when the process closes its output, so a service that started in spite of the
    // bad spec would keep the test waiting here.
    EXPECT_NE(WEXITSTATUS(rc), 0);
    EXPECT_NE(out.find("explode"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(RequestLogFile, OneMaskedLinePerRequest) {
    const std::string dir = freshDir("log");
    const std::string logPath = dir + "/requests.jsonl";
    {
        // The data folder lies inside `dir` beside the log, so the one remove_all at the end
        // clears both. The log is read after the service has stopped.
        ServiceProcess s({"--request-log", logPath}, dir + "/data");
        auto c = s.client();
        c.Get("/rest/lawyer/search?t=%E5%BE%8B&cause=1&cause=2&page=1");
        c.Get("/member/token?account=demo%40example.com&password=demo12345",
              httplib::Headers{{"Cookie", "JSESSIONID=SECRETSESSION;"}});
        c.Post("/member/signup/account/finish", R"({"token":"TOPSECRET","password":"pw-123456","comfirm":"pw-123456"})",
               "application/json");
        s.stop();
    }
    // The raw text is searched, not the parsed fields, so a secret is found wherever in a line it
    // was written.
    std::ifstream in(logPath);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* secret : {"demo12345", "SECRETSESSION", "TOPSECRET", "pw-123456"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret;
    const auto lines = readJsonLines(logPath);
    // The lines are used by index below, in the order the requests were sent one after another; a
    // wrong count has to end the test first.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["method"], "GET");
    EXPECT_EQ(lines[0]["path"], "/rest/lawyer/search");
    // The query is logged decoded: %E5%BE%8B is the UTF-8 form of this character. A name given
    // once is logged as a string, while `cause`, given twice, becomes an array of both values in
    // order.
    EXPECT_EQ(lines[0]["query"]["t"], "律");
    EXPECT_EQ(lines[0]["query"]["cause"], json::array({"1", "2"}));
    EXPECT_EQ(lines[0]["body"], nullptr);
    EXPECT_EQ(lines[0]["status"], 200);
    EXPECT_EQ(lines[1]["query"]["password"], "***");
    // Cookies are logged by name without their values, unlike query and body fields, which keep
    // the name and show "***" for the value.
    EXPECT_EQ(lines[1]["cookies"], json::array({"JSESSIONID"}));
    EXPECT_EQ(lines[2]["body"]["token"], "***");
    EXPECT_EQ(lines[2]["body"]["comfirm"], "***");
    EXPECT_EQ(lines[2]["status"], 403);
    std::filesystem::remove_all(dir);
}

// Clients that promise a body and never send it neither hold every worker nor
// make the next client wait.
TEST(StalledClients, DoNotDelayANormalRequest) {
    ServiceProcess s;
    ASSERT_GT(s.port(), 0);
    std::vector<int> stalled;
    for (int i = 0; i < 80; ++i) {
        // 1000 bytes are promised and one is sent, so the headers are complete and the service
        // goes on to wait for the rest of the body.
        const int fd = openConnection(s.port(), "POST /member/token HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                                "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n{");
        ASSERT_GE(fd, 0) << i;
        stalled.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // every one has reached a worker
    auto c = s.client();
    // The clock starts after all 80 connections are open and covers the normal request alone, so
    // the time spent connecting and sleeping does not count towards the 500 ms.
    const auto t0 = std::chrono::steady_clock::now();
    auto res = c.Get("/rest/lawyer/search?t=&page=1");
    const auto took = std::chrono::steady_clock::now() - t0;
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_LT(took, std::chrono::milliseconds(500));
    // A stalled request is given up after the read time-out, with a 400 that
    // asks the client to close.
    const auto [status, body] = readAnswer(stalled.front(), std::chrono::seconds(3));
    EXPECT_EQ(status, 400);
    EXPECT_TRUE(json::parse(body, nullptr, false).contains("message")) << body;
    // Closed only now: had the sockets been closed before the timed request, their workers would
    // have been released and the test would prove nothing.
    for (int fd : stalled) close(fd);
}

// A body nested far deeper than any real request is answered and logged as a
// description; the service stays up.
TEST(RequestLogFile, DeeplyNestedBodyIsLoggedAsADescription) {
    const std::string dir = freshDir("deeplog");
    const std::string logPath = dir + "/requests.jsonl";
    ServiceProcess s({"--request-log", logPath}, dir + "/data");
    // 30000 opening and 30000 closing brackets make valid JSON of 60000 bytes, the size that the
    // logged description gives below. The depth is what sets it apart, not a syntax error.
    std::string body = std::string(30000, '[') + std::string(30000, ']');
    auto c = s.client();
    for (const char* path : {"/member/token", "/member/password"}) {
        auto res = c.Post(path, body, "application/json");
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 400) << path;
    }
    EXPECT_EQ(getEnvelope(s, "/rest/lawyer/search")["success"], true);
    s.stop();
    const auto lines = readJsonLines(logPath);
    // Two refused posts and the search that shows the service still answers make three lines.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["body"], "(JSON nested deeper than 64 levels, 60000 bytes)");
    std::filesystem::remove_all(dir);
}

// --ephemeral: the data folder is gone after the service ends on SIGTERM (as
// a parent-death signal sends it) or SIGINT, promptly even with a stalled
// request and an idle keep-alive connection open.
TEST(EphemeralDataFolder, RemovedWhenTheServiceStops) {
    // Each signal gets a new folder and a new service, because the first run ends with both gone.
    for (int sig : {SIGTERM, SIGINT}) {
        const std::string parent = freshDir("ephemeral");
        // The data folder is named but not made here: the service has to create it itself, since
        // it removes only what it made.
        const std::string dataDir = parent + "/data";
        ServiceChild child = spawnService({"--scale", "small", "--data", dataDir, "--ephemeral"});
        ASSERT_GT(child.port, 0) << child.firstLine;
        // Seen to exist before the signal, so that its absence afterwards proves a removal and not
        // that it was never written.
        EXPECT_TRUE(std::filesystem::exists(dataDir + "/data.sqlite"));
        httplib::Client keepAlive("127.0.0.1", child.port);
        keepAlive.set_keep_alive(true);
        // The client connects on its first request, so this call is what opens the connection. It
        // then stays open and idle until `keepAlive` goes out of scope, after the service has
        // ended.
        ASSERT_TRUE(keepAlive.Get("/rest/blog/valid_categs"));
        const int stalled = openConnection(child.port, "POST /member/token HTTP/1.1\r\nContent-Length: 99\r\n\r\n");

        const auto t0 = std::chrono::steady_clock::now();
        kill(child.pid, sig);
        int status = 0;
        // Waits up to 3 s although 1 s is the limit checked next, so a slow exit is reported as
        // slow and a hanging one as not ended.
        ASSERT_TRUE(waitForExit(child.pid, status, std::chrono::seconds(3))) << sig;
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(1000)) << sig;
        // WIFEXITED is false for a process killed by the signal itself, so this holds only if the
        // service caught the signal and returned 0 by its own path.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << sig << " status " << status;
        EXPECT_FALSE(std::filesystem::exists(dataDir)) << sig;
        if (stalled >= 0) close(stalled);
        std::filesystem::remove_all(parent);
    }
}

// A request held by a long injected delay does not hold up the exit: the
// service ends within its grace time, with the same clean-up.
TEST(EphemeralDataFolder, RemovedPromptlyWithALongRequestInFlight) {
    const std::string parent = freshDir("ephemeral-busy");
    const std::string dataDir = parent + "/data";
    // The delay of 20000 ms is far longer than the 5 s the test waits, so an exit in time cannot
    // come from the request having finished.
    ServiceChild child = spawnService({"--scale", "small", "--data", dataDir, "--ephemeral", "--faults", "/rest/search:delay=20000"});
    ASSERT_GT(child.port, 0) << child.firstLine;
    const int busy = openConnection(child.port, "GET /rest/search HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    // Gives the request time to reach its delay; a signal sent at once might find nothing in
    // flight.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto t0 = std::chrono::steady_clock::now();
    kill(child.pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(waitForExit(child.pid, status, std::chrono::seconds(5)));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(3000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(dataDir));
    if (busy >= 0) close(busy);
    std::filesystem::remove_all(parent);
}

// --ephemeral never removes a folder it did not make: one holding files is
// refused at the start and left as it was.
TEST(EphemeralDataFolder, RefusesAFolderHoldingFiles) {
    const std::string dir = freshDir("ephemeral-full");
    { std::ofstream(dir + "/notes.txt") << "mine"; }
    const std::string cmd = std::string(LEGAL_DEMO_SERVICE_BINARY) + " --port 0 --scale small --ephemeral --data " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    // pclose waits for the process to end, so the check of the folder below sees what the refused
    // start left behind.
    EXPECT_NE(WEXITSTATUS(pclose(p)), 0);
    // The message has to name the option, so that the refusal is known to come from this rule and
    // not from some other failure to start.
    EXPECT_NE(out.find("--ephemeral"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir + "/notes.txt"));
    std::filesystem::remove_all(dir);
}

// Three starts on one folder: the first fills it, the second with seed 1 is accepted and serves
// the same data, the third with seed 99 is refused.
TEST(DataFolder, ReusedOnRestartAndGuardedAgainstAnotherSeed) {
    const std::string dir = freshDir("reuse");
    json before;
    {
        // The braces end this service's lifetime before the next one starts on the same folder;
        // `before` is declared outside them to carry the answer over.
        ServiceProcess s({}, dir);
        before = getResponse(s, "/rest/lawyer/rel/3");
        auto c = s.client();
        // A member registered before the restart still signs in after it.
        EXPECT_EQ(c.Get("/member/token?account=demo%40example.com&password=demo12345")->status, 200);
    }
    {
        ServiceProcess s({"--seed", "1"}, dir);
        // Compares the whole response, so any difference in the data after the restart shows, not
        // just a missing record.
        EXPECT_EQ(getResponse(s, "/rest/lawyer/rel/3"), before);
    }
    const std::string cmd = std::string(LEGAL_DEMO_SERVICE_BINARY) + " --port 0 --scale small --seed 99 --data " + dir + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    std::string out;
    while (fgets(buf, sizeof buf, p)) out += buf;
    EXPECT_NE(WEXITSTATUS(pclose(p)), 0);
    // The exit code alone could come from any failed start; the word "seed" in the output ties it
    // to the mismatch.
    EXPECT_NE(out.find("seed"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}
