// The engine runtime: the application object, the window (or offscreen
// surface), the frame clock and the services. One per process.
#pragma once
#include <engine/display.h>
#include <engine/platform.h>
#include <engine/types.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine {

struct RuntimeOptions {
    std::string device = "iphone6";
    bool headless = false;       // no window: tests and flows
    bool steppedClock = false;   // the clock moves only through step()
    int fps = 30;
    std::string documentsDir{};    // empty: the platform's documents folder
    std::string tempDir{};         // empty: a fresh temporary folder
    std::string resourceDir{};     // empty: the folder of the executable
    std::string fontFamily = "Noto Sans CJK SC";
    Color background = Color::rgb(236, 240, 245);
    bool memoryKeychain = false;  // tests: a memory store instead of the keychain
    double windowScale = 0;      // simulator window pixels per unit; 0: fit the desktop
    AppIdentity identity{};        // names the platform and people see
    ContentMetrics metrics{};      // the content area and image variants
    // The desktop's accessibility bridge stays on whether or not a screen
    // reader asked for it (flows that walk the accessible tree); it needs a
    // display (not the offscreen platform) and a session bus.
    bool accessibilityBridge = false;
    // A picture the first frame shows (a launch cover). It starts decoding
    // before the runtime makes anything else, the application object
    // included, so the first frame waits for it as little as it can.
    std::string firstPicture{};
};

class Runtime {
public:
    Runtime(int& argc, char** argv, const RuntimeOptions& options);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Opens the window and runs until exit; answers the exit status.
    int exec();
    // Stepped clock: advances app time by `ms` in frames, handling events and
    // network answers in between.
    void step(double ms);
    // Handles pending events without moving the clock.
    void processEvents(int waitMs = 0);
    // Frames drawn so far and the time the last one took (ms).
    long framesDrawn() const;
    // Draws a frame now (offscreen) and answers its duration in ms.
    double drawFrame();

    // Input as a person gives it, in content coordinates.
    void touch(int phase /*0 began,1 moved,2 ended*/, double x, double y);
    void key(const std::string& name, const std::string& phase);
    void typeInto(class TextField& field, const std::string& text);
    void submit(class TextField& field);

    // All native fields currently alive.
    std::vector<std::shared_ptr<class TextField>> fields() const;
    std::vector<std::shared_ptr<class WebView>> webViews() const;

    // Drops everything the app built: screens, the stage's objects, timers,
    // tweens, alerts, fields and web views. The next app starts clean.
    void reset();
    // Switches the device profile (before the app is built).
    bool setDevice(const std::string& name);
    // Gives the documents folder (kept across resets) or a fresh one.
    void setDocumentsDir(const std::string& dir);
    // True while a scroll view glides or a drag's momentum runs.
    bool scrolling() const;

    static Runtime& instance();
    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_{};
};

// Figures of a run of frame times (ms) as the flow runner's `frames` gives
// them: the count, the frames over 16 ms and over 33 ms, the nearest-rank
// 50th, 90th and 99th percentile and the worst; `line` is its one line.
struct FrameReport {
    std::size_t count = 0, over16 = 0, over33 = 0;
    double p50 = 0, p90 = 0, p99 = 0, worst = 0;
    std::string line{};
};
FrameReport frameReport(const std::vector<double>& ms);
// The calling thread's CPU time so far (ms): the work of a frame, without
// its waits, as `frames` counts it.
double threadCpuMs();

// Runs `fn` once, after the current event (never inside the caller).
void post(std::function<void()> fn);

}  // namespace engine
