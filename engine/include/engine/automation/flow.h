// The flow runner: drives the app as a user would from a script of commands
// (tap, type, wait, expect, screenshot), and the demo service it starts when
// no origin is given.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Runtime;

struct FlowOptions {
    std::string file{};        // a script, or "-" for commands from standard input
    std::string documentsDir{};  // kept across `launch keep`; empty: a fresh folder per launch
};

// `launch(keep)` (re)builds the app from scratch in the runtime: the runner
// resets the runtime, clears the documents folder and credential store unless
// `keep`, then calls it. Answers the exit status: 0 when every line held.
int runFlow(Runtime& runtime, const FlowOptions& options, std::function<void(bool keep)> launch);

// The monkey: `events` random events drawn from a generator seeded by `seed`
// (taps on what shows, drags, the back key, text, alert buttons, waits), with
// a check every `burst` events that the back key and the tab bar still change
// the screen. Answers 0, or 1 after printing the seed, the event and the last
// events; prints its figures either way.
//
// A way is a run of flow lines into screens that random events seldom reach
// (behind a sign-in, a captcha, a code sent by mail), run between two events.
// In a line "{n}" stands for a word new to each way run ("SEEDxCOUNT"),
// "{outbox KIND}" for the value of the newest line of KIND in the demo
// service's outbox and "{outbox KIND ACCOUNT}" for the newest of that
// account. A line that does not hold ends the way there (the service may
// have failed a call on purpose); a line written "? LINE" may fail and the
// way goes on. A `settle` that does not come to rest fails the run, as in
// a check.
struct MonkeyWay {
    std::string name{};
    std::vector<std::string> lines{};
};
struct MonkeyOptions {
    std::uint64_t seed = 1;
    long events = 1000;
    long burst = 50;
    std::string documentsDir{};  // empty: a fresh folder
    // What the monkey types, a few words at a time; the client gives words of
    // its own domain. Empty: neutral words, numbers, symbols and emoji.
    std::vector<std::string> words{};
    // With ways (the client's signed-in mode): after the first launch the
    // `opening` lines run (past the first screens), then `ways[0]` until it
    // holds to its end, five tries at most (the run fails without it); after
    // every check, with the chance `wayChance`, one way drawn from the seed.
    std::vector<std::string> opening{};
    std::vector<MonkeyWay> ways{};
    double wayChance = 0.3;
    std::string outbox{};  // the demo service's outbox file (DemoService::outbox)
};
int runMonkey(Runtime& runtime, const MonkeyOptions& options, std::function<void(bool keep)> launch);

// The faults the monkey's demo service injects unless told otherwise: slow,
// failing, garbled and cut answers on every data and member call.
inline constexpr const char* defaultMonkeyFaults =
    "/rest/*:delay=800@0.1;/rest/*:status=500@0.05;/rest/*:garbage@0.05;/rest/*:drop@0.03;/member/*:status=500@0.05";

struct DemoServiceOptions {
    std::string program{};     // the service's executable; a bare name is looked for next to this one
    std::string requestLog{};  // --request-log FILE, when not empty
    std::string faults{};      // --faults SPEC, when not empty
};

// A demo service started for the run on a free port with a fresh data folder.
// The service ends with this process however it ends (also when killed), and
// takes its data folder with it.
class DemoService {
public:
    DemoService();
    ~DemoService();
    // Starts the service program; answers its origin
    // ("http://127.0.0.1:PORT") or empty with `error` set.
    std::string start(const DemoServiceOptions& options, std::string& error);
    void stop();
    // The file the service appends every captcha answer, code and new
    // password to (service/README.md); empty before a start.
    std::string outbox() const;
private:
    struct Impl;
    std::unique_ptr<Impl> impl_{};
};

}  // namespace engine
