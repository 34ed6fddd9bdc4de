/*
 * Builds pie charts from slices drawn too large and then clipped to a circle. createPieChart turns
 * each percentage it keeps into a polygon, whose outer points take their angles from sliceAngles,
 * and hands the finished group with a circle to applyMaskFromPolygon. That function draws the
 * shape white on black, captures it to a file and sets the file as the group's mask, using up the
 * circle on the way.
 */
#include "lib/drawKit.h"

#include <engine/platform.h>

#include <cmath>
#include <numbers>

namespace drawKit {

// Values up to 1 give 1, and 160 gives 256. Doubling stops at 2^30, so the shift cannot overflow
// an int.
int nextPowerOfTwo(double v) {
    int p = 1;
    while (p < v && p < (1 << 30)) p <<= 1;
    return p;
}

void applyMaskFromPolygon(const engine::ObjectPtr& object, const std::shared_ptr<engine::DisplayObject>& polygon,
                          const std::optional<std::string>& maskName) {
    if (!object || !polygon) return;
    const auto& d = engine::device();
    // Adaptive scaling leaves no letterbox: the visible area is the content area.
    const double visibleWidth = d.contentWidth, visibleHeight = d.contentHeight;
    const int pixelWidth = visibleHeight < visibleWidth ? d.pixelHeight : d.pixelWidth;

    // Here a ready mask from the assets serves: nothing is captured and maskName is not used, but
    // the polygon is still removed as in the other branch.
    if (pixelWidth == 834) {
        object->setMask("assets/mask_256.jpg");
        polygon->removeSelf();
        return;
    }

    const engine::Bounds b = polygon->contentBounds();
    auto temp = engine::Group::make(nullptr);
    const double w = nextPowerOfTwo(b.width()), h = nextPowerOfTwo(b.height());
    engine::Rect::make(temp, {.x = 0, .y = 0, .width = w, .height = h, .fill = engine::Color::gray(0)});
    temp->insert(polygon);
    polygon->setPosition(0, 0);
    if (auto* shape = dynamic_cast<engine::Polygon*>(polygon.get())) shape->setFill(engine::Color::gray(1));
    if (auto* shape = dynamic_cast<engine::Circle*>(polygon.get())) shape->setFill(engine::Color::gray(1));
    temp->setPosition(d.contentWidth / 2, d.contentHeight / 2);

    const std::string file = engine::files::documentsPath(maskName.value_or("mask.jpg"));
    if (engine::capture(temp, file)) {
        // Content units per pixel: 320 units on 640 pixels give 0.5, which brings the captured
        // picture back to content size.
        const double scale = pixelWidth > 0 ? visibleWidth / pixelWidth : 1;
        object->setMask(file, scale, scale);
    }
    // The polygon was inserted into this group and goes with it, also when the capture failed and
    // no mask was set.
    temp->removeSelf();
}

std::vector<double> sliceAngles(double start, double end) {
    const double sweep = end - start;
    if (sweep <= 180) return {start, (start + end) / 2, end};
    // From -90 to 180 the sweep is 270, and the angles become -90, -45, 22.5, 56.25, 118.125 and
    // 180.
    const double m1 = start + (sweep - 180) / 2;
    const double m2 = m1 + (end - 90 - m1) / 2;
    const double m3 = m2 + (end - 90 - m2) / 2;
    const double m4 = m3 + (end - m3) / 2;
    return {start, m1, m2, m3, m4, end};
}

engine::GroupPtr createPieChart(const PieData& data) {
    auto group = engine::Group::make(nullptr);
    std::vector<PieValue> values = data.values;
    // Walks backwards over a copy: erase returns the element after the gap, and the next decrement
    // steps to the one before it.
    for (auto it = values.end(); it != values.begin();) {
        --it;
        if (it->percentage <= 0) it = values.erase(it);
    }
    for (auto& v : values) {
        if (v.percentage == 100) v.percentage = 99.9;  // a full circle is drawn as a 359.64-degree slice
    }
    const engine::Stroke brush{2, {}, "assets/brush.png"};
    // Neighbouring outer points are at most 90 degrees apart for sweeps up to 360. At twice the
    // radius the straight edge between them stays at least 1.41 radii from the centre, so the
    // circle never shows a flat side.
    const double reach = 2 * data.radius;
    double start = -90;
    for (const auto& v : values) {
        const double end = start + v.percentage * 3.6;
        std::vector<engine::Point> pts{{0, 0}};
        for (double a : sliceAngles(start, end)) {
            const double r = a * std::numbers::pi / 180;
            pts.push_back({reach * std::cos(r), reach * std::sin(r)});
        }
        engine::Stroke stroke = brush;
        stroke.color = v.color;
        auto slice = engine::Polygon::make(group, {.vertices = pts, .fill = v.color, .stroke = stroke});
        // Put the polygon's (0, 0) on the group's origin.
        const engine::Point c = slice->vertexCentre();
        slice->setPosition(c.x, c.y);
        start = end;
    }
    engine::Stroke ringStroke = brush;
    auto circle = engine::Circle::make(nullptr, {.x = 0, .y = 0, .radius = data.radius, .stroke = ringStroke});
    applyMaskFromPolygon(group, circle);
    return group;
}

}  // namespace drawKit
