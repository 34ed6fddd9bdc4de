// The one runtime of a test program: made by the first test that asks for it
// and ended after the program's last test, while main is still running.
// Left to the process's exit instead, a runtime that has loaded the web
// engine is torn down from under its threads (they still run while the exit
// handlers free the statics they use), and the program may crash or hang
// after its tests have passed. Ended here, ~Runtime takes the web views, the
// application and with it the web engine down in their defined order.
#pragma once
#include <engine/runtime.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

inline engine::Runtime& programRuntime(const std::function<std::unique_ptr<engine::Runtime>()>& make) {
    static std::unique_ptr<engine::Runtime> runtime;
    if (!runtime) {
        runtime = make();
        struct EndRuntime : ::testing::Environment {
            void TearDown() override { runtime.reset(); }
        };
        ::testing::AddGlobalTestEnvironment(new EndRuntime);  // gtest owns it
    }
    return *runtime;
}
