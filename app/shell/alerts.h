// Alerts: the native message and question boxes, and on iOS before 9 the
// app's own popup overlay instead (popup.cpp). The pure rules (the text a
// message shows, the older-iOS test) are free functions.
#pragma once
#include <engine/native.h>

#include <any>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace shell {

// The message of a result: its `message`, else its `error`, else the result
// itself when it is a non-empty text or another plain value, else the
// default. A null result counts as absent. What comes from the result is a
// server's text and is shown as its plain text, cut to a dialog's length
// (serverText.h); one with nothing left to show gives the default.
std::string messageText(const nlohmann::json& result, const std::string& defaultMessage);

// The version text up to its first "." read as a whole number; 0 when it is
// empty or not a number.
int majorVersion(const std::string& version);
// iOS below 9 shows the popup overlay instead of native alerts.
bool isOlderIOS(const std::string& platformName, const std::string& platformVersion);

// Per-button functions of a popup (element i runs for button i).
using PopupCallbacks = std::vector<std::function<void()>>;

// What the popup does with the caller's native fields while it covers them
// (`inputInfo` of showMessage/showConfirm/showAlert). App connects it to the
// text inputs; unset functions do nothing.
struct CoveredFields {
    std::function<void(const std::any& inputInfo)> takeDown;
    std::function<void(const std::any& inputInfo)> putBack;
};

class Alerts {
public:
    // `result` null means absent; `defaultTitle` absent gives "Message".
    void showMessage(const nlohmann::json& result, const std::string& defaultMessage,
                     std::optional<std::string> defaultTitle = std::nullopt, std::function<void()> callback = {},
                     std::any inputInfo = {});
    void showConfirm(const std::string& title, const std::string& message, std::function<void()> determineCallback = {},
                     std::function<void()> cancelCallback = {},
                     std::vector<std::string> buttons = {"确认", "取消"}, std::any inputInfo = {});
    // The popup overlay; `buttons` absent gives one "OK" button and no callbacks.
    void showAlert(const std::string& messageTitle, const std::string& errorMessage, PopupCallbacks callback = {},
                   std::any inputInfo = {}, std::optional<std::vector<std::string>> buttons = std::nullopt);
    bool olderIOS() const;

    // The native alert on display, if any.
    const std::optional<engine::AlertId>& nowAlert() const { return nowAlert_; }
    CoveredFields& coveredFields() { return covered_; }

private:
    void showNative(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                    std::function<void(int)> pressed);

    std::optional<engine::AlertId> nowAlert_;
    CoveredFields covered_;
    // Alert answers arriving after the alerts are gone find nothing to run on.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace shell
