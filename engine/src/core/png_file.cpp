#include "core/png_file.h"

#include <QImageReader>

#include <png.h>

#include <bit>
#include <cstring>

namespace engine::detail {

namespace {

// The header read into `image`; false (and nothing to free) when it fails.
bool beginRead(png_image& image, const std::string& path) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    return png_image_begin_read_from_file(&image, path.c_str()) != 0;
}

}  // namespace

std::optional<PngHeader> readPngHeader(const std::string& path) {
    png_image image;
    if (!beginRead(image, path)) return std::nullopt;
    PngHeader header{QSize(int(image.width), int(image.height)), (image.format & PNG_FORMAT_FLAG_LINEAR) != 0};
    png_image_free(&image);
    return header;
}

std::optional<QImage> readPng(const std::string& path) {
    png_image image;
    if (!beginRead(image, path)) return std::nullopt;
    // libpng's own reader takes 16-bit channels for linear light and would
    // change their values on the way to 8 bits.
    if ((image.format & PNG_FORMAT_FLAG_LINEAR) != 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    const qint64 limit = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (image.width == 0 || image.height == 0 || image.width > 32767 || image.height > 32767 ||
        (limit > 0 && qint64(image.width) * image.height * 4 > limit)) {
        png_image_free(&image);
        return QImage();
    }
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // Blue, green, red, alpha in memory: Qt's 32-bit formats on this byte order.
    static_assert(std::endian::native == std::endian::little);
    image.format = PNG_FORMAT_BGRA;
    QImage pixels(int(image.width), int(image.height), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull()) {
        png_image_free(&image);
        return QImage();
    }
    // Finishing frees what the header read took, whether or not it succeeds.
    if (!png_image_finish_read(&image, nullptr, pixels.bits(), png_int_32(pixels.bytesPerLine()), nullptr))
        return QImage();
    return pixels;
}

}  // namespace engine::detail
