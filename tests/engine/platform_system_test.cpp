/*
 * Checks how links, push registrations, system events and the exit request pass between the app
 * and the platform layer. In headless mode openURL and the push call leave records that the tests
 * read back, and fireSystemEvent and fireNotification play the platform's part. That state is
 * shared by the whole process, so the fixture sets it up anew before each test.
 */
#include "core/internal.h"
#include "engine_fixture.h"

#include <engine/native.h>

#include <QTimer>

#include <gtest/gtest.h>

namespace {

class System : public ::testing::Test {
protected:
    // The application object comes first, because the exit test needs it for its timers and event
    // loop.
    void SetUp() override {
        testApp();
        engine::detail::initSystem(/*headless=*/true);
    }
};

TEST_F(System, OpenURLHandsOverCallsWebAndAppSchemesOnly) {
    struct Case {
        const char* url;
        bool handed;
    };
    // A scheme counts in either case of letters, must not be empty and must start with a letter,
    // so "1tel:123" is refused although "tel:" passes.
    const Case cases[] = {
        {"tel:02088886666", true},
        {"http://127.0.0.1/lawyer/1", true},
        {"HTTPS://127.0.0.1/", true},
        {"mailto:a@b.cn", true},
        {"weixin://dl/chat", true},
        {"file:///etc/passwd", false},
        {"FILE:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"", false},
        {"no-scheme-here", false},
        {":nothing", false},
        {"1tel:123", false},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(engine::openURL(c.url), c.handed) << c.url;
        if (c.handed) expected.emplace_back(c.url);
    }
    // The record holds the accepted links as they were written and in call order, with the refused
    // ones left out.
    EXPECT_EQ(engine::openedURLs(), expected);
}

TEST_F(System, InitSystemStartsAfresh) {
    engine::registerForPushNotifications({"badge", "sound", "alert", "newsstand"});
    EXPECT_EQ(engine::pushRegistrations(), (std::vector<std::string>{"badge", "sound", "alert", "newsstand"}));
    engine::openURL("tel:1");
    int events = 0;
    engine::onSystemEvent([&](const std::string&) { ++events; });

    // Starting again drops the handler too, so the event fired below leaves the counter at 0.
    engine::detail::initSystem(true);
    EXPECT_TRUE(engine::pushRegistrations().empty());
    EXPECT_TRUE(engine::openedURLs().empty());
    engine::detail::fireSystemEvent("applicationStart");
    EXPECT_EQ(events, 0);
}

TEST_F(System, EventsReachTheRegisteredHandler) {
    engine::detail::fireSystemEvent("applicationStart");  // no handler yet: nothing happens

    std::vector<std::string> seen;
    engine::onSystemEvent([&](const std::string& type) { seen.push_back(type); });
    engine::detail::fireSystemEvent("applicationSuspend");
    engine::detail::fireSystemEvent("applicationResume");
    EXPECT_EQ(seen, (std::vector<std::string>{"applicationSuspend", "applicationResume"}));

    // A handler that replaces itself while running stays safe.
    engine::onSystemEvent([&](const std::string& type) {
        // This replaces the very function that is running, yet the next line still uses its
        // capture, so the caller must keep the running handler alive until it returns.
        engine::onSystemEvent(nullptr);
        seen.push_back("last:" + type);
    });
    engine::detail::fireSystemEvent("applicationExit");
    // The handler is gone by now, so this adds nothing: two events before and one "last:" entry
    // make the 3 below.
    engine::detail::fireSystemEvent("applicationExit");
    EXPECT_EQ(seen.back(), "last:applicationExit");
    EXPECT_EQ(seen.size(), 3u);

    std::vector<engine::Notification> got;
    engine::onNotification([&](const engine::Notification& n) { got.push_back(n); });
    engine::detail::fireNotification({"remoteRegistration", "device-token", ""});
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, "remoteRegistration");
    EXPECT_EQ(got[0].token, "device-token");
}

TEST_F(System, RequestExitEndsTheEventLoopAfterTheCaller) {
    EXPECT_FALSE(engine::exitRequested());
    bool callerFinished = false;
    // A zero timer fires only once exec() is running, so the exit is requested from inside the
    // loop.
    QTimer::singleShot(0, [&] {
        engine::requestExit();
        EXPECT_TRUE(engine::exitRequested());
        callerFinished = true;  // still running: the loop has not ended under us
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // If the request never ends the loop, this does after five seconds, and 99 instead of 0 fails
    // the test.
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(callerFinished);
}

}  // namespace
