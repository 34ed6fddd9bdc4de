// The pixels behind a DecodedImage: decoded on a worker thread, reduced to
// what they are drawn with, and the picture's natural size in units. An Image
// made from one draws these pixels and holds them while it lives; each alive
// counts in decodedPictures().
#pragma once
#include <engine/display.h>

#include <QImage>

namespace engine::detail {

struct DecodedPixels {
    DecodedPixels();
    ~DecodedPixels();
    DecodedPixels(const DecodedPixels&) = delete;
    DecodedPixels& operator=(const DecodedPixels&) = delete;

    QImage image{};
    double width = 0, height = 0;  // the file's natural size in content units
};

}  // namespace engine::detail
