// One headless runtime with a stepped clock for the whole test process;
// every test starts from a reset one.
#pragma once
#include <engine/engine.h>
#include <gtest/gtest.h>

inline engine::Runtime& coreRuntime() {
    static int argc = 1;
    static char name[] = "engine_core_tests";
    static char* argv[] = {name, nullptr};
    static engine::Runtime* rt = [] {
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        o.device = "iphone4s-ios8";  // 320 x 480 units, two pixels a unit
        return new engine::Runtime(argc, argv, o);
    }();
    return *rt;
}

class Core : public ::testing::Test {
protected:
    void SetUp() override {
        rt().reset();
        engine::setStatusBarHidden(true);
    }
    engine::Runtime& rt() { return coreRuntime(); }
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
