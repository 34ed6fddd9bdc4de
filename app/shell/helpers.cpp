/*
 * Holds rules that work on their arguments alone and keep nothing between calls. parseQueryString
 * collects bracketed items in a BracketTable per name, asks wholeNumber whether a key is a
 * position, and merges the tables into the result at the end. originAllowed cuts the host out of
 * an address and uses isLoopbackIPv4, which relies on split, for numeric hosts.
 */
#include "shell/helpers.h"

#include <engine/platform.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <map>

namespace shell {

double round(double val, std::optional<int> decimal) {
    if (!decimal) return std::floor(val + 0.5);
    // For 1.236 and two decimals, 123.6 + 0.5 is floored to 124, giving 1.24.
    const double p = std::pow(10.0, *decimal);
    return std::floor(val * p + 0.5) / p;
}

// Answers one piece more than there are separators, so an empty text gives one empty piece.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(sep, start);
        if (at == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

namespace {

// A table built from name[key]=value items: keys 1..n become a list.
struct BracketTable {
    std::map<long long, std::string> numbered;
    std::map<std::string, std::string> named;

    // Takes the lowest free number, not one past the highest: with 1 and 3 taken, the value
    // becomes 2.
    void append(std::string v) {
        long long n = 1;
        while (numbered.count(n)) ++n;
        numbered[n] = std::move(v);
    }
    nlohmann::json toJson() const {
        // The map runs in ascending order, so one pass finds gaps. Keys 1 and 2 give a list; keys
        // 1 and 3, or a named key, give an object with text keys.
        bool isList = named.empty();
        long long expect = 1;
        for (const auto& [k, v] : numbered) {
            if (k != expect++) isList = false;
        }
        if (isList) {
            nlohmann::json a = nlohmann::json::array();
            for (const auto& [k, v] : numbered) a.push_back(v);
            return a;
        }
        nlohmann::json o = nlohmann::json::object();
        for (const auto& [k, v] : numbered) o[std::to_string(k)] = v;
        for (const auto& [k, v] : named) o[k] = v;
        return o;
    }
};

std::optional<long long> wholeNumber(const std::string& s) {
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "1a" stays a named key, as does a number too large for
    // long long; "01" counts as 1.
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

}  // namespace

nlohmann::json parseQueryString(const std::string& urlString) {
    nlohmann::json result = nlohmann::json::object();
    const auto q = urlString.find('?');
    if (q == std::string::npos) return result;
    const std::string query = urlString.substr(q + 1);

    std::map<std::string, BracketTable> tables;  // names whose entry is a table
    auto isPlain = [](char c) { return c != '&' && c != '='; };
    std::size_t i = 0;
    while (i < query.size()) {
        if (!isPlain(query[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < query.size() && isPlain(query[j])) ++j;
        // An item needs a name, "=" and at least one value character. In "a=&b=1" the first item
        // is dropped, the delimiters are skipped and b is read.
        if (j + 1 < query.size() && query[j] == '=' && isPlain(query[j + 1])) {
            std::size_t k = j + 1;
            while (k < query.size() && isPlain(query[k])) ++k;
            const std::string name = query.substr(i, j - i);
            // Decoded only after the cut, so an encoded "&" or "=" stays part of the value.
            std::string value = engine::url::decode(query.substr(j + 1, k - j - 1));
            const auto open = name.find('[');
            if (open != std::string::npos && open > 0 && name.back() == ']') {
                const std::string base = engine::url::decode(name.substr(0, open));
                const std::string key = engine::url::decode(name.substr(open + 1, name.size() - open - 2));
                auto& t = tables[base];
                if (key.empty()) {
                    t.append(std::move(value));
                } else if (auto n = wholeNumber(key)) {
                    t.numbered[*n] = std::move(value);
                } else {
                    t.named[key] = std::move(value);
                }
            } else {
                const std::string key = engine::url::decode(name);
                // Otherwise the older table would overwrite this value at the end. A table begun
                // later still does, so the last form used wins.
                tables.erase(key);  // a plain value replaces a table
                result[key] = std::move(value);
            }
            i = k;
            continue;
        }
        i = j;
    }
    // Tables are written once at the end: rebuilding one per item made a
    // long list take quadratic time.
    for (const auto& [base, t] : tables) result[base] = t.toJson();
    return result;
}

double fitFontSize(double size, double limit, double step, const std::function<double(double)>& measure) {
    // A step of 0 or less would keep the loop from ending. At the smallest size the loop stops
    // even if the text is still wider than the limit.
    if (step <= 0) step = 2;
    while (size > kSmallestFontSize && measure(size) > limit) size = std::max(kSmallestFontSize, size - step);
    return size;
}

std::string launchImageFor(int w, int h) {
    // Upper bounds in ascending order; height decides only for widths 321 to 640, where 640 x 960
    // takes the shorter cover.
    if (w <= 320) return "assets/default.png";
    if (w <= 640) return h <= 960 ? "assets/default@2x.png" : "assets/default-568h@2x.png";
    if (w <= 750) return "assets/default-667h@2x.png";
    return "assets/default-736h@3x.png";
}

namespace {
std::string lowerText(std::string s) {
    // The cast matters: tolower is undefined for negative char values, which bytes beyond ASCII
    // can be.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isLoopbackIPv4(const std::string& host) {
    auto parts = split(host, '.');
    if (parts.size() != 4) return false;
    for (const auto& p : parts) {
        // Length and digits are checked first, so stoi below can neither throw nor overflow.
        if (p.empty() || p.size() > 3 || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        if (std::stoi(p) > 255) return false;
    }
    return parts[0] == "127";
}
}  // namespace

bool originAllowed(const std::string& origin) {
    const auto sep = origin.find("://");
    if (sep == std::string::npos) return false;
    const std::string scheme = lowerText(origin.substr(0, sep));
    std::string authority = origin.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // What precedes the last "@" is user information, not the host: "localhost@other" is judged as
    // "other".
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host;
    // An IPv6 host contains colons itself, so it is read up to its bracket; other hosts end at the
    // port's colon.
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(0, close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    host = lowerText(host);
    // Tested before the scheme, so https without a host is refused too.
    if (host.empty()) return false;
    if (scheme == "https") return true;
    if (scheme != "http") return false;
    return host == "localhost" || host == "[::1]" || isLoopbackIPv4(host);
}

}  // namespace shell
