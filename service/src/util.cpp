/*
 * Generates repeatable pseudo-random numbers and checks, parses and encodes text for output. mix64
 * spreads a seed over the generator's four state words; below, unit and, through them, range and
 * WeightedPicker all draw from next, so the order of calls decides every value that follows. The
 * text functions keep no state and work byte by byte. Input that fails a check comes back as false
 * or nullopt, while appendJsonString hands malformed text to jsonText, which substitutes the bad
 * bytes.
 */
#include "util.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

// Each step can be undone (an addition, xor-shifts, odd multipliers), so different inputs give
// different outputs.
uint64_t mix64(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

Rng::Rng(uint64_t seed) {
    uint64_t x = seed;
    // Each output is the next input. The four words cannot all be zero, since mix64(0) is not
    // zero; an all-zero state would make next() return 0 forever.
    for (auto& s : s_) {
        x = mix64(x);
        s = x;
    }
}

// k must lie in 1 to 63: a shift by 64 is undefined.
static inline uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

uint64_t Rng::next() {
    // The result and t are taken from s_[1] before the steps below overwrite it; reordering them
    // changes every generated sequence.
    const uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

// n = 0 would divide by zero. For n = 10 the limit ends in ...610, a multiple of 10, so draws from
// ...610 to ...615 are repeated.
uint64_t Rng::below(uint64_t n) {
    // Rejection sampling keeps the result unbiased.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
    uint64_t v;
    do {
        v = next();
    } while (v >= limit);
    return v % n;
}

// Needs lo <= hi, and hi - lo + 1 must fit an int. range(3, 5) adds below(3), 0 to 2, to 3.
int Rng::range(int lo, int hi) { return lo + static_cast<int>(below(static_cast<uint64_t>(hi - lo + 1))); }

// The top 53 bits, as many as a double holds exactly, divided by 2^53, so 1.0 is not reached.
double Rng::unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

// Running sums: weights 2, 1, 1 become 2, 3, 4. Weights must not be negative, as pick searches a
// sorted list.
WeightedPicker::WeightedPicker(const std::vector<double>& weights) {
    cumulative_.reserve(weights.size());
    double sum = 0;
    for (double w : weights) {
        sum += w;
        cumulative_.push_back(sum);
    }
}

// Needs at least one weight. With sums 2, 3, 4 and unit() at 0.5, r is 2 and the first sum above
// it is at index 1.
size_t WeightedPicker::pick(Rng& rng) const {
    const double r = rng.unit() * cumulative_.back();
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), r);
    // Rounding can bring r up to the last sum, which leaves no greater one.
    if (it == cumulative_.end()) --it;
    return static_cast<size_t>(it - cumulative_.begin());
}

bool validUtf8(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == 0) return false;  // a NUL byte is never a legitimate parameter
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end is
        // refused without reading past it.
        if (i + static_cast<size_t>(len) > n) return false;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject overlong forms, surrogates and values beyond Unicode.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

std::optional<long long> parseInt(std::string_view s) {
    // At most 18 characters, sign included, so the value stays below 10^18 and the sum below
    // cannot overflow.
    if (s.empty() || s.size() > 18) return std::nullopt;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-') {
        neg = true;
        i = 1;
        if (s.size() == 1) return std::nullopt;
    }
    long long v = 0;
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return std::nullopt;
        v = v * 10 + (s[i] - '0');
    }
    return neg ? -v : v;
}

std::vector<std::string> splitComma(std::string_view s) {
    std::vector<std::string> out;
    size_t start = 0;
    // With <=, a start equal to the size still yields the empty last piece, which is then dropped:
    // "a, ,b," gives "a" and "b".
    while (start <= s.size()) {
        size_t pos = s.find(',', start);
        if (pos == std::string_view::npos) pos = s.size();
        std::string piece = trim(s.substr(start, pos - start));
        if (!piece.empty()) out.push_back(std::move(piece));
        start = pos + 1;
    }
    return out;
}

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
    return std::string(s.substr(b, e - b));
}

std::string toHex(const unsigned char* data, size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out(n * 2, '0');
    for (size_t i = 0; i < n; ++i) {
        out[2 * i] = digits[data[i] >> 4];
        out[2 * i + 1] = digits[data[i] & 15];
    }
    return out;
}

std::string jsonText(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

void appendJsonString(std::string& out, std::string_view s) {
    // Text that is not UTF-8 takes jsonText's replacement of the bad bytes.
    if (!validUtf8(s)) {
        out += jsonText(json(std::string(s)));
        return;
    }
    // In UTF-8 a byte below 0x80 is a code point of its own: what jsonText
    // escapes are the quote, the backslash and the control characters.
    out += '"';
    for (const char ch : s) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the <= 0x1F test
        // below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (c <= 0x1F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
}

std::string htmlEscape(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 16);
    // One pass over the input, so the ampersands of inserted entities are not escaped again.
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string urlEncode(std::string_view s) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 within 0 to 15 as an index: a space becomes %20.
    for (unsigned char c : s) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

bool hostHeaderValid(std::string_view host) {
    if (host.empty() || host.size() > 260) return false;
    std::string_view name = host, port;
    if (host.front() == '[') {
        // A closing bracket at 3 or later means at least two characters inside, as in "[::]".
        const size_t close = host.find(']');
        if (close == std::string_view::npos || close < 3) return false;
        for (char c : host.substr(1, close - 1))
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        name = {};
        // In both branches port keeps its leading colon, so an empty port means none was given.
        port = host.substr(close + 1);
        if (!port.empty() && port.front() != ':') return false;
    } else {
        const size_t colon = host.find(':');
        name = host.substr(0, colon);
        if (colon != std::string_view::npos) port = host.substr(colon);
        if (name.empty() || name.front() == '.' || name.front() == '-') return false;
        for (char c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    }
    if (port.empty()) return true;
    // Six characters are the colon and five digits. A lone ":" parses as nullopt, and the && below
    // then stops before port[1] is read.
    const auto number = port.size() <= 6 ? parseInt(port.substr(1)) : std::nullopt;
    return number && *number >= 1 && *number <= 65535 && port[1] != '-';
}

// Wall-clock time, which can jump when the system clock is set.
int64_t nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t nowSeconds() { return nowMillis() / 1000; }

std::string isoTimeUtc(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r fills the caller's tm rather than a shared static one, so threads do not overwrite
    // each other's result.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}
