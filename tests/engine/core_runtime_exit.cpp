// A program that keeps its runtime in a static and lets it end at exit, after
// the engine's own statics have gone (a benchmark's world does this). The
// runtime's end must still find its services: the program exits with 0.
#include <engine/platform.h>
#include <engine/runtime.h>

#include <memory>

namespace {

std::unique_ptr<engine::Runtime>& kept() {
    static std::unique_ptr<engine::Runtime> runtime;
    return runtime;
}

}  // namespace

int main(int argc, char** argv) {
    // The slot first: statics made after it (the engine's service holders,
    // made by the runtime and the calls below) are destroyed before it.
    auto& slot = kept();
    engine::RuntimeOptions options;
    options.headless = true;
    options.steppedClock = true;
    options.memoryKeychain = true;
    slot = std::make_unique<engine::Runtime>(argc, argv, options);
    (void)engine::http();
    (void)engine::secureStore();
    return 0;  // the runtime ends during the static destruction
}
