#include "scenes/search/keywordHistory.h"

#include <algorithm>

#include "shell/answer.h"
#include "shell/entityKinds.h"

namespace keywordHistory {

using nlohmann::json;

json empty() {
    json h = json::object();
    for (const auto& kind : shell::kEntityKinds) h[kind.key] = json::array();
    return h;
}

// Keeps the keyword texts of a category as read; anything else in the
// array cannot be shown as a row.
static json keywordsOf(const json& value) {
    json out = json::array();
    if (!value.is_array()) return out;
    for (const auto& v : value)
        if (v.is_string()) out.push_back(v);
    return out;
}

json read(const std::optional<std::string>& fileContent, const json& held) {
    if (!fileContent) return held.is_object() ? held : empty();
    // A file that is too large, nests too deep or is not JSON is no history.
    const std::optional<json> parsed = shell::decodeAnswer(*fileContent);
    if (!parsed || !parsed->is_object()) return empty();
    const json& decoded = *parsed;
    json h = json::object();
    for (const auto& kind : shell::kEntityKinds) {
        const auto it = decoded.find(kind.key);
        h[kind.key] = it == decoded.end() ? json::array() : keywordsOf(*it);
    }
    return h;
}

void remember(json& history, const std::string& category, const std::string& keyword) {
    if (!history.is_object()) history = empty();
    json& list = history[category];
    if (!list.is_array()) list = json::array();
    json next = json::array({keyword});
    for (const auto& v : list)
        if (!(v.is_string() && v.get<std::string>() == keyword)) next.push_back(v);
    while (next.size() > kMaxKeywords) next.erase(next.size() - 1);
    list = std::move(next);
}

}  // namespace keywordHistory
