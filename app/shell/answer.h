// The answer edge: every answer body from a server is decoded here, with a
// size and a nesting limit, and read through accessors that never throw.
// A field of the wrong type reads as absent, so a handler takes its default
// or its failure path instead of dying on a hostile or broken answer.
#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct AnswerLimits {
    std::size_t maxBytes = 8u << 20;  // 8 MiB: far above any page, profile or list the service sends
    int maxDepth = 64;                // answers nest five or six levels; copies and dumps recurse per level
};

// The nesting depth of JSON text (brackets outside strings), counted without
// recursion; it stops counting once `limit` is passed and answers limit + 1.
int jsonDepth(std::string_view text, int limit);
// The decoded value, or nothing when the text is too large, nests too deep
// or is not JSON.
std::optional<nlohmann::json> decodeAnswer(std::string_view text, const AnswerLimits& limits = {});

// Counts beyond this are not believable for any statistic of the service.
inline constexpr long long kMaxCount = 1'000'000'000;
// Rows kept from one answer's list, as the service caps them: a profile's
// ranked list has five rows, a see-all list 500, a chart's categories and
// years a few dozen, a suggestion list ten.
inline constexpr std::size_t kRankedRows = 5;
inline constexpr std::size_t kSeeAllRows = 500;
inline constexpr std::size_t kChartItems = 100;
inline constexpr std::size_t kSuggestionRows = 10;
// Entries kept of the article list's category and tag answers: the first
// ones, as many as a finger can still reach on the category bar and in the
// tag area. The service sends a dozen or two.
inline constexpr std::size_t kArticleCategories = 50;
inline constexpr std::size_t kArticleTags = 100;
// Characters of a category's or a tag's name kept for its button or chip.
inline constexpr std::size_t kArticleNameChars = 20;
// Options kept of one group of a filter panel, and of one category of its
// cause tree; the service sends a few dozen.
inline constexpr std::size_t kFilterOptions = 200;

// `obj[key]` when `obj` is an object holding it; else a null value.
const nlohmann::json& field(const nlohmann::json& obj, std::string_view key);
// A field that is present and not null.
bool hasField(const nlohmann::json& obj, std::string_view key);
// The value itself when it is an array, else an empty array.
const nlohmann::json& listOf(const nlohmann::json& v);
// Texts as they are, numbers in plain decimal form, null as "", anything else
// as its JSON text.
std::string valueText(const nlohmann::json& v);
// A text value; numbers in plain decimal form; anything else: nothing.
std::optional<std::string> textOf(const nlohmann::json& v);
// A finite number, also from a text that holds only one.
std::optional<double> numberOf(const nlohmann::json& v);
// A whole count between 0 and kMaxCount (a number or a text of digits);
// anything else, negative counts included, reads as nothing.
std::optional<long long> countOf(const nlohmann::json& v);
// true only for the boolean true.
bool isTrue(const nlohmann::json& v);
// A data-service answer that reports success: an object whose `success` is true.
bool isSuccess(const nlohmann::json& result);
// The payload of a data-service answer that reports success and holds what
// the call returns; null for a failure and for a "success" that does not
// hold it (no `response`, or one of the wrong type), which a screen shows as
// a failure with its default message rather than as an empty result.
// A page of a list: `response` an object whose `list` is an array.
const nlohmann::json* successPage(const nlohmann::json& result);
// A whole list: `response` an array.
const nlohmann::json* successList(const nlohmann::json& result);
// A copy of `v` in which every list, down to `depth` levels of nesting
// (an object or a list is one level), keeps only its first `maxEntries`
// entries; what lies deeper is copied as it is.
nlohmann::json firstEntries(const nlohmann::json& v, std::size_t maxEntries, int depth);
// An entry of a list of named things (a category, a tag): its name as a
// button shows it and its `id` as the answer gave it (null when absent).
struct NamedEntry {
    std::string name;
    nlohmann::json id;
};
// The first `maxEntries` entries of `list` that have a non-empty text
// `name`, each name cut to `maxChars` characters; the rest of a long list is
// not looked at.
std::vector<NamedEntry> namedEntries(const nlohmann::json& list, std::size_t maxEntries,
                                     std::size_t maxChars = kArticleNameChars);
// The server's own message in a failure answer (`message` or `error` text of
// an object), as a JSON text for showMessage; null when it gives none, so that
// the caller's default shows instead of a raw body.
nlohmann::json serverMessage(const nlohmann::json& result);

}  // namespace shell
