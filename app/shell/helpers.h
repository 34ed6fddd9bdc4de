// Pure rules of the shared screen helpers: rounding, splitting, query-string
// parsing, font fitting, the launch image and the service origin check.
#pragma once
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// floor(val * 10^d + 0.5) / 10^d; halves go up (2.5 -> 3, -2.5 -> -2).
double round(double val, std::optional<int> decimal = std::nullopt);
// Pieces between every `sep`, empty pieces included.
std::vector<std::string> split(const std::string& text, char sep);
// The query part after the first "?" as a table: values percent-decoded,
// name[] appends to a list, name[key] sets a key. No "?" gives {}.
nlohmann::json parseQueryString(const std::string& urlString);

inline constexpr double kSmallestFontSize = 4;
// The font size at which `measure(size)` fits `limit`, lowering by `step`
// and never below kSmallestFontSize.
double fitFontSize(double size, double limit, double step, const std::function<double(double)>& measure);

// The launch cover for a device's pixel width and height.
std::string launchImageFor(int pixelWidth, int pixelHeight);

// An origin is allowed when it is https, or http on a loopback host
// (127.0.0.0/8, localhost, [::1]): sign-in sends the password in the query.
bool originAllowed(const std::string& origin);

}  // namespace shell
