// Seams between the parts of the system layer (alerts, the activity
// indicator, fields, the keyboard). Never included from outside engine/src.
#pragma once

namespace engine::detail {

bool alertBlocks();      // an alert shows and takes every touch
bool indicatorBlocks();  // the activity indicator shows and takes every touch
void resetAlerts();
void resetKeyboard();

}  // namespace engine::detail
