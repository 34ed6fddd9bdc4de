// Reading the artwork manifest: one output image per line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace assetgen {

struct Entry {
    std::string name;     // file name under assets/, e.g. "icon_back.png"
    std::string source;   // SVG file name under the source folder
    int width = 0;        // size at scale 1 (content units = pixels at 1x)
    int height = 0;
    std::vector<int> scales;  // 1, and 2 / 3 when "@2x" / "@3x" files are made
    int line = 0;

    bool jpeg() const;
};

struct Manifest {
    std::vector<Entry> entries;
};

struct Output {
    std::string path;  // "assets/NAME" or "assets/STEM@2x.EXT", relative to OUT_DIR
    int width = 0;
    int height = 0;
};

// Parses manifest text; on failure answers nullopt and sets `error` to
// "LINE: what is wrong".
std::optional<Manifest> parseManifest(const std::string& text, std::string& error);
std::optional<Manifest> readManifest(const std::string& path, std::string& error);

// "icon.png" at scale 2 -> "icon@2x.png".
std::string variantName(const std::string& name, int scale);

// Every file one entry produces, scale 1 first.
std::vector<Output> outputsOf(const Entry& entry);

}  // namespace assetgen
