// The pixels behind a DecodedImage: decoded on a worker thread, reduced to
// what they are drawn with, and the picture's natural size in units.
#pragma once
#include <engine/display.h>

#include <QImage>

namespace engine::detail {

struct DecodedPixels {
    QImage image{};
    double width = 0, height = 0;  // the file's natural size in content units
};

}  // namespace engine::detail
