// The search overlay's keyword history: one JSON object with an array of
// keywords per entity kind (shell/entityKinds.h), newest first, at most ten,
// no two equal.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace keywordHistory {

inline constexpr std::size_t kMaxKeywords = 10;

// Five empty arrays.
nlohmann::json empty();
// The history after reading the file: its content when it could be read
// (undecodable content gives five empty arrays, a missing or malformed
// category an empty one), else `held`, the history kept in memory.
nlohmann::json read(const std::optional<std::string>& fileContent, const nlohmann::json& held);
// Puts `keyword` (unchanged, possibly empty) at the front of its category,
// removing equal entries and the oldest beyond ten.
void remember(nlohmann::json& history, const std::string& category, const std::string& keyword);

}  // namespace keywordHistory
