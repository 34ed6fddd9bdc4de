// The flow runner's commands as a library for other drivers inside the
// engine (the monkey): one command a call, and what the screen offers to
// touch. Never included from outside engine/src.
#pragma once
#include <engine/automation/flow.h>

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class TextField;
}

namespace engine::detail {

class FlowRunner;

// The name a flow line gives a field: its placeholder, else its label.
std::string fieldName(const TextField& field);

// An object on screen a person could touch, in content units.
struct ScreenTarget {
    double x = 0, y = 0, width = 0, height = 0;  // top-left corner and size
    std::string text{};                            // its text or label, if any
};

class FlowSession {
public:
    FlowSession(Runtime& runtime, const FlowOptions& options, std::function<void(bool keep)> launch);
    ~FlowSession();
    // Runs one command line of the flow language; answers an empty text when
    // it held, else why not.
    std::string run(const std::string& line);
    // What the last command that held answers instead of "ok" step by step
    // (the tree of `dump -`); empty for the others.
    const std::string& reply() const;
    // Objects that listen to taps and show on screen, bottom first.
    std::vector<ScreenTarget> tappables() const;
    // Scroll and table views on screen, bottom first.
    std::vector<ScreenTarget> scrollers() const;
    // Every text showing, in drawing order, one a line.
    std::string visibleText() const;
    // Placeholders of the native fields on screen that take text.
    std::vector<std::string> fields() const;
    // The buttons of a tab bar on screen, left to right, and the selected
    // one's index (-1 when no tab bar shows).
    std::vector<ScreenTarget> tabButtons(int& selected) const;
    // Whether anything still moves or loads: a request, tween, screen
    // change, glide, page load, or the activity indicator.
    bool busy() const;

private:
    std::unique_ptr<FlowRunner> runner_{};
};

// A text as part of one answer line, escaped: a backslash as \\, a line
// feed as \n, a carriage return as \r, a tab as \t, every other control
// character (C0, DEL, C1) and the separators U+2028 and U+2029 as \uXXXX
// (four lower-case hex digits).
std::string oneLine(const std::string& text);

// Runs commands as they arrive on `in`, answering each with one line on
// `out`: "ok", "fail: WHY", or the command's own answer. Answers the exit
// status: 0 when every command held.
int runFlowSteps(FlowSession& session, std::istream& in, std::ostream& out);

}  // namespace engine::detail
