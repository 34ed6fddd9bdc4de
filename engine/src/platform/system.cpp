// What the app hands to the system or gets from it: push registration and
// notifications, application events, opening addresses, the exit request.
// On the simulator these are recorded (and shown) where a phone would hand
// them to the operating system.
#include "core/internal.h"

#include <engine/native.h>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMetaObject>
#include <QUrl>

#include <algorithm>
#include <cctype>

namespace engine {
namespace detail {
// Defined beside the services they drop.
void dropHttpTransport();
void dropSecureStore();
void removeOwnTempDir();
}  // namespace detail

namespace {

struct SystemState {
    bool headless = false;
    bool exitRequested = false;
    std::vector<std::string> pushRegistrations{};
    std::vector<std::string> openedURLs{};
    std::function<void(const Notification&)> onNotification{};
    std::function<void(const std::string&)> onSystemEvent{};
};

SystemState& state() {
    static SystemState s;
    return s;
}

// The scheme of an address, lower-cased: letters, digits, "+", "-", "."
// before the first ":", starting with a letter. Empty when there is none.
std::string schemeOf(const std::string& address) {
    const auto colon = address.find(':');
    if (colon == std::string::npos || colon == 0) return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        const bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

}  // namespace

void registerForPushNotifications(const std::vector<std::string>& kinds) {
    auto& regs = state().pushRegistrations;
    regs.insert(regs.end(), kinds.begin(), kinds.end());
}

void onNotification(std::function<void(const Notification&)> fn) { state().onNotification = std::move(fn); }

std::vector<std::string> pushRegistrations() { return state().pushRegistrations; }

void onSystemEvent(std::function<void(const std::string& type)> fn) { state().onSystemEvent = std::move(fn); }

bool openURL(const std::string& address) {
    const std::string scheme = schemeOf(address);
    // Addresses that would run or read something inside the app's own
    // context are never handed over.
    if (scheme.empty() || scheme == "file" || scheme == "javascript" || scheme == "data") return false;

    state().openedURLs.push_back(address);
    if (scheme == "http" || scheme == "https") {
        if (state().headless) return true;
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(address)));
    }
    // "tel:" (the dialler) and other apps' schemes: the simulator has no
    // such app, so it says what a phone would have done, when there is a
    // display to say it on (services used without one only record).
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) detail::showNotice("已交给系统：" + address);
    return true;
}

std::vector<std::string> openedURLs() { return state().openedURLs; }

void requestExit() {
    state().exitRequested = true;
    // Queued, so the caller's handler finishes before the event loop ends.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

bool exitRequested() { return state().exitRequested; }

namespace detail {

void initSystem(bool headless) {
    // A fresh start: nothing recorded, no handlers, no exit asked for.
    state() = SystemState{};
    state().headless = headless;
}

void fireSystemEvent(const std::string& type) {
    // A copy: the handler may replace itself.
    if (auto fn = state().onSystemEvent) fn(type);
}

void fireNotification(const Notification& notification) {
    if (auto fn = state().onNotification) fn(notification);
}

void shutdownServices() {
    dropHttpTransport();
    dropSecureStore();
    removeOwnTempDir();
}

}  // namespace detail
}  // namespace engine
