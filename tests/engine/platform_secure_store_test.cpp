#include "core/internal.h"
#include "engine_fixture.h"

#include <engine/platform.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

// What every store must do with the member token.
void expectRoundTrip(engine::SecureStore& store) {
    EXPECT_EQ(store.get("token"), std::nullopt);
    EXPECT_TRUE(store.set("token", "tok-1"));
    EXPECT_EQ(store.get("token"), "tok-1");
    EXPECT_TRUE(store.set("token", "令牌-2"));
    EXPECT_EQ(store.get("token"), "令牌-2");
    EXPECT_EQ(store.get("other"), std::nullopt);
    // An empty token is held, not absent.
    EXPECT_TRUE(store.set("token", ""));
    EXPECT_EQ(store.get("token"), ""s);
    EXPECT_TRUE(store.remove("token"));
    EXPECT_EQ(store.get("token"), std::nullopt);
    EXPECT_TRUE(store.remove("token"));  // removing an absent entry is fine
}

// Sets environment variables for one test and puts the old values back.
class EnvGuard {
public:
    void set(const char* name, const QByteArray& value) {
        save(name);
        qputenv(name, value);
    }
    void unset(const char* name) {
        save(name);
        qunsetenv(name);
    }
    ~EnvGuard() {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name.c_str(), *value);
            else
                qunsetenv(name.c_str());
        }
    }

private:
    void save(const char* name) {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    }
    std::vector<std::pair<std::string, std::optional<QByteArray>>> saved_;
};

QStringList filesUnder(const QString& dir) {
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) found << it.next();
    return found;
}

TEST(SecureStoreMemory, RoundTrip) {
    auto store = engine::makeMemoryStore();
    expectRoundTrip(*store);
}

TEST(SecureStoreMemory, InitMemoryOnlyInstallsAFreshStore) {
    engine::detail::initSecureStore(true);
    engine::secureStore().set("token", "a");
    engine::detail::initSecureStore(true);
    EXPECT_EQ(engine::secureStore().get("token"), std::nullopt);
    engine::setSecureStore(engine::makeMemoryStore());
    EXPECT_EQ(engine::secureStore().get("token"), std::nullopt);
}

// No Secret Service reachable: the store keeps working, from memory, and
// writes nothing to disk on the way.
TEST(SecureStoreKeychain, FallsBackToMemoryWithoutSecretServiceAndWritesNoFile) {
    testApp();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    EnvGuard env;
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path().toUtf8() + "/no-bus");
    env.set("HOME", home.path().toUtf8());
    env.set("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    env.set("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    env.set("XDG_RUNTIME_DIR", (home.path() + "/run").toUtf8());
    env.unset("XDG_CURRENT_DESKTOP");

    auto store = engine::makeKeychainStore();
    QElapsedTimer t;
    t.start();
    expectRoundTrip(*store);
    EXPECT_TRUE(store->set("token", "secret-token-value"));
    EXPECT_EQ(store->get("token"), "secret-token-value");
    EXPECT_FALSE(store->keepsAcrossRuns());  // the app tells the member so
    EXPECT_LT(t.elapsed(), 8000);  // at most one keychain time-out, then memory

    EXPECT_EQ(filesUnder(home.path()), QStringList{});
    // The values lived in that store's memory only: a second store finds none.
    auto second = engine::makeKeychainStore();
    EXPECT_EQ(second->get("token"), std::nullopt);
}

// The read that start-up makes answers through its callback: at once and
// from memory without a session bus (none is started for it), from the
// event loop when the bus named cannot be reached. The caller goes on
// meanwhile.
TEST(SecureStoreKeychain, ReadAnswersThroughItsCallbackWithOrWithoutABus) {
    testApp();
    struct Case {
        const char* what;
        std::optional<QByteArray> bus;
        bool answersAtOnce;
    };
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const Case cases[] = {
        {"no session bus", std::nullopt, true},
        {"a bus that is not there", "unix:path=" + home.path().toUtf8() + "/no-bus", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnvGuard env;
        if (c.bus)
            env.set("DBUS_SESSION_BUS_ADDRESS", *c.bus);
        else
            env.unset("DBUS_SESSION_BUS_ADDRESS");
        env.set("HOME", home.path().toUtf8());
        env.unset("XDG_CURRENT_DESKTOP");
        auto store = engine::makeKeychainStore();
        int answers = 0;
        std::optional<std::string> value = "unset";
        store->read("token", [&](std::optional<std::string> v) {
            ++answers;
            value = std::move(v);
        });
        EXPECT_EQ(answers, c.answersAtOnce ? 1 : 0);
        QElapsedTimer t;
        t.start();
        while (answers == 0 && t.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(answers, 1);
        EXPECT_EQ(value, std::nullopt);
        EXPECT_FALSE(store->keepsAcrossRuns());
        // From memory now, through either way in.
        EXPECT_TRUE(store->set("token", "tok"));
        store->read("token", [&](std::optional<std::string> v) { value = std::move(v); });
        EXPECT_EQ(value, "tok");
    }
    EXPECT_EQ(filesUnder(home.path()), QStringList{});
}

// Runs only under a headless Secret Service (see CMakeLists.txt): what one
// keychain store writes, another reads back, so it left the process.
TEST(SecureStoreRealKeychain, ValuesOutliveTheStore) {
    if (!std::getenv("LEGAL_REAL_KEYCHAIN")) GTEST_SKIP() << "needs a Secret Service (LEGAL_REAL_KEYCHAIN=1)";
    testApp();
    const std::string key = "token-test-" + std::to_string(QCoreApplication::applicationPid());
    {
        auto store = engine::makeKeychainStore();
        ASSERT_TRUE(store->set(key, "令牌-abc"));
    }
    {
        auto store = engine::makeKeychainStore();
        EXPECT_EQ(store->get(key), "令牌-abc");
        // The read that does not wait gives the same answer, later.
        std::optional<std::string> read;
        bool answered = false;
        store->read(key, [&](std::optional<std::string> v) {
            answered = true;
            read = std::move(v);
        });
        QElapsedTimer t;
        t.start();
        while (!answered && t.elapsed() < 8000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(read, "令牌-abc");
        EXPECT_TRUE(store->remove(key));
    }
    auto store = engine::makeKeychainStore();
    EXPECT_EQ(store->get(key), std::nullopt);
}

}  // namespace
