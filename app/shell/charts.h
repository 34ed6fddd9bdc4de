// The statistics charts of the profile screens: one section per chart content
// record (title, bar or ring chart, ranked list, "查看全部"), and the time line
// that ends the column. The geometry is kept in pure functions so that it can
// be checked without drawing.
#pragma once
#include <engine/display.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "shell/answer.h"

namespace shell {

// One bar or one pie slice.
struct ChartItem {
    std::string label;
    double count = 0;
    std::function<void()> tap;  // pie slices only; empty: the texts take no tap
};

struct BarChartData {
    double max = 0;  // the largest count
    std::vector<ChartItem> data;
    double total = 0;  // carried along, not drawn
};

struct PieChartData {
    double total = 0;  // what 100 % stands for
    std::vector<ChartItem> data;
};

// What the case report list needs besides the tapped row.
struct ReportParams {
    nlohmann::json id{};  // the profiled entity's id (text or number)
    std::string baseType{};
    std::optional<std::string> relType{};
    std::string name{};  // the entity name when the section was built
    // The entity name as known at the tap. Used when `name` was still empty:
    // the statistics can arrive before the information that names the entity.
    std::function<std::string()> currentName{};
};

// One statistics section. The profiles give either `bar` or `pie`.
struct ChartContent {
    std::string title{};
    std::optional<BarChartData> bar{};
    std::optional<PieChartData> pie{};
    std::optional<nlohmann::json> list{};  // ranked rows as the service sends them
    std::optional<ReportParams> reportParams{};
};

// ---- colours (shell/style.h) ---------------------------------------------------
engine::Color pieColor(std::size_t index);  // 0-based; the five colours repeat

// ---- geometry and rules (pure) ----------------------------------------------

// The axis step for a raw step: the first ladder value strictly above it.
double setYIntRange(double yInt);

struct BarLayout {
    double step = 0;       // value between two grid lines
    double axisX = 0;      // x of the vertical axis
    double slotWidth = 0;  // S
    std::vector<double> centres;  // x of every bar
};
// `labelWidth` is the width of "99999" in regular 12.
BarLayout barLayout(double contentWidth, double labelWidth, std::size_t bars, double max);
// The grid spans five steps over 200 units.
double barHeight(double count, double step);

// Percentages of the slices: each rounded to two decimals, the last one the
// remainder of 100. A total of 0 or less gives no percentages at all.
std::vector<double> piePercentages(const std::vector<double>& counts, double total);
// p with exactly two decimals and "%".
std::string percentText(double p);

enum class Quadrant { UpperRight, LowerRight, LowerLeft, UpperLeft };
// θ in degrees, clockwise from twelve o'clock.
Quadrant quadrantOf(double theta);

struct PieTextBoxes {
    engine::Bounds percentage, label;
};
// Where the percentage text and the label of a slice go: by the quadrant of
// the slice's middle angle `theta` (kept inside 0..screenWidth when that is
// given), then pushed right of the boxes already placed that they touch.
PieTextBoxes placePieTexts(engine::Point centre, double radius, double theta, engine::Size percentage,
                           engine::Size label, const std::vector<engine::Bounds>& placed, double screenWidth = 0);

// The room the texts of a pie may take: from 0 to `width` across, from
// `top` down.
struct PieArea {
    double width = 0;
    double top = 0;
};
// The pair lies within the area, outside the ring's circle and clear of
// every placed box.
bool pieTextsFit(const PieTextBoxes& boxes, engine::Point centre, double radius,
                 const std::vector<engine::Bounds>& placed, const PieArea& area);
// The pair as placePieTexts put it when that fits; else the pair at the
// slice's point slid up or down (away from the middle line first) to the
// first place that fits, and as a last resort under everything placed.
PieTextBoxes settlePieTexts(const PieTextBoxes& pushed, engine::Point centre, double radius, double theta,
                            const std::vector<engine::Bounds>& placed, const PieArea& area);

// Rows a ranked list shows: "案由" shows three at most.
std::size_t rowsShown(const std::string& title, std::size_t rows);

// A link from a ranked row to a profile: the entity kind and the screen
// parameters (its id, or the fields of a lookup by name).
struct ProfileLink {
    std::string kind;
    nlohmann::json params;
    bool operator==(const ProfileLink&) const = default;
};
std::optional<ProfileLink> nameLink(const nlohmann::json& row);
// The text after the name: a lawyer's or firm's `lawfirm`, a judge's `court`.
std::optional<std::string> secondaryText(const nlohmann::json& row);
std::optional<ProfileLink> secondaryLink(const nlohmann::json& row);
// Screen parameters of the case report list for a tapped count.
nlohmann::json reportLinkParams(const ReportParams& report, const nlohmann::json& row);

// A count or an axis value: whole numbers without a fraction.
std::string numberText(double v);
// "数据统计时间：" and, when given, the moment in the device's time zone.
std::string statisticsTimeText(std::optional<double> timeMs);

// ---- drawing ------------------------------------------------------------------

// What the taps on a section report; the screen that drew it decides where
// they lead. Unset functions make the tap do nothing.
struct ChartEvents {
    std::function<void()> more;                                     // the "查看全部" link
    std::function<void(const nlohmann::json& reportParams)> report;  // a count of a ranked row
    std::function<void(const ProfileLink& link)> profileLink;        // a name or its secondary text
};

// Draws one section into `chartGroup` from `viewTop` down and answers the
// position under it.
double createChart(double viewTop, engine::Group& chartGroup, const ChartContent& content,
                   const ChartEvents& events = {});
// The light grey line between two sections, from x = 5 to 10 short of the edge.
void drawSeparator(engine::Group& g, double y);
// Draws the statistics time line and answers the position under it.
double createChartTime(double viewTop, engine::Group& chartGroup, std::optional<double> time);

}  // namespace shell
