// What screen readers see of the drawing: every shown object that takes a
// tap (and every drawn table row) as a pressable object with a role and a
// name, every other shown text as static text, in reading order. Objects slid
// off screen, clipped away or lying under something that takes their touches
// (an alert, a modal overlay's blocker, the activity indicator) are left out.
// The same list backs the desktop's accessibility bridge and the flow runner.
#pragma once
#include <engine/display.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AccessibleNode {
    std::weak_ptr<DisplayObject> object{};
    AccessibleRole role = AccessibleRole::StaticText;  // never Automatic or Hidden here
    std::string name{};
    Bounds box{};            // the part of the object on screen
    bool pressable = false;  // has a press action
    bool scrollable = false;  // a list or scroll area with scroll actions
    bool checked = false;    // a switch that is on, the selected tab
    bool focused = false;
};

// The objects as a screen reader sees them now, in reading order (top to
// bottom, left to right along a line); the focus order is the same. The
// lists and scroll areas on screen come last.
std::vector<AccessibleNode> accessibleNodes();

// Runs the press action of a node: what a tap on the object does (a row's
// press, a field's focus). False when the object is no longer exposed (gone,
// covered or off screen) or screens are changing.
bool pressAccessible(const AccessibleNode& node);

// Scrolls a list or scroll area most of its height (+1 shows what lies
// below, -1 what lies above); at its end it asks for more, as a drag there
// does. False when the node is no longer exposed.
bool scrollAccessible(const AccessibleNode& node, int direction);

// "button", "link", "check box", "tab", "text field", "password field",
// "static text", "list", "scroll area".
std::string roleWord(AccessibleRole role);

}  // namespace engine
