// Small value types shared by the whole engine API. Content units throughout:
// the logical screen is device().contentWidth units wide (the client's ContentMetrics); y grows downwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    static constexpr Color rgb(int r, int g, int b, float a = 1.0f) {
        return Color{r / 255.0f, g / 255.0f, b / 255.0f, a};
    }
    static constexpr Color gray(float v, float a = 1.0f) { return Color{v, v, v, a}; }
    bool operator==(const Color&) const = default;
};

struct Point {
    double x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0, height = 0;
};

// Axis-aligned box in screen (content) coordinates.
struct Bounds {
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool contains(double x, double y) const { return x >= xMin && x <= xMax && y >= yMin && y <= yMax; }
    // Closed rectangles: touching edges intersect.
    bool intersects(const Bounds& o) const {
        return xMin <= o.xMax && o.xMin <= xMax && yMin <= o.yMax && o.yMin <= yMax;
    }
};

struct Font {
    double size = 14;
    bool bold = false;
    std::string family{};  // empty: the app's default family
    static Font regular(double size) { return Font{size, false, {}}; }
    static Font boldFont(double size) { return Font{size, true, {}}; }
};

enum class Align { Left, Center, Right };

}  // namespace engine
