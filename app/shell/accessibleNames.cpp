/*
 * Puts together the spoken names of controls from their visible texts, leaving out empty parts so
 * that no stray comma is read.
 */
#include "shell/accessibleNames.h"

namespace shell {

namespace {

// The parts that are there, joined by a Chinese comma (a reader's pause).
std::string joined(const std::string& a, const std::string& b) {
    // With one side empty the other is returned alone; with both empty the result is empty.
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + "，" + b;
}

}  // namespace

std::string countLinkName(const std::string& count, const std::string& rowName) {
    return joined(count.empty() ? std::string("裁判文书") : count + "份裁判文书", rowName);
}

std::string seeAllName(const std::string& sectionTitle) { return "查看全部" + sectionTitle; }

std::string chartSegmentName(const std::string& label, const std::string& share) { return joined(label, share); }

std::string rowName(const std::vector<std::string>& parts) {
    std::string out;
    // out starts empty, so the first part that has text gets no comma before it: {"A", "", "B"}
    // becomes "A，B".
    for (const auto& p : parts) out = joined(out, p);
    return out;
}

std::string tickedName(const std::string& name, bool ticked) { return ticked ? joined(name, "已选") : name; }

std::string expanderName(const std::string& name, bool open) { return (open ? "收起" : "展开") + name; }

std::string countdownName(int seconds, const std::string& idleName) {
    return seconds > 0 ? std::to_string(seconds) + "秒后可重新发送" : idleName;
}

}  // namespace shell
