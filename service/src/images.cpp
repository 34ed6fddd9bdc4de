/*
 * Draws pictures into an RGB byte buffer, compresses them to JPEG in memory, and writes PDF files
 * as text. The shape methods of Canvas all end in pixel, which does the clipping, so shapes may
 * run past the edge and later ones paint over earlier ones. captchaJpeg and coverPicture seed an
 * Rng from their argument, so adding, removing or moving one draw changes what is drawn after it.
 * simplePdf does not use the canvas; it records byte offsets while it appends objects.
 */
#include "images.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>  // needs size_t and FILE declared first

#include "util.h"

Canvas::Canvas(int w, int h, uint8_t r, uint8_t g, uint8_t b) : width(w), height(h), rgb(static_cast<size_t>(w * h * 3)) {
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = r;
        rgb[i + 1] = g;
        rgb[i + 2] = b;
    }
}

void Canvas::pixel(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    // Rows are stored top to bottom, three bytes a pixel: on a canvas 100 wide, (2, 1) starts at
    // byte (1 * 100 + 2) * 3 = 306.
    const size_t i = static_cast<size_t>((y * width + x) * 3);
    rgb[i] = r;
    rgb[i + 1] = g;
    rgb[i + 2] = b;
}

void Canvas::line(double x0, double y0, double x1, double y1, int thickness, uint8_t r, uint8_t g, uint8_t b) {
    const double len = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    // One step for each pixel of the longer axis leaves no gaps between whole coordinates; the
    // minimum of 1 avoids dividing by zero when both ends coincide.
    const int steps = std::max(1, static_cast<int>(len));
    for (int i = 0; i <= steps; ++i) {
        const double t = static_cast<double>(i) / steps;
        const int x = static_cast<int>(x0 + (x1 - x0) * t);
        const int y = static_cast<int>(y0 + (y1 - y0) * t);
        for (int dx = 0; dx < thickness; ++dx)
            for (int dy = 0; dy < thickness; ++dy) pixel(x + dx, y + dy, r, g, b);
    }
}

void Canvas::rect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    for (int yy = y; yy < y + h; ++yy)
        for (int xx = x; xx < x + w; ++xx) pixel(xx, yy, r, g, b);
}

void Canvas::circle(int cx, int cy, int radius, uint8_t r, uint8_t g, uint8_t b) {
    for (int y = -radius; y <= radius; ++y)
        for (int x = -radius; x <= radius; ++x)
            if (x * x + y * y <= radius * radius) pixel(cx + x, cy + y, r, g, b);
}

namespace {
// 5 x 7 bitmaps of the digits, one row per byte, high bit on the left.
const uint8_t kDigits[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};
}  // namespace

void Canvas::digit(int ch, int x, int y, int scale, double shear, uint8_t r, uint8_t g, uint8_t b) {
    if (ch < 0 || ch > 9) return;
    for (int row = 0; row < 7; ++row)
        for (int col = 0; col < 5; ++col)
            if (kDigits[ch][row] & (0x10 >> col)) {
                // The slant grows towards the top: with shear 0.25 and scale 4, row 0 moves 7
                // pixels right and row 6 moves 1.
                const int px = x + col * scale + static_cast<int>(shear * (7 - row) * scale);
                rect(px, y + row * scale, scale, scale, r, g, b);
            }
}

std::string encodeJpeg(const Canvas& c, int quality) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    // With a null buffer and size 0, jpeg_mem_dest allocates the memory itself and leaves freeing
    // it to the caller.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(c.width);
    cinfo.image_height = static_cast<JDIMENSION>(c.height);
    cinfo.input_components = 3;
    // jpeg_set_defaults chooses its settings from the input colour space, so this comes before it;
    // the quality comes after it, because the defaults would reset it.
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&c.rgb[static_cast<size_t>(cinfo.next_scanline) * c.width * 3]);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // buffer and size are final only after this call, which flushes the last bytes. Destroying the
    // compressor does not release the buffer, so it is copied and then freed separately.
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::string captchaJpeg(const std::string& digits, uint64_t noiseSeed) {
    Rng rng(noiseSeed);
    Canvas c(100, 40, 238, 242, 246);
    for (int i = 0; i < 120; ++i)  // speckles
        c.pixel(static_cast<int>(rng.below(100)), static_cast<int>(rng.below(40)), static_cast<uint8_t>(rng.range(120, 200)),
                static_cast<uint8_t>(rng.range(120, 200)), static_cast<uint8_t>(rng.range(120, 200)));
    // Digits start about 22 pixels apart and are 20 wide before slanting, so four fill the canvas:
    // the fourth starts near 8 + 3 * 22 = 74 and ends near 94.
    for (size_t i = 0; i < digits.size(); ++i) {
        const int x = 8 + static_cast<int>(i) * 22 + rng.range(-2, 2);
        const int y = 6 + rng.range(-3, 4);
        c.digit(digits[i] - '0', x, y, 4, (rng.unit() - 0.5) * 0.5, static_cast<uint8_t>(rng.range(10, 90)),
                static_cast<uint8_t>(rng.range(30, 110)), static_cast<uint8_t>(rng.range(60, 160)));
    }
    for (int i = 0; i < 4; ++i)  // strike-through lines
        c.line(rng.range(0, 30), rng.range(0, 39), rng.range(70, 99), rng.range(0, 39), 1,
               static_cast<uint8_t>(rng.range(60, 160)), static_cast<uint8_t>(rng.range(60, 160)),
               static_cast<uint8_t>(rng.range(60, 160)));
    return encodeJpeg(c, 85);
}

Canvas coverPicture(uint32_t postId, int size) {
    Rng rng(mix64(postId));
    const uint8_t base[3] = {static_cast<uint8_t>(rng.range(20, 90)), static_cast<uint8_t>(rng.range(60, 130)),
                             static_cast<uint8_t>(rng.range(120, 200))};
    Canvas c(size, size, base[0], base[1], base[2]);
    for (int y = 0; y < size; ++y)  // vertical gradient
        for (int x = 0; x < size; ++x) {
            // t stays below 1, so no channel passes 255. A base red of 40 at half height becomes
            // 40 + 215 * 0.5 * 0.5 = 93.75, stored as 93.
            const double t = static_cast<double>(y) / size;
            c.pixel(x, y, static_cast<uint8_t>(base[0] + (255 - base[0]) * t * 0.5),
                    static_cast<uint8_t>(base[1] + (255 - base[1]) * t * 0.4),
                    static_cast<uint8_t>(base[2] + (255 - base[2]) * t * 0.3));
        }
    // One draw a statement: the picture must not depend on the order in
    // which the compiler evaluates function arguments.
    for (int i = 0; i < 6; ++i) {
        const auto b = static_cast<uint8_t>(rng.range(150, 255));
        const auto g = static_cast<uint8_t>(rng.range(150, 255));
        const auto r = static_cast<uint8_t>(rng.range(150, 255));
        const int radius = rng.range(size / 12, size / 4);
        const int y = rng.range(0, size);
        const int x = rng.range(0, size);
        c.circle(x, y, radius, r, g, b);
    }
    // A small bar chart, the house motif of the articles.
    const int bars = 5;
    for (int i = 0; i < bars; ++i) {
        const int h = rng.range(size / 8, size / 2);
        // Multiplying i by size before dividing keeps rounding from adding up across the bars. At
        // size 700 they start at 87, 187, 287, 387 and 487, are 70 wide and stand on row 630.
        c.rect(size / 8 + i * size / 7, size - size / 10 - h, size / 10, h, 255, 255, 255);
    }
    return c;
}

std::string coverJpeg(uint32_t postId, int size) {
    return encodeJpeg(coverPicture(postId, size), 82);
}

namespace {

// Writes each character as four hex digits, the two-byte form that the font encoding in simplePdf
// reads. The bytes E4 B8 AD build up 0x4, 0x138 and then 0x4E2D, written as 4E2D.
std::string ucs2Hex(const std::string& utf8) {
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        uint32_t cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c >> 5) == 6) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c >> 4) == 14) {
            cp = c & 0x0F;
            len = 3;
        } else {
            // Characters of four bytes lie above U+FFFF and do not fit in four hex digits, so one
            // is skipped whole and written as a single '?', 003F.
            cp = '?';
            len = 4;
        }
        for (int k = 1; k < len && i + static_cast<size_t>(k) < utf8.size(); ++k)
            if (len < 4) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(len);
        if (cp > 0xFFFF) cp = '?';
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04X", cp);
        out += buf;
    }
    return out;
}

}  // namespace

std::string simplePdf(const std::string& title, const std::vector<std::string>& lines) {
    std::string content = "BT /F1 20 Tf 56 780 Td <" + ucs2Hex(title) + "> Tj ET\n";
    int y = 740;
    for (const std::string& line : lines) {
        // PDF coordinates start at the bottom left, so y falls from line to line. From 740 in
        // steps of 22 the last line sits at 80, which makes 31 lines; further ones are dropped.
        if (y < 60) break;
        content += "BT /F1 12 Tf 56 " + std::to_string(y) + " Td <" + ucs2Hex(line) + "> Tj ET\n";
        y -= 22;
    }
    // Position decides the number: the entry at index i becomes object i + 1, and references such
    // as 4 0 R rely on that, so inserting or reordering entries means renumbering them.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 5 0 R >> >> "
        "/Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type0 /BaseFont /STSong-Light /Encoding /UniGB-UCS2-H /DescendantFonts [6 0 R] >>",
        "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /STSong-Light "
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (GB1) /Supplement 2 >> /FontDescriptor 7 0 R >>",
        "<< /Type /FontDescriptor /FontName /STSong-Light /Flags 6 /FontBBox [-25 -254 1000 880] /ItalicAngle 0 "
        "/Ascent 880 /Descent -120 /CapHeight 880 /StemV 93 >>",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char buf[32];
        // The format fixes each entry at 20 bytes, hence the padding to ten digits and the space
        // before the newline.
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", off);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}
