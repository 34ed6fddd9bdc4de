// legal-client: the phone client in the simulator window, or driven by a flow
// script with --flow.
#include <engine/automation/flow.h>
#include <engine/platform.h>
#include <engine/runtime.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "App.h"
#include "config.h"
#include "monkeyWays.h"
#include "scenes/scenes.h"
#include "shell/helpers.h"

namespace {

struct Arguments {
    std::string flow, origin, requestLog, documents, device = "iphone6";
    std::string monkeySeed, monkeyEvents = "1000", faults;  // no --faults: the monkey's default faults, none for a flow
    bool debug = false;
    bool signedIn = false;  // the monkey signs in first and takes ways into the member screens
    bool accessibility = false;  // the desktop's accessibility bridge on from the start
    bool probeFirstFrame = false;  // benchmarks: draw the launch cover once and exit
};

void usage() {
    std::cerr << "usage: legal-client [--origin URL] [--device NAME] [--documents DIR] [--debug] [--accessibility]\n"
                 "       legal-client --flow FILE|- [--origin URL] [--request-log FILE] [--faults SPEC] [--documents DIR] [--device NAME] [--accessibility]\n"
                 "       legal-client --monkey SEED --events N [--signed-in] [--faults SPEC] [--origin URL] [--documents DIR] [--device NAME]\n"
                 "devices:";
    for (auto& d : engine::deviceProfiles()) std::cerr << " " << d;
    std::cerr << "\n";
}

bool parse(int argc, char** argv, Arguments& a) {
    for (int i = 1; i < argc; ++i) {
        const std::string k = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (k == "--flow") { if (!value(a.flow)) return false; }
        else if (k == "--origin") { if (!value(a.origin)) return false; }
        else if (k == "--request-log") { if (!value(a.requestLog)) return false; }
        else if (k == "--documents") { if (!value(a.documents)) return false; }
        else if (k == "--device") { if (!value(a.device)) return false; }
        else if (k == "--monkey") { if (!value(a.monkeySeed)) return false; }
        else if (k == "--events") { if (!value(a.monkeyEvents)) return false; }
        else if (k == "--faults") { if (!value(a.faults)) return false; }
        else if (k == "--debug") a.debug = true;
        else if (k == "--signed-in") a.signedIn = true;
        else if (k == "--accessibility") a.accessibility = true;
        else if (k == "--probe-first-frame") a.probeFirstFrame = true;
        else if (k == "--help" || k == "-h") return false;
        else if (k.rfind("-platform", 0) == 0 || k.rfind("--platform", 0) == 0) { ++i; }  // Qt's own
        else { std::cerr << "unknown option " << k << "\n"; return false; }
    }
    return true;
}

// What the engine is told of this app: its names (the credential service and
// the temporary folder's prefix stay what earlier versions used, so stored
// credentials still match) and its content area with the image variants.
engine::RuntimeOptions clientOptions(const Arguments& a) {
    // Holds only what the kinds of run have in common. Headless mode, clock and keychain are set
    // by main and probeFirstFrame on their own copies.
    engine::RuntimeOptions o;
    o.device = a.device;
    o.background = config::background;
    o.identity = {.name = "legal-client", .credentialService = "legal-client", .accessibleName = "legal-client",
                  .windowTitle = "legal-client", .tempPrefix = "legal-client"};
    o.metrics = {.width = config::contentWidth, .height = config::contentHeight, .imageSuffixes = {}};
    for (const auto& s : config::imageSuffixes) o.metrics.imageSuffixes.push_back({s.suffix, s.minContentScale});
    // The launch cover is the first frame's picture.
    if (const auto d = engine::deviceProfile(a.device, o.metrics))
        o.firstPicture = shell::launchImageFor(d->pixelWidth, d->pixelHeight);
    return o;
}

// The demo service next to the client, and the words the monkey types.
constexpr const char* kDemoService = "legal-demo-service";
// Mixes Chinese, Latin letters and digits with a percent sign, quotes, an emoji and a lone space,
// so typed input also covers characters that need escaping or are easily taken for empty.
const std::vector<std::string> kMonkeyWords = {"律师", "北京", "张", "王伟", "a", "test", "123", "13800138000",
                                               "demo@example.com", "demo12345", "法院", "有限公司", "%", "'\"",
                                               "😀", " ", "上海市第一中级人民法院"};

// Start-up as in the product, up to the first drawn frame of the launch
// cover; the figure is read by the start-up benchmark.
[[noreturn]] void probeFirstFrame(int argc, char** argv, const Arguments& args) {
    // Of the arguments only the device and the origin count here; the documents folder, --debug
    // and --accessibility are not passed on. No demo service is started either.
    engine::RuntimeOptions probe = clientOptions(args);
    probe.headless = true;
    probe.steppedClock = true;
    probe.memoryKeychain = true;
    engine::Runtime runtime(argc, argv, probe);
    App app(App::Options{args.origin.empty() ? config::defaultOrigin : args.origin, false});
    shell::registerShellScenes(app.services());
    registerScenes(app.services());
    app.start();
    // start() has put up the launch cover and left startApp to a timer of 3000 ms, so this frame
    // shows the cover and not yet a screen.
    runtime.drawFrame();
    std::fputs("first-frame\n", stdout);
    // The flush must come first, because _Exit does not promise to write out buffered output. It
    // also skips the destructors, which keeps the teardown of app and runtime out of the run.
    std::fflush(stdout);
    std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    Arguments args;
    if (!parse(argc, argv, args)) {
        usage();
        return 2;
    }
    if (!engine::deviceProfile(args.device, clientOptions(args).metrics)) {
        std::cerr << "unknown device " << args.device << "\n";
        usage();
        return 2;
    }
    engine::MonkeyOptions monkey;
    const bool monkeyRun = !args.monkeySeed.empty();
    if (monkeyRun) {
        try {
            monkey.seed = std::stoull(args.monkeySeed);
            monkey.events = std::stol(args.monkeyEvents);
        } catch (const std::exception&) {
            std::cerr << "--monkey and --events take numbers\n";
            return 2;
        }
        monkey.documentsDir = args.documents;
        monkey.words = kMonkeyWords;
        if (args.signedIn) {
            monkey.opening = monkeyWays::opening();
            monkey.ways = monkeyWays::ways();
        }
    }
    const bool flow = !args.flow.empty() || monkeyRun;
    if (args.probeFirstFrame) probeFirstFrame(argc, argv, args);
    engine::RuntimeOptions options = clientOptions(args);
    options.headless = flow;
    options.steppedClock = flow;
    options.fps = config::fps;
    options.documentsDir = args.documents;
    options.memoryKeychain = flow;
    options.accessibilityBridge = args.accessibility;
    engine::Runtime runtime(argc, argv, options);

    engine::DemoService service;
    std::string origin = args.origin;
    if (origin.empty() && flow) {
        std::string error;
        origin = service.start({.program = kDemoService, .requestLog = args.requestLog, .faults = monkeyRun && args.faults.empty() ? std::string(engine::defaultMonkeyFaults) : args.faults}, error);
        if (origin.empty()) {
            std::cerr << "legal-client: " << error << "\n";
            return 2;
        }
    }
    if (origin.empty()) origin = config::defaultOrigin;
    monkey.outbox = service.outbox();

    std::unique_ptr<App> app;
    std::string refused;
    auto launch = [&](bool) {
        app.reset();
        try {
            app = std::make_unique<App>(App::Options{origin, args.debug});
        } catch (const std::invalid_argument& e) {
            refused = e.what();
            return;
        }
        shell::registerShellScenes(app->services());
        registerScenes(app->services());
        app->start();
    };
    if (flow) {
        // Check the origin once before the script runs.
        launch(false);
        if (!refused.empty()) {
            std::cerr << "legal-client: " << refused << "\n";
            return 2;
        }
        const int status = monkeyRun ? engine::runMonkey(runtime, monkey, launch)
                                     : engine::runFlow(runtime, {args.flow, args.documents}, launch);
        runtime.reset();
        app.reset();
        return status;
    }
    launch(false);
    if (!refused.empty()) {
        std::cerr << "legal-client: " << refused << "\n";
        return 2;
    }
    const int status = runtime.exec();
    runtime.reset();
    app.reset();
    return status;
}
