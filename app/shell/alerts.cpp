/*
 * Turns a result or a question into a dialog and shows it through one of two routes. showMessage
 * and showConfirm settle texts and buttons, then olderIOS picks the route: showAlert opens the
 * "popup" overlay with everything packed into its parameters, showNative opens a system alert. On
 * the native route nowAlert_ holds the id of the alert on display, so a new one first cancels the
 * old.
 */
#include "shell/alerts.h"

#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include <charconv>

#include "shell/serverText.h"


namespace shell {

// The first of the two keys that is not null settles the answer: an object whose `message` has no
// plain text left gives the default, even when `error` holds a text.
std::string messageText(const nlohmann::json& result, const std::string& defaultMessage) {
    if (result.is_null()) return defaultMessage;
    // What the server sent is shown as plain text of a dialog's length; a
    // text that has nothing left to show once its markup is gone shows the
    // default instead.
    auto text = [&defaultMessage](const nlohmann::json& v) {
        // The replace handler matters for values that are not strings: by default dump throws on
        // invalid UTF-8 inside them.
        std::string plain = v.is_string() ? plainText(v.get_ref<const std::string&>())
                                          : plainText(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return plain.empty() ? defaultMessage : plain;
    };
    if (result.is_object()) {
        for (const char* key : {"message", "error"}) {
            auto it = result.find(key);
            if (it != result.end() && !it->is_null()) return text(*it);
        }
        return defaultMessage;
    }
    if (result.is_array()) return defaultMessage;
    if (result.is_string() && result.get_ref<const std::string&>().empty()) return defaultMessage;
    return text(result);
}

// "10.3.1" gives the head "10" and so 10; without a dot, substr takes the whole text. "9b" gives
// 0, because from_chars must consume the whole head. On "iPhone OS" a 0 then counts as older than
// 9.
int majorVersion(const std::string& version) {
    const std::string head = version.substr(0, version.find('.'));
    int value = 0;
    auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), value);
    if (ec != std::errc() || end != head.data() + head.size()) return 0;
    return value;
}

bool isOlderIOS(const std::string& platformName, const std::string& platformVersion) {
    return platformName == "iPhone OS" && majorVersion(platformVersion) < 9;
}

bool Alerts::olderIOS() const {
    const auto& d = engine::device();
    return isOlderIOS(d.platformName, d.platformVersion);
}

void Alerts::showNative(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                        std::function<void(int)> pressed) {
    if (nowAlert_) engine::cancelAlert(*nowAlert_);
    std::weak_ptr<char> alive = alive_;
    // The id is known only once showAlert returns, but the answer needs it, so both share this
    // cell.
    auto id = std::make_shared<engine::AlertId>(0);
    *id = engine::showAlert(title, message, buttons, [this, alive, id, pressed = std::move(pressed)](int index) {
        // Must come before any use of `this`, which is gone once alive_ has expired.
        if (alive.expired()) return;
        // A late answer of a replaced alert leaves the newer id alone. Clearing before `pressed`
        // runs lets that function show a further alert whose id then stays in place.
        if (nowAlert_ == *id) nowAlert_.reset();
        pressed(index);
    });
    nowAlert_ = *id;
}

void Alerts::showMessage(const nlohmann::json& result, const std::string& defaultMessage,
                         std::optional<std::string> defaultTitle, std::function<void()> callback, std::any inputInfo) {
    const std::string message = messageText(result, defaultMessage);
    const std::string title = defaultTitle.value_or("Message");
    // Only the overlay receives inputInfo; the native route drops it.
    if (olderIOS()) {
        showAlert(title, message, PopupCallbacks{callback}, std::move(inputInfo), std::vector<std::string>{"确认"});
        return;
    }
    showNative(title, message, {"确认"}, [callback](int) {
        if (callback) callback();
    });
}

void Alerts::showConfirm(const std::string& title, const std::string& message, std::function<void()> determineCallback,
                         std::function<void()> cancelCallback, std::vector<std::string> buttons, std::any inputInfo) {
    if (buttons.empty()) buttons = {"确认", "取消"};
    if (olderIOS()) {
        showAlert(title, message, PopupCallbacks{determineCallback, cancelCallback}, std::move(inputInfo),
                  std::move(buttons));
        return;
    }
    // Position decides, not the button's text: 0 confirms, 1 cancels, and another index runs
    // neither function.
    showNative(title, message, buttons, [determineCallback, cancelCallback](int index) {
        if (index == 0 && determineCallback) determineCallback();
        if (index == 1 && cancelCallback) cancelCallback();
    });
}

void Alerts::showAlert(const std::string& messageTitle, const std::string& errorMessage, PopupCallbacks callback,
                       std::any inputInfo, std::optional<std::vector<std::string>> buttons) {
    auto params = engine::Table::make({{"title", messageTitle}, {"message", errorMessage}});
    // `buttons` and `inputInfo` are set only when given, while `callback` is present even as an
    // empty vector.
    if (buttons) params->set("buttons", *buttons);
    params->setRef("callback", std::move(callback));
    if (inputInfo.has_value()) params->refs["inputInfo"] = std::move(inputInfo);
    engine::SceneOptions options;
    options.effect = "fade";
    options.time = 400;
    options.params = std::move(params);
    options.isModal = true;
    engine::scenes().showOverlay("popup", std::move(options));
}

}  // namespace shell
