// The flow runner: drives the app as a user would from a script of commands
// (tap, type, wait, expect, screenshot), and the demo service it starts when
// no origin is given.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Runtime;

struct FlowOptions {
    std::string file;        // a script, or "-" for commands from standard input
    std::string documentsDir;  // kept across `launch keep`; empty: a fresh folder per launch
};

// `launch(keep)` (re)builds the app from scratch in the runtime: the runner
// resets the runtime, clears the documents folder and credential store unless
// `keep`, then calls it. Answers the exit status: 0 when every line held.
int runFlow(Runtime& runtime, const FlowOptions& options, std::function<void(bool keep)> launch);

struct DemoServiceOptions {
    std::string requestLog;  // --request-log FILE, when not empty
    std::string faults;      // --faults SPEC, when not empty
};

// A demo service started for the run on a free port with a fresh data folder.
// The service ends with this process however it ends (also when killed), and
// takes its data folder with it.
class DemoService {
public:
    DemoService();
    ~DemoService();
    // Starts the service binary next to this executable; answers its origin
    // ("http://127.0.0.1:PORT") or empty with `error` set.
    std::string start(const DemoServiceOptions& options, std::string& error);
    void stop();
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
