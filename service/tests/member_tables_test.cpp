// The member service's tables held in memory, in process: the failure counts
// with their growing waits, the least-recently-used bound of every table, and
// which session a full session table gives up.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "lru_map.h"
#include "member.h"
#include "service_fixture.h"
#include "throttle.h"

namespace {

// A member service on an empty member table in a scratch folder.
struct Members {
    explicit Members(const MemberSettings& settings)
        : dir(freshDir("members")), db(dir + "/data.sqlite"), outbox(dir + "/outbox.jsonl") {
        createSchema(db);
        service = std::make_unique<MemberService>(db, outbox, settings);
    }
    ~Members() {
        service.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // A captcha for the session (a new session when none is given); the
    // session id, with the captcha's answer from the outbox.
    std::pair<std::string, std::string> captcha(const std::string& session = "") {
        MemberRequest r;
        if (!session.empty()) r.sessionId = session;
        const MemberReply reply = service->captchaImage(r);
        EXPECT_EQ(reply.status, 200);
        std::string id = session;
        for (const std::string& c : reply.setCookies)
            if (c.rfind("JSESSIONID=", 0) == 0) id = c.substr(11, c.find(';') - 11);
        std::string answer;
        for (const json& line : readJsonLines(dir + "/outbox.jsonl"))
            if (line.value("session", "") == MemberService::sessionTag(id)) answer = line.value("value", "");
        return {id, answer};
    }
    MemberReply resetRequest(const std::string& session, const std::string& account, const std::string& answer,
                             const std::string& address = "127.0.0.1") {
        MemberRequest r;
        r.sessionId = session;
        r.fields = {{"account", account}, {"captcha", answer}};
        r.address = address;
        return service->resetRequest(r);
    }

    std::string dir;
    Db db;
    Outbox outbox;
    std::unique_ptr<MemberService> service;
};

}  // namespace

TEST(Throttle, FreeFailuresThenAWaitThatDoublesUpToItsCeiling) {
    Throttle t(ThrottleRules{3, 60, 200, 3600}, 10);
    int64_t now = 1000;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.wait("k", now), 0);
        t.begin("k");
        t.fail("k", now);
    }
    EXPECT_EQ(t.wait("k", now), 60);
    EXPECT_EQ(t.wait("k", now + 59), 1);
    now += 60;
    EXPECT_EQ(t.wait("k", now), 0);
    t.begin("k");
    EXPECT_GT(t.wait("k", now), 0);  // past the free failures, one try at a time
    t.fail("k", now);
    EXPECT_EQ(t.wait("k", now), 120);
    now += 120;
    t.fail("k", now);
    EXPECT_EQ(t.wait("k", now), 200);  // the ceiling, not 240
    EXPECT_EQ(t.wait("k", now + 3600), 0);  // an hour without failures: afresh
    t.begin("k");
    t.fail("k", now + 3600);
    EXPECT_EQ(t.wait("k", now + 3600), 0);
    t.clear("k");
    EXPECT_EQ(t.size(), 0u);
}

// Tries under way hold the free failures: of many at once, only the free
// ones begin; one that ends without failing gives its place back.
TEST(Throttle, TriesUnderWayCountUntilTheyEnd) {
    Throttle t(ThrottleRules{3, 60, 200, 3600}, 10);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(t.wait("k", 0), 0);
        t.begin("k");
    }
    EXPECT_GT(t.wait("k", 0), 0);
    t.pass("k");
    EXPECT_EQ(t.wait("k", 0), 0);
    t.pass("k");
    t.pass("k");
    EXPECT_EQ(t.size(), 0u);  // nothing failed: nothing kept
}

TEST(LruMap, AFullMapDropsTheLeastRecentlyUsed) {
    LruMap<int> m(3);
    m.get("a") = 1;
    m.get("b") = 2;
    m.get("c") = 3;
    ASSERT_NE(m.find("a"), nullptr);  // "a" used again: "b" is now the oldest
    m.get("d") = 4;
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.peek("b"), nullptr);
    for (const char* kept : {"a", "c", "d"}) EXPECT_NE(m.peek(kept), nullptr) << kept;
    m.dropStale([](int v) { return v < 4; });  // from the old end while stale: "c", then "a"
    EXPECT_EQ(m.size(), 1u);
}

// A full session table gives up the session idle longest, one at a time:
// sessions used since keep their pending captchas.
TEST(MemberTables, AFullSessionTableDropsOnlyTheLongestIdleSession) {
    MemberSettings settings;
    settings.maxSessions = 4;
    Members m(settings);
    std::vector<std::pair<std::string, std::string>> sessions;
    for (int i = 0; i < 4; ++i) sessions.push_back(m.captcha());
    sessions[0] = m.captcha(sessions[0].first);  // the oldest session is used again
    m.captcha();                                 // a fifth session
    EXPECT_EQ(m.service->tableSizes().sessions, 4u);
    EXPECT_EQ(m.resetRequest(sessions[1].first, "demo@example.com", sessions[1].second).status, 400);  // dropped
    for (int i : {0, 2, 3})
        EXPECT_EQ(m.resetRequest(sessions[i].first, "demo@example.com", sessions[i].second).status, 200) << i;
}

// Whatever arrives, no table holds more than its bound.
TEST(MemberTables, EveryTableStaysWithinItsBound) {
    MemberSettings settings;
    settings.maxSessions = 3;
    settings.maxEntries = 4;
    Members m(settings);
    for (int i = 0; i < 10; ++i) {
        const std::string account = "member" + std::to_string(i) + "@example.com";
        const std::string address = "10.0.0." + std::to_string(i);
        MemberRequest login;
        login.fields = {{"account", account}, {"password", "wrong-password"}};
        login.address = address;
        EXPECT_EQ(m.service->login(login).status, 401);
        const auto [session, answer] = m.captcha();
        EXPECT_EQ(m.resetRequest(session, account, answer == "0000" ? "0001" : "0000", address).status, 400);
        EXPECT_EQ(m.resetRequest(session, account, answer, address).status, 200);  // a reset ticket
        MemberRequest signup;
        signup.sessionId = session;
        signup.fields = {{"account", account}, {"captcha", m.captcha(session).second}};
        signup.address = address;
        EXPECT_EQ(m.service->signupAccount(signup).status, 200);  // a sign-up code
    }
    const MemberTableSizes sizes = m.service->tableSizes();
    EXPECT_EQ(sizes.sessions, 3u);
    EXPECT_EQ(sizes.signupCodes, 4u);
    EXPECT_EQ(sizes.resetTickets, 4u);
    EXPECT_EQ(sizes.loginFailures, 8u);    // by account from an address, and by address
    EXPECT_EQ(sizes.captchaFailures, 8u);  // by account, and by address
}
