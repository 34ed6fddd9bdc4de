// Small helpers shared by the whole service: a portable deterministic random
// generator, UTF-8 checks, number parsing and JSON output that cannot throw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

using json = nlohmann::json;

// xoshiro256** seeded through splitmix64. The standard library's
// distributions differ between implementations, so the generator and its range
// helpers are our own: the same seed gives the same data everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed);
    uint64_t next();
    // Uniform in [0, n); n must be positive.
    uint64_t below(uint64_t n);
    int range(int lo, int hi);  // inclusive
    double unit();              // [0, 1)
    bool chance(double p) { return unit() < p; }

private:
    uint64_t s_[4];
};

uint64_t mix64(uint64_t x);

// Picks an index with probability proportional to precomputed weights.
class WeightedPicker {
public:
    WeightedPicker() = default;
    explicit WeightedPicker(const std::vector<double>& weights);
    size_t pick(Rng& rng) const;

private:
    std::vector<double> cumulative_;
};

bool validUtf8(std::string_view s);
// Parses a whole decimal integer (optional leading '-'); nothing else allowed.
std::optional<long long> parseInt(std::string_view s);
std::vector<std::string> splitComma(std::string_view s);
std::string trim(std::string_view s);
std::string toHex(const unsigned char* data, size_t n);
std::string jsonText(const json& j);  // never throws on bad UTF-8
// Appends the string as jsonText writes it (quoted, escaped), without a JSON value.
void appendJsonString(std::string& out, std::string_view s);
std::string htmlEscape(std::string_view s);
std::string urlEncode(std::string_view s);  // every byte but unreserved ASCII
// A Host header fit to stand in a link: a name of letters, digits, "-" and
// ".", or a bracketed IPv6 address, with an optional port 1 to 65535.
bool hostHeaderValid(std::string_view host);
int64_t nowMillis();
int64_t nowSeconds();
std::string isoTimeUtc(int64_t seconds);
