// Data-service answers that say `success` but do not hold what the call
// returns: every list shows them as a failure with its default message,
// never as an empty result.
#pragma once
#include <nlohmann/json.hpp>
#include <vector>

// For a call whose `response` is a page: an object with `list` an array.
inline std::vector<nlohmann::json> malformedPageSuccesses() {
    using nlohmann::json;
    return {
        {{"success", true}},
        {{"success", true}, {"response", nullptr}},
        {{"success", true}, {"response", "列表"}},
        {{"success", true}, {"response", json::array({{{"id", 1}}})}},
        {{"success", true}, {"response", {{"total", 0}}}},
        {{"success", true}, {"response", {{"total", 0}, {"list", nullptr}}}},
        {{"success", true}, {"response", {{"total", 3}, {"list", "律师"}}}},
        {{"success", true}, {"response", {{"total", 3}, {"list", {{"id", 1}}}}}},
    };
}

// For a call whose `response` is the list itself.
inline std::vector<nlohmann::json> malformedListSuccesses() {
    using nlohmann::json;
    return {
        {{"success", true}},
        {{"success", true}, {"response", nullptr}},
        {{"success", true}, {"response", "文章"}},
        {{"success", true}, {"response", 0}},
        {{"success", true}, {"response", {{"list", json::array()}}}},
    };
}
