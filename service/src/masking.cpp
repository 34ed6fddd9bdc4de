/*
 * Turns a request body into JSON that can be logged without its secrets. loggedBody parses the
 * text and returns a short note with the size when it is not JSON or is nested too deep. Otherwise
 * maskSecrets edits the parsed copy, and only after the depth has been measured on the text.
 */
#include "masking.h"

#include <algorithm>
#include <vector>

// The whole key must match, with only ASCII letters folded: "Token" counts, "token2" does not.
bool isSecretKey(std::string_view key) {
    auto equalsFolded = [key](std::string_view lower) {
        if (key.size() != lower.size()) return false;
        for (size_t i = 0; i < key.size(); ++i) {
            char c = key[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != lower[i]) return false;
        }
        return true;
    };
    return equalsFolded("password") || equalsFolded("comfirm") || equalsFolded("token") || equalsFolded("captcha") ||
           equalsFolded("verify") || equalsFolded("code");
}

void maskSecrets(json& value) {
    // The pointers stay valid because values are replaced in place and no element is added or
    // removed. A value under a secret key is replaced whole, even an object, and is not queued.
    std::vector<json*> pending{&value};
    while (!pending.empty()) {
        json& j = *pending.back();
        pending.pop_back();
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (isSecretKey(it.key())) it.value() = "***";
                else if (it.value().is_structured()) pending.push_back(&it.value());
            }
        } else if (j.is_array()) {
            for (json& item : j)
                if (item.is_structured()) pending.push_back(&item);
        }
    }
}

// Brackets inside strings do not count: {"a":["[",{}]} gives 3, and a bare number gives 0.
int jsonNestingDepth(std::string_view text) {
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped) escaped = false;
            else if (c == '\\') escaped = true;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') deepest = std::max(deepest, ++depth);
        else if ((c == ']' || c == '}') && depth > 0) --depth;
    }
    return deepest;
}

json loggedBody(const std::string& body) {
    if (body.empty()) return nullptr;
    const std::string size = std::to_string(body.size()) + " bytes";
    // The parser keeps its own stack, so parsing any depth is safe; only the
    // copies and prints below would recurse.
    json parsed = json::parse(body, nullptr, false);
    if (parsed.is_discarded()) return "(not JSON, " + size + ")";
    if (jsonNestingDepth(body) > kMaxLoggedDepth)
        return "(JSON nested deeper than " + std::to_string(kMaxLoggedDepth) + " levels, " + size + ")";
    maskSecrets(parsed);
    return parsed;
}
