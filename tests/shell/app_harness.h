// A headless runtime with a stepped clock and a memory keychain, one per
// test process, and an HTTP transport whose answers the test scripts.
#pragma once
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <memory>

#include "App.h"
#include "../support/held_transport.h"

inline engine::Runtime& testRuntime() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    static engine::Runtime* runtime = [] {
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        static std::string docs = [] {
            char dir[] = "/tmp/shell_tests_docs_XXXXXX";
            return std::string(mkdtemp(dir));
        }();
        o.documentsDir = docs;
        return new engine::Runtime(argc, argv, o);  // lives until the process ends
    }();
    return *runtime;
}

class ScriptedTransport : public HeldTransport {
public:
    // Answers the oldest request still open.
    void answer(int status, std::string body, std::map<std::string, std::string> headers = {}) {
        engine::HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        r.headers = std::move(headers);
        deliver(r);
    }
    void fail(const std::string& message = "Connection refused") {
        engine::HttpResponse r;
        r.isError = true;
        r.errorMessage = message;
        deliver(r);
    }
    void deliver(const engine::HttpResponse& r) {
        ASSERT_FALSE(pending.empty());
        Pending p = std::move(pending.front());
        pending.pop_front();
        p.done(r);
    }
};

// An App on the test runtime, talking to a scripted transport.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        testRuntime();
        auto t = std::make_unique<ScriptedTransport>();
        http = t.get();
        engine::setHttpTransport(std::move(t));
        app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    }
    void step(double ms) { testRuntime().step(ms); }

    ScriptedTransport* http = nullptr;
    std::unique_ptr<App> app;
};
