/*
 * Guards the step from server text to JSON, then reads the decoded value without exceptions for a
 * missing or mistyped field. decodeAnswer runs its checks from cheapest to dearest. field and
 * listOf return references, either into the caller's value or to a shared static fallback, so
 * lookups chain without null checks. The success functions, namedEntries and serverMessage are
 * built on them, and the source value must outlive a returned reference or pointer.
 */
#include "shell/answer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "shell/serverText.h"

using nlohmann::json;

namespace shell {

int jsonDepth(std::string_view text, int limit) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                if (deepest > limit) return limit + 1;
                break;
            case ']':
            case '}':
                // Stops stray closing brackets from driving the depth negative, which would hide
                // the same number of levels opened later.
                if (depth > 0) --depth;
                break;
            default: break;
        }
    }
    return deepest;
}

std::optional<json> decodeAnswer(std::string_view text, const AnswerLimits& limits) {
    if (text.size() > limits.maxBytes) return std::nullopt;
    // Measured before parsing, so text nested too deeply never becomes a value that later copies
    // and dumps would recurse through.
    if (jsonDepth(text, limits.maxDepth) > limits.maxDepth) return std::nullopt;
    // With `false` as the last argument a syntax error yields a discarded value instead of an
    // exception.
    json decoded = json::parse(text.begin(), text.end(), nullptr, false);
    if (decoded.is_discarded()) return std::nullopt;
    return decoded;
}

// A missing key and an explicit null look the same to callers. The lookup uses find on a const
// object, so it never inserts the key.
const json& field(const json& obj, std::string_view key) {
    static const json none;
    if (!obj.is_object()) return none;
    auto it = obj.find(key);
    return it == obj.end() ? none : *it;
}

bool hasField(const json& obj, std::string_view key) { return !field(obj, key).is_null(); }

const json& listOf(const json& v) {
    static const json empty = json::array();
    return v.is_array() ? v : empty;
}

namespace {
std::string plainNumber(double v) {
    char buf[64];
    // Whole values take "%.0f" because "%g" keeps six significant digits and would print 1234567
    // as 1.23457e+06. Below 1e15 a double holds every whole number exactly. 37.50 takes the other
    // branch and prints as 37.5.
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15) {
        std::snprintf(buf, sizeof buf, "%.0f", v);
    } else {
        std::snprintf(buf, sizeof buf, "%g", v);
    }
    return buf;
}
}  // namespace

std::string valueText(const json& v) {
    if (v.is_string()) return v.get_ref<const std::string&>();
    if (v.is_number()) return plainNumber(v.get<double>());
    if (v.is_null()) return {};
    return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::string> textOf(const json& v) {
    if (v.is_string()) return v.get_ref<const std::string&>();
    if (v.is_number()) return plainNumber(v.get<double>());
    return std::nullopt;
}

std::optional<double> numberOf(const json& v) {
    double d = 0;
    if (v.is_number()) {
        d = v.get<double>();
    } else if (v.is_string()) {
        const std::string& s = v.get_ref<const std::string&>();
        // from_chars skips no spaces and takes no plus sign, so "12" is read while " 12", "+12"
        // and "12%" give nothing.
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
        if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Needed for texts: from_chars also accepts "inf" and "nan".
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

std::optional<long long> countOf(const json& v) {
    // nlohmann also reports unsigned values as integers, so this test comes first and compares
    // them at full width before the conversion to signed.
    if (v.is_number_unsigned()) {
        const auto n = v.get<std::uint64_t>();
        if (n > static_cast<std::uint64_t>(kMaxCount)) return std::nullopt;
        return static_cast<long long>(n);
    }
    if (v.is_number_integer()) {
        const auto n = v.get<std::int64_t>();
        if (n < 0 || n > kMaxCount) return std::nullopt;
        return n;
    }
    // Fractions and texts end up here: "57" gives 57, 57.5 fails the floor test. The range is
    // checked before the cast, since casting a double that long long cannot hold is undefined.
    const std::optional<double> d = numberOf(v);
    if (!d || *d < 0 || *d > static_cast<double>(kMaxCount) || *d != std::floor(*d)) return std::nullopt;
    return static_cast<long long>(*d);
}

bool isTrue(const json& v) { return v.is_boolean() && v.get<bool>(); }

bool isSuccess(const json& result) { return isTrue(field(result, "success")); }

// Returns the whole `response`, not its `list`. The pointer leads into `result` and is valid only
// as long as that value lives unchanged.
const json* successPage(const json& result) {
    if (!isSuccess(result)) return nullptr;
    const json& response = field(result, "response");
    return field(response, "list").is_array() ? &response : nullptr;
}

const json* successList(const json& result) {
    if (!isSuccess(result)) return nullptr;
    const json& response = field(result, "response");
    return response.is_array() ? &response : nullptr;
}

// Objects keep all their keys but use up a level. With maxEntries 2, {"list":[1,2,3]} becomes
// {"list":[1,2]} at depth 2; at depth 1 the list is reached with depth 0 and copied whole.
json firstEntries(const json& v, std::size_t maxEntries, int depth) {
    if (depth <= 0 || !v.is_structured()) return v;
    if (v.is_array()) {
        json out = json::array();
        for (std::size_t i = 0; i < v.size() && i < maxEntries; ++i) out.push_back(firstEntries(v[i], maxEntries, depth - 1));
        return out;
    }
    json out = json::object();
    for (auto it = v.begin(); it != v.end(); ++it) out[it.key()] = firstEntries(*it, maxEntries, depth - 1);
    return out;
}

// Skipped entries do not count towards maxEntries, so a nameless one leaves room for a later one.
// A numeric name passes as its text, and the id is copied, so the result does not depend on
// `list`.
std::vector<NamedEntry> namedEntries(const json& list, std::size_t maxEntries, std::size_t maxChars) {
    std::vector<NamedEntry> out;
    for (const auto& entry : listOf(list)) {
        if (out.size() >= maxEntries) break;
        const auto name = textOf(field(entry, "name"));
        if (!name || name->empty()) continue;
        out.push_back({cutText(*name, maxChars), field(entry, "id")});
    }
    return out;
}

// Unlike messageText, an empty or non-text `message` falls through to `error` here. The null
// returned at the end makes messageText choose its default.
json serverMessage(const json& result) {
    for (const char* key : {"message", "error"}) {
        const json& m = field(result, key);
        if (m.is_string() && !m.get_ref<const std::string&>().empty()) return m;
    }
    return json();
}

}  // namespace shell
