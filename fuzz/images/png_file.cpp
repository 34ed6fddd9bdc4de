// Any bytes as a picture file, read the way the engine reads pictures: a
// captcha image arrives from the server as such a file. What the header
// calls a PNG gives a picture of that size in one of the two formats, or a
// clean failure.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "check.h"
#include "core/png_file.h"

namespace {

const std::string& picturePath() {
    static const std::string path = [] {
        char dir[] = "/tmp/fuzz_png_file_XXXXXX";
        const char* made = mkdtemp(dir);
        if (!made) std::abort();
        return std::string(made) + "/picture.png";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = picturePath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    const bool written = std::fwrite(data, 1, size, f) == size;
    if (std::fclose(f) != 0 || !written) return 0;

    const auto header = engine::detail::readPngHeader(path);
    const auto png = engine::detail::readPng(path);
    FUZZ_CHECK(png.has_value() == (header && !header->sixteenBits), "taken %d, header %d", int(png.has_value()),
               int(header.has_value()));
    if (!png || png->isNull()) return 0;
    const QImage& picture = *png;
    FUZZ_CHECK(picture.size() == header->size, "%dx%d read for %dx%d", picture.width(), picture.height(),
               header->size.width(), header->size.height());
    FUZZ_CHECK(picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32,
               "format %d", int(picture.format()));
    return 0;
}
