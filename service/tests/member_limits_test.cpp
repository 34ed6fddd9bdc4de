// Wrong passwords and captcha answers against a started service: how many
// are ever checked, whom the waits fall on, and that new captchas bring no
// new tries. Each test has a service of its own, so that its counts start
// at nothing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "member_session.h"

namespace {

// A sign-in from the loopback address `from`; the answer's status and body.
// Password hashes in parallel may take a while on a busy machine.
std::pair<int, std::string> signInFrom(const ServiceProcess& s, const std::string& from, const std::string& account,
                                       const std::string& password) {
    const int fd = openConnection(s.port(),
                                  "GET /member/token?account=" + account + "&password=" + password +
                                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
                                  from);
    if (fd < 0) return {0, ""};
    auto answer = readAnswer(fd, std::chrono::seconds(30));
    close(fd);
    return answer;
}

std::string messageOf(const std::string& body) {
    const json j = json::parse(body, nullptr, false);
    return j.is_object() ? j.value("message", "") : "";
}

std::string wrongAnswer(const std::string& answer) { return answer == "0000" ? "0001" : "0000"; }

}  // namespace

// However many wrong passwords arrive at once, no more than the free tries
// reach the password check; the rest wait.
TEST(MemberLimits, ParallelWrongPasswordsReachTheCheckNoMoreThanTheFreeTries) {
    ServiceProcess s;
    std::atomic<int> checked{0}, waiting{0}, other{0};
    std::vector<std::thread> connections;
    for (int t = 0; t < 64; ++t)
        connections.emplace_back([&] {
            auto c = s.client();
            c.set_keep_alive(true);
            for (int i = 0; i < 4; ++i) {
                auto res = c.Get("/member/token?account=demo%40example.com&password=wrong-guess");
                const int status = res ? res->status : 0;
                ++(status == 401 ? checked : status == 429 ? waiting : other);
            }
        });
    for (std::thread& t : connections) t.join();
    EXPECT_EQ(checked.load(), 5);
    EXPECT_EQ(waiting.load(), 251);
    EXPECT_EQ(other.load(), 0);
}

// A stranger guessing a member's password slows down the stranger's address,
// not the member: the right password from an address without failures
// still signs in. An address that tries many accounts slows down as well.
TEST(MemberLimits, AGuessingAddressWaitsAndTheMemberStillSignsIn) {
    ServiceProcess s;
    const std::string demo = "demo%40example.com";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(signInFrom(s, "127.0.0.2", demo, "guess" + std::to_string(i)).first, 401);
    const auto waits = signInFrom(s, "127.0.0.2", demo, "guess5");
    EXPECT_EQ(waits.first, 429);
    EXPECT_NE(messageOf(waits.second).find("分钟后再试"), std::string::npos) << waits.second;
    EXPECT_EQ(signInFrom(s, "127.0.0.2", demo, "demo12345").first, 429);  // not even checked
    EXPECT_EQ(signInFrom(s, "127.0.0.1", demo, "demo12345").first, 200);

    // One wrong password each for 20 accounts, then the address waits.
    std::vector<std::thread> guesses;
    std::atomic<int> checked{0};
    for (int i = 0; i < 20; ++i)
        guesses.emplace_back([&, i] {
            if (signInFrom(s, "127.0.0.3", "someone" + std::to_string(i) + "%40example.com", "guess").first == 401)
                ++checked;
        });
    for (std::thread& t : guesses) t.join();
    EXPECT_EQ(checked.load(), 20);
    EXPECT_EQ(signInFrom(s, "127.0.0.3", "another%40example.com", "guess").first, 429);
    EXPECT_EQ(signInFrom(s, "127.0.0.3", demo, "demo12345").first, 429);
    EXPECT_EQ(signInFrom(s, "127.0.0.4", demo, "demo12345").first, 200);
}

// A new captcha voids the old one but not the count of wrong answers: the
// session, and the account across sessions, run out of tries.
TEST(MemberLimits, CaptchaGuessesCountAcrossNewCaptchas) {
    ServiceProcess svc;
    auto ask = [](MemberSession& m, const std::string& account, const std::string& answer) {
        return m.get("/member/password", {{"account", account}, {"captcha", answer}});
    };
    MemberSession s{svc};
    for (int round = 0; round < 2; ++round) {
        const std::string answer = s.captcha();
        int last = 0;
        for (int i = 0; i < 5; ++i) last = ask(s, "first@example.com", wrongAnswer(answer))->status;
        EXPECT_EQ(last, 429);  // this picture is void
    }
    auto third = ask(s, "first@example.com", s.captcha());
    EXPECT_EQ(third->status, 429);  // a third picture, even answered right, waits
    EXPECT_NE(message(third).find("分钟后再试"), std::string::npos) << third->body;

    // Twenty wrong answers naming one account, from four sessions.
    for (int k = 0; k < 4; ++k) {
        MemberSession guesser{svc};
        const std::string answer = guesser.captcha();
        for (int i = 0; i < 5; ++i) ask(guesser, "second@example.com", wrongAnswer(answer));
    }
    MemberSession fresh{svc};
    EXPECT_EQ(ask(fresh, "second@example.com", fresh.captcha())->status, 429);
    EXPECT_EQ(ask(fresh, "third@example.com", fresh.captcha())->status, 200);
}
