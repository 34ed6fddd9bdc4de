// The keyword history file (documents/keyword) as the search overlay reads it
// back: any content gives the five categories of keyword texts; a keyword
// remembered into it is first, once, with at most ten kept; and the file the
// overlay then writes reads back as the same history.
//
// Input: one byte choosing the category, the keyword typed up to the first
// newline, then the file's content.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "check.h"
#include "scenes/search/keywordHistory.h"
#include "shell/entityKinds.h"

using nlohmann::json;

namespace {

std::string show(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }

void checkShape(const json& h) {
    FUZZ_CHECK(h.is_object() && h.size() == shell::kEntityKinds.size(), "history %s", show(h).c_str());
    for (const auto& kind : shell::kEntityKinds) {
        const char* key = kind.key;
        const auto it = h.find(key);
        FUZZ_CHECK(it != h.end() && it->is_array(), "%s missing in %s", key, show(h).c_str());
        for (const auto& v : *it) FUZZ_CHECK(v.is_string(), "%s holds %s", key, show(v).c_str());
    }
}

// Text typed into the search field is UTF-8, as the native input hands it over.
bool validUtf8(const std::string& s) {
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const char* category = shell::kEntityKinds[data[0] % shell::kEntityKinds.size()].key;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t newline = rest.find('\n');
    const std::string keyword = rest.substr(0, newline);
    const std::string file = newline == std::string::npos ? std::string() : rest.substr(newline + 1);

    json held = keywordHistory::empty();
    keywordHistory::remember(held, "lawyer", "张三");
    FUZZ_CHECK(keywordHistory::read(std::nullopt, held) == held, "an unreadable file lost the held history");

    json history = keywordHistory::read(file, held);
    checkShape(history);
    const json before = history;

    if (!validUtf8(keyword)) return 0;
    keywordHistory::remember(history, category, keyword);
    checkShape(history);
    const json& list = history[category];
    FUZZ_CHECK(list.size() <= keywordHistory::kMaxKeywords, "%zu kept", list.size());
    FUZZ_CHECK(!list.empty() && list[0] == keyword, "not first: %s", show(list).c_str());
    FUZZ_CHECK(std::count(list.begin(), list.end(), json(keyword)) == 1, "twice: %s", show(list).c_str());
    for (const auto& kind : shell::kEntityKinds)
        if (std::string(kind.key) != category)
            FUZZ_CHECK(history[kind.key] == before[kind.key], "%s changed", kind.key);

    const json reread = keywordHistory::read(history.dump(), json());
    FUZZ_CHECK(reread == history, "wrote %s, read %s", show(history).c_str(), show(reread).c_str());
    return 0;
}
