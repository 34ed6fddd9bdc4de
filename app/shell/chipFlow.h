// Chips flowing left to right in lines: where each chip's top-left corner
// goes. A chip that would end beyond `limit` starts a new line at `left`,
// its height plus `gap` lower; the first chip of a line stays on it however
// wide it is.
#pragma once
#include <engine/types.h>

#include <vector>

namespace shell {

struct ChipFlow {
    double left = 5, top = 5;
    double limit = 0;  // the right edge no chip may pass
    double gap = 5;    // between chips and between lines
};

// `sizes`: each chip's width and height, in order.
std::vector<engine::Point> flowChips(const std::vector<engine::Size>& sizes, const ChipFlow& flow);

}  // namespace shell
