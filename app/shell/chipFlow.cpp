/*
 * Places chips in one pass with a running position: with left 5, limit 100 and gap 5, two chips 50
 * wide land on separate lines.
 */
#include "shell/chipFlow.h"

namespace shell {

std::vector<engine::Point> flowChips(const std::vector<engine::Size>& sizes, const ChipFlow& flow) {
    std::vector<engine::Point> out;
    out.reserve(sizes.size());
    double x = flow.left, y = flow.top;
    for (const auto& s : sizes) {
        if (x > flow.left && x + s.width > flow.limit) {
            x = flow.left;
            y += s.height + flow.gap;
        }
        out.push_back({x, y});
        x += s.width + flow.gap;
    }
    return out;
}

}  // namespace shell
