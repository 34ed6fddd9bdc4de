// Native parts of the platform: text fields floating above the drawing,
// alerts, the activity indicator, web views, the back key, application and
// notification events, handing addresses to the system, exit.
#pragma once
#include <engine/display.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct FieldEvent {
    enum class Phase { Began, Editing, Ended, Submitted };
    Phase phase = Phase::Began;
    std::string text{};
};

struct FieldOptions {
    double x = 0, y = 0, width = 100, height = 30;  // centre and size
    bool multiline = false;
    std::string placeholder{};
    std::string inputType = "default";  // "default", "number", "decimal", "phone", "url", "email"
    bool secure = false;
    std::string returnKey = "done";     // "done", "search", "send", "go", "next"
    double fontSize = 0;                // 0: the platform's default
    bool editable = true;
    std::string text{};
};

// A native text field or box. It lives inside a group like any display
// object and follows its group's moves, but is drawn above everything.
class TextField : public DisplayObject {
public:
    static std::shared_ptr<TextField> make(Group* parent, const FieldOptions& o);
    std::string text() const;
    void setText(const std::string& t);
    std::string placeholder() const;
    void setFontSize(double size);
    double fontSize() const;  // 0: the platform's default
    // Fits the field's height to its font.
    void fitHeightToFont();
    void setListener(std::function<void(const FieldEvent&)> fn);
    void focus();
    bool focused() const;
    bool multiline() const;
    // A secure field shows and exposes its text only as bullets.
    bool secure() const;
    void setSize(double w, double h);
    std::string kind() const override { return "field"; }
    using DisplayObject::DisplayObject;
};

// Ends editing in any field (dismisses the keyboard).
void dismissKeyboard();
// The height of the drawn simulator keyboard while a field is edited.
void setKeyboardHeight(double h);

// A platform alert. Exactly one can show; showing another dismisses the
// first without running its callback. `onButton` gets the 0-based index.
using AlertId = int;
AlertId showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                  std::function<void(int)> onButton);
void cancelAlert(AlertId id);
bool alertShowing();
struct AlertInfo { std::string title, message; std::vector<std::string> buttons; };
AlertInfo currentAlert();
// Presses button `index` of the alert on display, as a user would.
bool pressAlertButton(int index);

// The activity indicator. Shown blocking, it takes every touch on the screen
// (a request the user waits for is in flight); shown without blocking, it
// only shows, and touches reach the screen beneath.
void setActivityIndicator(bool on, bool blocksTouches = true);
bool activityIndicatorShown();
bool activityIndicatorBlocks();

struct WebViewOptions {
    double x = 0, y = 0, width = 320, height = 480;  // centre and size
    bool transparent = false;
    // For pages the app writes from text it was sent: no script of the page
    // runs, and a local page reads no other local file and fetches nothing
    // from the network (following a link stays possible).
    bool untrustedPage = false;
};

struct WebRequestEvent {
    std::string url{};
    std::string type{};  // "link", "form", "history", "reload", "other"
    bool mainFrame = true;  // false: a frame inside the page asks
};

// A web view. It reports every address it is about to load, and follows only
// addresses that start with an allowed prefix (set by the app) and local page
// files; others are reported and not loaded.
class WebView : public DisplayObject {
public:
    static std::shared_ptr<WebView> make(Group* parent, const WebViewOptions& o);
    // Readies the web engine and a view ahead of the next `make`, a step at a
    // time in moments when the app is idle (no animation, request, scroll,
    // touch or page load): its start, its first view and that view's page
    // process would otherwise all fall in the frame that shows a page. Once
    // asked for, a fresh view is readied again after each `make` takes one.
    // A screen from which pages open asks for it; a program that never does
    // loads the web engine only with its first view, as before.
    static void prepareAhead();
    void request(const std::string& url);
    void requestFile(const std::string& path);
    // Reports every address before it loads (after the report, the view may
    // already be gone: the app may have left the screen).
    void onRequest(std::function<void(const WebRequestEvent&)> fn);
    // Asked after the report, for an allowed address: false keeps the view
    // where it is (the app has taken the address over). Without one, every
    // allowed address is followed.
    void setFollowPolicy(std::function<bool(const WebRequestEvent&)> follow);
    // The colour the page shows where it paints nothing of its own. A
    // simulator's web view is a widget beside the drawing and cannot show
    // the drawing through a transparent page: a screen that puts a coloured
    // background behind its page gives the page the same colour.
    void setBackground(const Color& colour);
    // Clicks the first link whose visible text contains `text`, inside the
    // page, as a tap would: the request goes through onRequest and the policy.
    // `done` gets whether such a link was found (false also when no page is in).
    void clickLink(const std::string& text, std::function<void(bool found)> done);
    void onLoaded(std::function<void(const std::string& url)> fn);
    void onError(std::function<void(const std::string& url, const std::string& message)> fn);
    // Runs once when the view leaves the drawing, by its own removal or its
    // screen's, loaded or still loading: after it no load or error report comes.
    void onGone(std::function<void()> fn);
    std::string url() const;
    bool loading() const;
    std::string pageText() const;  // visible text of the loaded page (tests)
    void runScript(const std::string& js);
    std::string kind() const override { return "webview"; }
    using DisplayObject::DisplayObject;
};
// Address prefixes the web views may follow.
void setWebAllowedPrefixes(std::vector<std::string> prefixes);

// Keys: the device back key is "back" (Escape on the simulator). The handler
// gets the key name and phase ("down", "up") and answers whether it handled it.
void onKey(std::function<bool(const std::string& key, const std::string& phase)> fn);

// Application events: "applicationStart", "applicationExit",
// "applicationSuspend", "applicationResume", "applicationOpen".
void onSystemEvent(std::function<void(const std::string& type)> fn);

// Notifications: remote, local and the registration that carries the token.
struct Notification { std::string type; std::string token; std::string alert; };
void registerForPushNotifications(const std::vector<std::string>& kinds);
void onNotification(std::function<void(const Notification&)> fn);
std::vector<std::string> pushRegistrations();  // what was asked for (simulator)

// Hands an address to the system: "tel:" to the dialler, web addresses to
// the browser, another app's scheme to that app. Answers whether it was handed.
bool openURL(const std::string& url);
std::vector<std::string> openedURLs();  // simulator record

void requestExit();
bool exitRequested();

}  // namespace engine
