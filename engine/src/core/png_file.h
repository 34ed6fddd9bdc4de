// PNG files read with libpng's own reader, not through Qt's image plugins:
// the first frame's picture is read on a thread of its own before the
// application object exists, and the plugin machinery is made with it.
#pragma once
#include <QImage>
#include <QSize>

#include <optional>
#include <string>

namespace engine::detail {

struct PngHeader {
    QSize size{};              // in pixels
    bool sixteenBits = false;  // 16 bits a channel: left to Qt's reader, which keeps them
};

// What the file's header says; none when the file is not a PNG or its header
// cannot be read.
std::optional<PngHeader> readPngHeader(const std::string& path);
// The pixels of a PNG of up to 8 bits a channel, exactly as Qt's reader
// gives them but in the formats drawn fastest: RGB32 when nothing can be
// transparent, ARGB32 (not premultiplied) otherwise. None when the file is
// not one libpng reads here (not a PNG, or 16 bits a channel): Qt's turn. A
// null image when it is one but cannot be read whole, or would take more
// memory than Qt allows an image.
std::optional<QImage> readPng(const std::string& path);

}  // namespace engine::detail
