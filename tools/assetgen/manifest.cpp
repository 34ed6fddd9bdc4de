/*
 * Turns manifest text into checked entries and works out which files each entry yields.
 * readManifest loads a file and passes its text to parseManifest, which checks the fields with the
 * small helpers and gives up at the first bad line. The parser also calls outputsOf, so that two
 * entries cannot claim the same output path.
 */
#include "manifest.h"

#include <fstream>
#include <set>
#include <sstream>

namespace assetgen {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The five-character limit keeps std::stoi in range: the largest value is 99999, and three times
// that still fits an int.
bool positiveInt(const std::string& s, int& value) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    value = std::stoi(s);
    return value > 0;
}

// Appends to `scales`, which must start out empty. 1 has to come first: 1,3 passes, 2,1 does not.
bool parseScales(const std::string& s, std::vector<int>& scales) {
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ',')) {
        if (part != "1" && part != "2" && part != "3") return false;
        const int v = part[0] - '0';
        for (int seen : scales)
            if (seen == v) return false;
        scales.push_back(v);
    }
    return !scales.empty() && scales.front() == 1;
}

// With no slash allowed and no leading dot, a name cannot lead out of its folder.
bool safeFileName(const std::string& s) {
    if (s.empty() || s[0] == '.') return false;
    for (char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.' || c == '@';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool Entry::jpeg() const { return endsWith(name, ".jpg"); }

std::optional<Manifest> parseManifest(const std::string& text, std::string& error) {
    Manifest manifest;
    std::set<std::string> produced;
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    auto fail = [&](const std::string& why) {
        error = std::to_string(number) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(lines, raw)) {
        ++number;
        // Without a '#', find gives npos and substr keeps the whole line.
        const auto hash = raw.find('#');
        std::istringstream fields(raw.substr(0, hash));
        std::vector<std::string> f;
        for (std::string word; fields >> word;) f.push_back(word);
        if (f.empty()) continue;
        if (f.size() != 4 && f.size() != 5)
            return fail("expected NAME SOURCE WIDTH HEIGHT [SCALES]");

        Entry e;
        e.line = number;
        e.name = f[0];
        e.source = f[1];
        if (!safeFileName(e.name) || !(endsWith(e.name, ".png") || endsWith(e.name, ".jpg")))
            return fail("bad output name '" + e.name + "'");
        if (!safeFileName(e.source) || !endsWith(e.source, ".svg"))
            return fail("bad source name '" + e.source + "'");
        if (!positiveInt(f[2], e.width) || !positiveInt(f[3], e.height))
            return fail("bad size '" + f[2] + " " + f[3] + "'");
        // Reading f[4] in the message is fine: the default list always parses, so only a given
        // fifth field can fail.
        if (!parseScales(f.size() == 5 ? f[4] : "1,2,3", e.scales))
            return fail("bad scales '" + f[4] + "' (a list such as 1 or 1,2,3)");
        for (const auto& out : outputsOf(e))
            if (!produced.insert(out.path).second) return fail(out.path + " is produced twice");
        manifest.entries.push_back(std::move(e));
    }
    return manifest;
}

std::optional<Manifest> readManifest(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto manifest = parseManifest(text.str(), error);
    // Turns "3: why" into "PATH:3: why".
    if (!manifest) error = path + ":" + error;
    return manifest;
}

std::string variantName(const std::string& name, int scale) {
    if (scale == 1) return name;
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + "@" + std::to_string(scale) + "x" + name.substr(dot);
}

std::vector<Output> outputsOf(const Entry& entry) {
    std::vector<Output> outs;
    for (int s : entry.scales)
        outs.push_back({"assets/" + variantName(entry.name, s), entry.width * s, entry.height * s});
    return outs;
}

}  // namespace assetgen
