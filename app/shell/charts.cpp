/*
 * Draws statistics sections (a title, then bars, a pie ring and a list, whichever the content
 * holds) and works out their geometry, texts and link parameters. createChart passes a running y
 * down through drawBars, drawPie and drawList: the bottom that one returns is the top of the next.
 * The pie turns counts into percentages, then places the two texts of a slice against the boxes of
 * the slices before it, so the order of the data affects the layout. List rows are JSON, and their
 * links reach the event callbacks on a tap. The white band comes last, because its height is known
 * only then.
 */
#include "shell/charts.h"

#include <engine/platform.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <numbers>

#include "shell/accessibleNames.h"
#include "shell/entityKinds.h"
#include "shell/helpers.h"
#include "shell/style.h"
#include "lib/drawKit.h"

using nlohmann::json;

namespace shell {

namespace {

constexpr double kPieRadius = 80;
// drawBars spaces its grid lines by a literal 40, which is this span divided by five, so the two
// must change together.
constexpr double kGridSpan = 200;  // five steps between six grid lines

// The pointer refers to the string inside `row` and is valid only while that row lives unchanged.
// A missing key and a value that is not a string both give null.
const char* textOf(const json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && it->is_string() ? it->get_ref<const std::string&>().c_str() : nullptr;
}

// An empty string or a zero counts as a value; only a missing key or a JSON null does not.
bool hasValue(const json& row, const char* key) {
    auto it = row.find(key);
    return it != row.end() && !it->is_null();
}

// The anchor at the top left corner lets callers pass box corners straight to setPosition. The
// list relies on this, and so do the pie texts, whose computed bounds start at xMin and yMin.
std::shared_ptr<engine::Text> placeText(engine::Group& g, const std::string& text, const engine::Font& font,
                                        const engine::Color& color, double width = 0,
                                        engine::Align align = engine::Align::Left) {
    auto t = engine::Text::make(&g, {.text = text, .font = font, .width = width, .align = align, .color = color});
    t->setAnchor(0, 0);
    return t;
}

// Reads the text's present position and size, so it must run after setPosition. The anchor is
// taken into account: a text 60 wide at x 160 with anchor 0.5 gets a line from 130 to 190.
void underline(engine::Group& g, const engine::Text& t, const engine::Color& color) {
    const double left = t.x() - t.anchorX() * t.width();
    const double y = t.y() + (1 - t.anchorY()) * t.height() - 0.5;
    engine::Line::make(&g, {.points = {{left, y}, {left + t.width(), y}}, .color = color, .width = 1});
}

// Puts a white band across the content width behind everything in `g`.
void whiteBackground(engine::Group& g, double top, double bottom, double contentWidth) {
    auto bg = engine::Rect::make(&g, {.width = contentWidth, .height = bottom - top});
    bg->setAnchor(0, 0);
    bg->setPosition(0, top);
    bg->toBack();
}

}  // namespace

void drawSeparator(engine::Group& g, double y) {
    const double W = engine::device().contentWidth;
    engine::Line::make(&g, {.points = {{5, y}, {W - 10, y}}, .color = style::kHairline, .width = 1});
}

// Colours repeat after the end of the palette. drawPie passes the item's index in the data, so a
// slice keeps its colour even when a tiny one before it is left out.
engine::Color pieColor(std::size_t index) { return style::kPiePalette[index % std::size(style::kPiePalette)]; }

// Rounds the height of one grid step up to the next ladder value that is strictly greater: 8 gives
// 10, but 10 gives 50. A bar at the maximum therefore stays below the top line. From 20000 upwards
// the value is returned as it is, and the highest bar then reaches the top line.
double setYIntRange(double yInt) {
    static constexpr double ladder[] = {2,    5,    10,   50,   100,  200,  250,   500,
                                        1000, 2000, 5000, 6000, 7500, 10000, 15000, 20000};
    for (double v : ladder)
        if (v > yInt) return v;
    return yInt;
}

// Divides the width right of the axis into equal slots with gaps of 10 before, between and after
// them. With width 320, labels 35 wide and 4 bars, the axis is at 50, a slot is (320 - 20 - 35 - 5
// - 50) / 4 = 52.5 wide, and the centres are 86.25, 148.75, 211.25 and 273.75. The last slot ends
// at 300, one gap before the right end of the grid at 310.
BarLayout barLayout(double contentWidth, double labelWidth, std::size_t bars, double max) {
    BarLayout l;
    l.step = setYIntRange(max / 5);
    l.axisX = 10 + labelWidth + 5;
    // The grid is drawn even without bars, so step and axis are already set here; going on would
    // divide by zero.
    if (bars == 0) return l;
    const double n = static_cast<double>(bars);
    l.slotWidth = (contentWidth - 20 - labelWidth - 5 - 10 * (n + 1)) / n;
    for (std::size_t i = 1; i <= bars; ++i) l.centres.push_back(l.axisX + 10.0 * i + l.slotWidth * (i - 0.5));
    return l;
}

// The full span stands for five steps: a count of 30 with step 10 gives 200 * 30 / 50 = 120.
double barHeight(double count, double step) { return step > 0 ? kGridSpan * count / (5 * step) : 0; }

// The last item takes what the others leave of 100, so that rounding does not open a gap in the
// ring: counts 1, 1, 1 of 3 give 33.33, 33.33 and 33.34. The remainder can also fall just below
// zero: six ones and a final 0 of total 6 give six times 16.67 and then -0.02, which drawPie skips
// as too small.
std::vector<double> piePercentages(const std::vector<double>& counts, double total) {
    std::vector<double> out;
    // No total, nothing to measure against: no slice is drawn (the remainder
    // rule would otherwise give the last item the whole ring).
    if (!(total > 0)) return out;
    double remainder = 100;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        double p;
        if (i + 1 == counts.size()) {
            p = remainder;
        } else {
            char buf[64];
            // Printing and reading back makes the share the same two-decimal number that
            // percentText shows, so the remainder is taken from the figures on screen.
            std::snprintf(buf, sizeof buf, "%.2f", shell::round(counts[i] / total * 100, 2));
            p = std::strtod(buf, nullptr);
        }
        remainder -= p;
        out.push_back(p);
    }
    return out;
}

std::string percentText(double p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f%%", p);
    return buf;
}

// The angle is in degrees, clockwise from the top of the ring. A boundary belongs to the quadrant
// after it: exactly 90 is LowerRight.
Quadrant quadrantOf(double theta) {
    if (theta < 90) return Quadrant::UpperRight;
    if (theta < 180) return Quadrant::LowerRight;
    if (theta < 270) return Quadrant::LowerLeft;
    return Quadrant::UpperLeft;
}

// Puts the percentage with one corner on the circle at the slice's middle angle and the label on
// its far side, above it in the upper half and below it in the lower half. On the left the two
// share their right edge, on the right their left edge. For centre (160, 200), radius 80 and theta
// 90, the percentage's top left corner is at (240, 200) and the label hangs below it.
PieTextBoxes placePieTexts(engine::Point c, double radius, double theta, engine::Size pct, engine::Size lab,
                           const std::vector<engine::Bounds>& placed, double screenWidth) {
    const double rad = theta * std::numbers::pi / 180;
    // Both offsets are made positive because the quadrant cases below supply the signs.
    const double dx = radius * std::abs(std::sin(rad)), dy = radius * std::abs(std::cos(rad));
    auto box = [](double x, double y, engine::Size s) { return engine::Bounds{x, y, x + s.width, y + s.height}; };
    PieTextBoxes b;
    switch (quadrantOf(theta)) {
        case Quadrant::UpperRight:
            b.percentage = box(c.x + dx, c.y - dy - pct.height, pct);
            b.label = box(b.percentage.xMin, b.percentage.yMin - lab.height, lab);
            break;
        case Quadrant::LowerRight:
            b.percentage = box(c.x + dx, c.y + dy, pct);
            b.label = box(b.percentage.xMin, b.percentage.yMax, lab);
            break;
        case Quadrant::LowerLeft:
            b.percentage = box(c.x - dx - pct.width, c.y + dy, pct);
            b.label = box(b.percentage.xMax - lab.width, b.percentage.yMax, lab);
            break;
        case Quadrant::UpperLeft:
            b.percentage = box(c.x - dx - pct.width, c.y - dy - pct.height, pct);
            b.label = box(b.percentage.xMax - lab.width, b.percentage.yMin - lab.height, lab);
            break;
    }
    auto moveTo = [](engine::Bounds& r, double left) {
        const double w = r.width();
        r.xMin = left;
        r.xMax = left + w;
    };
    // A long label beside a left-hand slice would start off the screen.
    if (screenWidth > 0) {
        for (auto* r : {&b.percentage, &b.label}) {
            if (r->xMin < 0) moveTo(*r, 0);
            else if (r->xMax > screenWidth && r->width() <= screenWidth) moveTo(*r, screenWidth - r->width());
        }
    }
    // A single pass in placing order moves the percentage 5 to the right of a box it meets and
    // lines the label up with its right edge. The result may meet another box or pass the screen's
    // edge, which is why drawPie hands it on to settlePieTexts.
    for (const auto& p : placed) {
        if (!b.percentage.intersects(p)) continue;
        moveTo(b.percentage, p.xMax + 5);
        moveTo(b.label, b.percentage.xMax - b.label.width());
    }
    // The label is tested after the percentage has come to rest, since each push of the percentage
    // moves the label too. These moves are sideways, so the two stay stacked and cannot cover each
    // other.
    for (const auto& p : placed) {
        if (b.label.intersects(p)) moveTo(b.label, p.xMax + 5);
    }
    return b;
}

namespace {

// The point of `b` nearest to `c` lies inside the circle (a box whose corner
// sits on the circle, as the first placement puts it, does not count).
bool entersCircle(const engine::Bounds& b, engine::Point c, double radius) {
    // Clamping the centre into the box gives the box's nearest point. If the centre lies inside
    // the box, the distance is 0 and the box counts as entering.
    const double nx = std::clamp(c.x, b.xMin, b.xMax), ny = std::clamp(c.y, b.yMin, b.yMax);
    return std::hypot(nx - c.x, ny - c.y) < radius - 0.5;
}

engine::Bounds unionOf(const engine::Bounds& a, const engine::Bounds& b) {
    return {std::min(a.xMin, b.xMin), std::min(a.yMin, b.yMin), std::max(a.xMax, b.xMax), std::max(a.yMax, b.yMax)};
}

void shiftBy(PieTextBoxes& b, double dx, double dy) {
    for (auto* r : {&b.percentage, &b.label}) {
        r->xMin += dx;
        r->xMax += dx;
        r->yMin += dy;
        r->yMax += dy;
    }
}

// Moves the pair sideways as one so that both boxes lie within the area's
// width (a pair wider than the screen keeps its left edge at the left side).
void keepInWidth(PieTextBoxes& b, const PieArea& area) {
    const engine::Bounds u = unionOf(b.percentage, b.label);
    if (u.xMax > area.width) shiftBy(b, area.width - u.xMax, 0);
    // The bounds are taken again because the first shift may have moved the pair. Testing the left
    // side second lets it win when both sides cannot be met.
    const engine::Bounds v = unionOf(b.percentage, b.label);
    if (v.xMin < 0) shiftBy(b, -v.xMin, 0);
}

}  // namespace

// Tells whether both boxes keep within the sides and the top, off the ring and clear of the
// earlier texts. There is no lower limit, because drawPie extends the section to the lowest text.
// The half unit of tolerance absorbs small differences in the computed edges.
bool pieTextsFit(const PieTextBoxes& b, engine::Point c, double radius, const std::vector<engine::Bounds>& placed,
                 const PieArea& area) {
    for (const auto* r : {&b.percentage, &b.label}) {
        if (r->xMin < -0.5 || r->xMax > area.width + 0.5 || r->yMin < area.top - 0.5) return false;
        if (entersCircle(*r, c, radius)) return false;
        for (const auto& p : placed)
            if (r->intersects(p)) return false;
    }
    return true;
}

// Keeps the pushed placement if it fits, otherwise searches for another. The result is the pair
// shifted as one, so the label stays next to its percentage. `pushed` also supplies the sizes of
// the two boxes.
PieTextBoxes settlePieTexts(const PieTextBoxes& pushed, engine::Point c, double radius, double theta,
                            const std::vector<engine::Bounds>& placed, const PieArea& area) {
    if (pieTextsFit(pushed, c, radius, placed, area)) return pushed;
    // Start again from the slice's own point, kept within the width, and
    // take the nearest place that fits, searched in growing squares around it.
    PieTextBoxes start = placePieTexts(c, radius, theta, {pushed.percentage.width(), pushed.percentage.height()},
                                       {pushed.label.width(), pushed.label.height()}, {});
    keepInWidth(start, area);
    constexpr double kStep = 4, kReach = 320;
    // Tries the edges of squares that grow by 4 up to 320. Within one square the shortest straight
    // distance wins: at r = 4, the shift (0, -4) with distance 4 beats the corner (-4, -4) with
    // 5.66. The first square with a fitting place ends the search.
    for (double r = 0; r <= kReach; r += kStep) {
        std::optional<PieTextBoxes> best;
        double bestDistance = 0;
        auto consider = [&](double dx, double dy) {
            const double distance = std::hypot(dx, dy);
            // Skips the fit test for a place that is no nearer. On equal distances the one tried
            // first stays, so up is preferred to down.
            if (best && distance >= bestDistance) return;
            PieTextBoxes b = start;
            shiftBy(b, dx, dy);
            if (!pieTextsFit(b, c, radius, placed, area)) return;
            best = b;
            bestDistance = distance;
        };
        for (double t = -r; t <= r; t += kStep) {
            consider(t, -r);
            consider(t, r);
            // The corners were already tried by the two calls above.
            if (t != -r && t != r) {
                consider(-r, t);
                consider(r, t);
            }
        }
        if (best) return *best;
    }
    // Last resort: under everything placed so far and under the ring.
    double below = c.y + radius;
    for (const auto& p : placed) below = std::max(below, p.yMax);
    PieTextBoxes b = start;
    // Moves the pair straight down until its top is 2 below the lowest box, so the sideways
    // position found by keepInWidth is kept.
    shiftBy(b, 0, below + 2 - unionOf(b.percentage, b.label).yMin);
    return b;
}

// The limit depends on the exact title text, so rewording that title would lift it. Fewer than
// three rows are shown as they are.
std::size_t rowsShown(const std::string& title, std::size_t rows) {
    return title == "案由" ? std::min<std::size_t>(rows, 3) : rows;
}

// Builds the target of a tap on the row's name. An id is enough by itself; without one the name is
// sent, for a judge or lawyer together with the value that narrows it down. A judge row with name
// A and lawfirm B gives {name: A, court: B}. An unknown kind, or a row with neither id nor name,
// gives no link, and drawList then shows plain text.
std::optional<ProfileLink> nameLink(const json& row) {
    const char* key = textOf(row, "key");
    if (!key) return std::nullopt;
    const std::string kind = key;
    if (!entityKind(kind))
        return std::nullopt;
    if (hasValue(row, "id")) return ProfileLink{kind, json{{"id", row["id"]}}};
    if (!hasValue(row, "name")) return std::nullopt;
    json params{{"name", row["name"]}};
    // A judge's court and a lawyer's firm travel in the row's `lawfirm`.
    if ((kind == "judge" || kind == "lawyer") && hasValue(row, "lawfirm"))
        params[kind == "judge" ? "court" : "lawfirm"] = row["lawfirm"];
    return ProfileLink{kind, std::move(params)};
}

std::optional<std::string> secondaryText(const json& row) {
    const char* key = textOf(row, "key");
    if (!key) return std::nullopt;
    const std::string kind = key;
    const char* field = kind == "lawyer" || kind == "lawfirm" ? "lawfirm" : kind == "judge" ? "court" : nullptr;
    if (!field || !hasValue(row, field)) return std::nullopt;
    return valueText(row[field]);
}

// A row of kind lawfirm can have a secondary text but gets no link for it here. The field's value
// goes out unchanged as the id.
std::optional<ProfileLink> secondaryLink(const json& row) {
    const char* key = textOf(row, "key");
    if (!key) return std::nullopt;
    const std::string kind = key;
    if (kind == "lawyer" && hasValue(row, "lawfirm")) return ProfileLink{"lawfirm", json{{"id", row["lawfirm"]}}};
    if (kind == "judge" && hasValue(row, "court")) return ProfileLink{"court", json{{"id", row["court"]}}};
    return std::nullopt;
}

// drawList calls this at the moment of the tap, so currentName, used when the stored name is
// empty, gives the name as it is then. `id` and `name` describe the report's subject, while `rel`,
// `key` and `relId` describe the row. Missing row values are left out instead of being sent as
// null.
json reportLinkParams(const ReportParams& r, const json& row) {
    const std::string name = r.name.empty() && r.currentName ? r.currentName() : r.name;
    json p{{"id", r.id}, {"baseType", r.baseType}, {"name", name}};
    if (hasValue(row, "name")) p["rel"] = row["name"];
    if (r.relType) p["relType"] = *r.relType;
    if (hasValue(row, "key")) p["key"] = row["key"];
    if (hasValue(row, "id")) p["relId"] = row["id"];
    return p;
}

std::string numberText(double v) { return valueText(json(v)); }

std::string statisticsTimeText(std::optional<double> timeMs) {
    std::string text = "数据统计时间：";
    // Beyond the year 9999 (or before 1970) a moment is not a statistics time.
    if (!timeMs || !(*timeMs >= 0 && *timeMs < 253402300800000.0)) return text;
    const std::time_t t = static_cast<std::time_t>(std::floor(*timeMs / 1000));
    std::tm local{};
    localtime_r(&t, &local);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
    return text + buf;
}

// ---- drawing ------------------------------------------------------------------

namespace {

double drawBars(double viewTop, engine::Group& g, const BarChartData& bar, double W) {
    const engine::Font axisFont = engine::Font::regular(style::kSmallText);
    // The label column has the fixed width of five digits, so the axis stands at the same place
    // whatever the data.
    const engine::Size probe = engine::measureText("99999", axisFont);
    const BarLayout l = barLayout(W, probe.width, bar.data.size(), bar.max);
    viewTop += 20;
    const double top = viewTop, bottom = top + kGridSpan;
    for (int i = 1; i <= 6; ++i) {
        const double y = top + 40.0 * (i - 1);
        engine::Line::make(&g, {.points = {{l.axisX, y}, {W - 10, y}}, .color = style::kGridGrey, .width = 1});
        // The labels run from five steps at the top line down to 0 at the bottom one: step 10
        // gives 50, 40, 30, 20, 10, 0.
        auto label = engine::Text::make(&g, {.text = numberText(l.step * (6 - i)), .font = axisFont,
                                             .color = style::kChartGrey});
        label->setPosition(10 + probe.width / 2, y);
    }
    engine::Line::make(&g, {.points = {{l.axisX, top}, {l.axisX, bottom}}, .color = style::kGridGrey, .width = 1});
    for (std::size_t i = 0; i < bar.data.size(); ++i) {
        const double x = l.centres[i];
        auto label = engine::Text::make(&g, {.text = bar.data[i].label, .font = axisFont, .color = style::kChartGrey});
        label->setPosition(x, bottom + probe.height / 2 + 5);
        const double h = barHeight(bar.data[i].count, l.step);
        if (h > 0) {
            // A bar is 10 narrower than its slot. With very many bars the slot can be narrower
            // than that or even negative, hence the floor at 0.
            auto r = engine::Rect::make(&g, {.width = std::max(0.0, l.slotWidth - 10), .height = h,
                                            .fill = pieColor(0)});
            r->setPosition(x, bottom - h / 2);
        }
    }
    return bottom + 5 + probe.height + 5;
}

// The text cut at the end, with "…", so that it fits `width`.
std::string shortenToWidth(const std::string& text, const engine::Font& font, double width) {
    // Cuts are made between characters, since cutting inside one would leave broken UTF-8. The min
    // keeps an incomplete last character from pointing past the end.
    std::vector<std::size_t> ends;  // byte offset after each UTF-8 character
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        i += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        ends.push_back(std::min(i, text.size()));
    }
    // The first try already drops one character, so the caller must pass only text that is too
    // wide: ABC is tried as AB…, then A…, and then ends as … alone.
    for (std::size_t keep = ends.size(); keep > 1; --keep) {
        const std::string cut = text.substr(0, ends[keep - 2]) + "…";
        if (engine::measureText(cut, font).width <= width) return cut;
    }
    return "…";
}

double drawPie(double titleBottom, engine::Group& g, int sectionStart, const PieChartData& pie, double W) {
    const engine::Font pctFont = engine::Font::boldFont(style::kCaptionText), labelFont = engine::Font::regular(style::kCaptionText);
    const double h1 = engine::measureText("0", pctFont).height, h2 = engine::measureText("0", labelFont).height;

    std::vector<double> counts;
    for (const auto& item : pie.data) counts.push_back(item.count);
    const std::vector<double> ps = piePercentages(counts, pie.total);
    const bool anyDrawn = std::any_of(ps.begin(), ps.end(), [](double p) { return p >= 0.01; });
    // The centre is lowered by the height of two text lines, so that a percentage and its label
    // fit between the title and the top of the ring.
    const engine::Point c{W / 2, titleBottom + 5 + (anyDrawn ? h1 + h2 : 2 * h1) + kPieRadius};

    drawKit::PieData slices{.radius = kPieRadius, .values = {}};
    std::vector<engine::Bounds> placed;
    double drawnSum = 0;
    std::shared_ptr<engine::Text> lastPct, lastLabel;
    for (std::size_t i = 0; i < ps.size(); ++i) {
        const double p = ps[i];
        // A share that would read 0.00% gets neither slice nor texts, and it does not advance the
        // angle.
        if (p < 0.01) continue;
        const engine::Color colour = pieColor(i);
        slices.values.push_back({p, colour});
        auto pct = placeText(g, percentText(p), pctFont, colour);
        auto label = placeText(g, pie.data[i].label, labelFont, style::kChartGrey);
        if (const auto& tap = pie.data[i].tap) {
            // One control for a reader: the share, named with its label.
            pct->onTap(tap);
            label->onTap(tap);
            pct->setLabel(chartSegmentName(pie.data[i].label, percentText(p)));
            label->setAccessibleRole(engine::AccessibleRole::Hidden);
        }
        // One percent is 3.6 degrees, and the texts stand at the slice's middle. After a first
        // slice of 25, one of 50 gets 3.6 * (25 + 25) = 180, which is LowerLeft.
        const double theta = 3.6 * (drawnSum + p / 2);
        // This must come before the sizes are read for placing. The accessible name set above
        // keeps the full label.
        if (label->width() > W) label->setText(shortenToWidth(pie.data[i].label, labelFont, W));
        const PieTextBoxes pushed = placePieTexts(c, kPieRadius, theta, {pct->width(), pct->height()},
                                                  {label->width(), label->height()}, placed, W);
        const PieTextBoxes b = settlePieTexts(pushed, c, kPieRadius, theta, placed, {W, titleBottom + 5});
        pct->setPosition(b.percentage.xMin, b.percentage.yMin);
        label->setPosition(b.label.xMin, b.label.yMin);
        drawnSum += p;
        placed.push_back(b.percentage);
        placed.push_back(b.label);
        lastPct = pct;
        lastLabel = label;
    }
    if (!slices.values.empty()) {
        auto slicesGroup = drawKit::createPieChart(slices);
        g.insert(sectionStart, slicesGroup);  // behind the rest of the section
        slicesGroup->setPosition(c.x, c.y);
    }
    // Covers the middle of the slices, leaving a ring 20 wide. It must be made after they are
    // inserted, or they would hide it.
    engine::Circle::make(&g, {.x = c.x, .y = c.y, .radius = 0.75 * kPieRadius, .fill = style::kWhite});
    double bottom = c.y + kPieRadius;
    if (lastPct) bottom += lastPct->height() + lastLabel->height();
    // Texts moved under the ring to stay clear of the others push the
    // section's end down with them.
    for (const auto& p : placed) bottom = std::max(bottom, p.yMax);
    return bottom;
}

double drawList(double viewTop, engine::Group& g, const ChartContent& content, const json& rows,
                const ChartEvents& events, double W) {
    const engine::Font countFont = engine::Font::boldFont(style::kBodyText), nameFont = engine::Font::regular(style::kBodyText);
    const double countColumn = engine::measureText("88888", countFont).width;
    // The limit counts array entries, so an entry that is not an object uses up a place although
    // it is skipped below.
    const std::size_t shown = rowsShown(content.title, rows.size());
    for (std::size_t i = 0; i < shown; ++i) {
        const json& row = rows[i];
        if (!row.is_object()) continue;
        const double top = viewTop + 5;
        auto count = placeText(g, valueText(field(row, "count")), countFont, style::kCountBlue);
        // Counts are right-aligned in a column of five digits, so the names start at the same x in
        // the rows: in a column 45 wide, a count 18 wide starts at 37 and ends at 55.
        count->setPosition(10 + countColumn - count->width(), top);
        underline(g, *count, style::kCountBlue);
        if (content.reportParams && events.report) {
            count->setLabel(countLinkName(count->text(), valueText(field(row, "name"))));
            // The handler keeps its own copies of the report parameters, the row and the callback,
            // because the tap comes after this function has returned.
            count->onTap([report = *content.reportParams, row, onReport = events.report] {
                onReport(reportLinkParams(report, row));
            });
        }

        // A name too long for the line wraps within it; its secondary text
        // then goes on the lines below (no room beside it).
        const double nameLeft = count->x() + count->width() + 5;
        const double lineRoom = W - 10 - nameLeft;
        const std::string nameText = valueText(field(row, "name"));
        const double natural = engine::measureText(nameText, nameFont).width;
        auto name = placeText(g, nameText, nameFont, style::kChartGrey,
                              natural > lineRoom ? lineRoom : 0);
        name->setPosition(nameLeft, top);
        underline(g, *name, style::kChartGrey);
        if (auto link = nameLink(row); link && events.profileLink) {
            name->onTap([link = *link, onLink = events.profileLink] { onLink(link); });
        }
        double bottom = name->y() + name->height();

        if (auto second = secondaryText(row)) {
            double left = name->x() + name->width() + 5, y = top;
            double width = W - 20 - count->width() - 10 - name->width();
            // Less room than two characters is too narrow to wrap in. With W 320, a count 18 wide,
            // a name 250 wide and font size 14, the width left is 22, below 28, so the text goes
            // under the name.
            if (width < 2 * nameFont.size) {
                left = nameLeft;
                y = bottom;
                width = lineRoom;
            }
            auto text = placeText(g, *second, nameFont, style::kChartGrey, width);
            text->setPosition(left, y);
            if (auto link = secondaryLink(row); link && events.profileLink) {
                text->onTap([link = *link, onLink = events.profileLink] { onLink(link); });
            }
            // Either text may wrap to more lines than the other, so the next row starts below the
            // lower one.
            bottom = std::max(bottom, text->y() + text->height());
        }
        viewTop = bottom;
    }
    if (shown == 0) return viewTop;
    auto more = engine::Text::make(&g, {.text = "查看全部", .font = nameFont, .color = style::kMoreBlue});
    more->setAnchor(0.5, 0);
    more->setPosition(W / 2, viewTop + 10);
    underline(g, *more, style::kMoreBlue);
    more->setLabel(seeAllName(content.title));
    more->onTap([moreFun = events.more] {
        if (moreFun) moreFun();
    });
    return more->y() + more->height();
}

}  // namespace

double createChart(double viewTop, engine::Group& g, const ChartContent& content, const ChartEvents& events) {
    const double W = engine::device().contentWidth;
    // Taken before anything is added: drawPie inserts its slices at this index, behind the
    // section's texts but in front of what the group held before.
    const int sectionStart = g.numChildren();

    auto title = engine::Text::make(&g, {.text = content.title, .font = engine::Font::boldFont(style::kBodyText)});
    title->setAnchor(0.5, 0);
    title->setPosition(W / 2, viewTop + 10);
    const double titleTop = title->y();
    viewTop = titleTop + title->height();

    if (content.bar) viewTop = drawBars(viewTop, g, *content.bar, W);
    if (content.pie) viewTop = drawPie(viewTop, g, sectionStart, *content.pie, W);
    // A list that is empty or not an array also leaves out the link to the full list.
    if (content.list && content.list->is_array() && !content.list->empty())
        viewTop = drawList(viewTop, g, content, *content.list, events, W);

    viewTop += 10;
    whiteBackground(g, titleTop - 10, viewTop, W);
    return viewTop;
}

// Draws the closing line with the statistics time, and returns the y below it. The white band
// starts at the separator's own y, but it goes to the back of the group, so the separator stays
// visible.
double createChartTime(double viewTop, engine::Group& g, std::optional<double> time) {
    const double W = engine::device().contentWidth;
    drawSeparator(g, viewTop);
    auto text = engine::Text::make(&g, {.text = statisticsTimeText(time), .font = engine::Font::regular(style::kBodyText),
                                        .width = W - 10, .align = engine::Align::Center, .color = style::kChartGrey});
    text->setAnchor(0.5, 0);
    text->setPosition(W / 2, viewTop + 10);
    const double top = text->y();
    viewTop = top + text->height() + 10;
    whiteBackground(g, top - 10, viewTop, W);
    return viewTop;
}

}  // namespace shell
