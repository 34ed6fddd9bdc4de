// Pure rules of the alerts: the text a message shows and the older-iOS test
// that picks the app's own popup over the native alert.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace shell {

// The message of a result: its `message`, else its `error`, else the result
// itself when it is a non-empty text or another plain value, else the
// default. A null result counts as absent.
std::string messageText(const nlohmann::json& result, const std::string& defaultMessage);

// The version text up to its first "." read as a whole number; 0 when it is
// empty or not a number.
int majorVersion(const std::string& version);
// iOS below 9 shows the popup overlay instead of native alerts.
bool isOlderIOS(const std::string& platformName, const std::string& platformVersion);

}  // namespace shell
