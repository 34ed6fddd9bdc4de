// Query strings: any address through parseQueryString and maskAddress, and a
// parameter table built from the input through buildQuery and back through
// parseQueryString, which must give every value's query text again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "shell/api.h"
#include "shell/helpers.h"

using nlohmann::json;

namespace {

// A parsed query holds texts, lists of texts and tables of texts only.
void checkParsed(const json& parsed) {
    FUZZ_CHECK(parsed.is_object(), "not a table: %s", parsed.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    for (const auto& [key, value] : parsed.items()) {
        if (value.is_string()) continue;
        FUZZ_CHECK(value.is_array() || value.is_object(), "%s is neither text nor table", key.c_str());
        for (const auto& element : value) FUZZ_CHECK(element.is_string(), "%s holds a non-text", key.c_str());
    }
}

json scalar(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
        case 0: return in.ConsumeRandomLengthString(24);
        case 1: return in.ConsumeIntegral<long long>();
        case 2: return in.ConsumeFloatingPoint<double>();
        case 3: return in.ConsumeBool();
        case 4: return nullptr;
        default: return json::array({in.ConsumeRandomLengthString(8)});
    }
}

// Keys go into the query as they are: those without "&", "=", "%" or "["
// (and not empty) come back unchanged.
bool plainKey(const std::string& key) {
    return !key.empty() && key.find_first_of("&=%[") == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkParsed(shell::parseQueryString(text));
    checkParsed(shell::parseQueryString("http://127.0.0.1/a?" + text));
    (void)shell::maskAddress(text);

    FuzzedDataProvider in(data, size);
    json params = json::object();
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        std::string key = in.ConsumeRandomLengthString(12);
        if (!plainKey(key)) continue;
        if (in.ConsumeBool()) {
            json list = json::array();
            for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) list.push_back(scalar(in));
            params[key] = std::move(list);
        } else {
            params[key] = scalar(in);
        }
    }
    const std::string query = shell::buildQuery(params);
    FUZZ_CHECK(!query.empty() && query[0] == '?', "query '%s'", query.c_str());
    const json back = shell::parseQueryString("/rest/search" + query);
    checkParsed(back);

    // A list sends one item per element; the last non-empty one is read back.
    for (const auto& [key, value] : params.items()) {
        std::string expected;
        const json elements = value.is_array() ? value : json::array({value});
        for (const auto& v : elements) {
            if (v.is_null()) continue;
            const std::string t = shell::queryValueText(v);
            if (!t.empty()) expected = t;
        }
        const auto it = back.find(key);
        if (expected.empty()) {
            FUZZ_CHECK(it == back.end(), "'%s' came back from nothing in %s", key.c_str(), query.c_str());
        } else {
            FUZZ_CHECK(it != back.end() && it->is_string() && it->get<std::string>() == expected,
                       "'%s' did not come back as '%s' from %s", key.c_str(), expected.c_str(), query.c_str());
        }
    }
    for (const auto& [key, value] : back.items())
        FUZZ_CHECK(params.contains(key), "'%s' appeared from %s", key.c_str(), query.c_str());
    return 0;
}
