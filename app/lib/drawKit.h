// Drawing helpers: clipping an object to a polygon through an image mask,
// and the pie slices of the statistics charts.
#pragma once
#include <engine/display.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drawKit {

// Smallest power of two (1, 2, 4, ...) not below `v`.
int nextPowerOfTwo(double v);

// Clips `object` to the shape of `polygon`: the polygon is drawn white on
// black, captured as the image file `maskName` ("mask.jpg" when absent) in
// the documents folder and set as the object's mask. The polygon is deleted.
void applyMaskFromPolygon(const engine::ObjectPtr& object, const std::shared_ptr<engine::DisplayObject>& polygon,
                          const std::optional<std::string>& maskName = std::nullopt);

struct PieValue {
    double percentage = 0;  // 0..100
    engine::Color color{};
};
struct PieData {
    double radius = 80;
    std::vector<PieValue> values;
};

// Outer points (angles in degrees, clockwise from the x axis on screen) of
// one slice polygon from `start` to `end`; the centre is not included.
std::vector<double> sliceAngles(double start, double end);

// A group holding the slices, centred on its origin, clipped to a circle.
engine::GroupPtr createPieChart(const PieData& data);

}  // namespace drawKit
