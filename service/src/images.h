// Pictures the service draws itself: captcha images, article cover pictures
// and the PDF reports. Plain pixel buffers encoded with libjpeg, and PDF text
// written by hand, so no windowing library is needed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Canvas {
    int width, height;
    std::vector<uint8_t> rgb;  // width * height * 3
    Canvas(int w, int h, uint8_t r, uint8_t g, uint8_t b);
    void pixel(int x, int y, uint8_t r, uint8_t g, uint8_t b);
    void line(double x0, double y0, double x1, double y1, int thickness, uint8_t r, uint8_t g, uint8_t b);
    void rect(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
    void circle(int cx, int cy, int radius, uint8_t r, uint8_t g, uint8_t b);
    // Seven-segment-free bitmap digit, scaled and sheared.
    void digit(int ch, int x, int y, int scale, double shear, uint8_t r, uint8_t g, uint8_t b);
};

std::string encodeJpeg(const Canvas& c, int quality);

// A captcha of the given digits with noise lines and dots; the noise comes from
// `noiseSeed` so every image differs.
std::string captchaJpeg(const std::string& digits, uint64_t noiseSeed);
// An abstract cover picture for an article, drawn from its id alone.
Canvas coverPicture(uint32_t postId, int size);
std::string coverJpeg(uint32_t postId, int size);

// A one-page PDF with a title and lines of text; Chinese text uses the
// standard CJK font every PDF reader supplies (no font is embedded).
std::string simplePdf(const std::string& title, const std::vector<std::string>& lines);
