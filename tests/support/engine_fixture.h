// The engine tests' one fixture. Display tests share one headless runtime
// with a stepped clock for the whole test program (`EngineTest` starts every
// test from a reset one); platform tests that need no display run on a plain
// Qt application object (`testApp`). Both wait for real events with `spinUntil`.
#pragma once
#include <engine/engine.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

#include "program_runtime.h"

inline engine::Runtime& engineRuntime() {
    static int argc = 1;
    static char name[] = "engine_tests";
    static char* argv[] = {name, nullptr};
    return programRuntime([] {
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        o.device = "iphone4s-ios8";  // 320 x 480 units, two pixels a unit
        return std::make_unique<engine::Runtime>(argc, argv, o);
    });
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt().reset();
        engine::setStatusBarHidden(true);
    }
    engine::Runtime& rt() { return engineRuntime(); }
    void tap(double x, double y) {
        rt().touch(0, x, y);
        rt().touch(2, x, y);
    }
    void drag(double x, double y1, double y2, int steps = 10) {
        rt().touch(0, x, y1);
        for (int i = 1; i <= steps; ++i) {
            rt().step(16);
            rt().touch(1, x, y1 + (y2 - y1) * i / steps);
        }
        rt().touch(2, x, y2);
    }
};

// The one Qt application object of a platform test process, named apart
// from the product so that its folders and settings stay the tests' own.
inline QCoreApplication& testApp() {
    static int argc = 1;
    static char name[] = "engine_platform_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = [] {
        QCoreApplication::setOrganizationName("engine-tests");
        QCoreApplication::setApplicationName("engine-platform");
        return new QCoreApplication(argc, argv);  // lives until the process ends
    }();
    return *app;
}

// Handles events until `done` holds or `ms` have passed; answers `done()`.
// Runs on the application object there is, or makes the plain one.
inline bool spinUntil(const std::function<bool()>& done, int ms = 5000) {
    if (!QCoreApplication::instance()) testApp();
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

inline void spinFor(int ms) {
    spinUntil([] { return false; }, ms);
}
