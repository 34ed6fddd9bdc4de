// The app-wide values every service and screen reads: the service's three
// base addresses, the debug switch, and what start-up reads from the device
// and the documents folder. Written by App (construction and start), read by
// everyone else.
#pragma once
#include <optional>
#include <string>

namespace shell {

struct Environment {
    std::string memberApiUrl;  // origin + "/member"
    std::string serverUrl;     // origin + "/"
    std::string serverApiUrl;  // origin + "/rest"
    bool debugable = false;

    bool isAndroid = false;
    double statusBarHeight = 0;
    double keyboardHeight = 256;
    int pageSize = 10;
    int guidePages = 4;
    std::string guidePath;               // "guide" in the documents folder
    std::optional<std::string> isGuide;  // content of "guide" when it exists
    std::string keywordPath;             // "keyword" in the documents folder

    // The addresses of `origin` (trailing "/" dropped). Throws
    // std::invalid_argument when the origin is not allowed (plain http to a
    // host other than loopback) or cannot be read.
    static Environment forOrigin(const std::string& origin, bool debugable);
    // The device's values (platform, status bar, keyboard height).
    void readDevice();
    // The documents folder's values (onboarding flag, keyword history path).
    void readDocuments();

    // Writes to the debug output when `debugable` is on.
    void debugLog(const std::string& text) const;
    // A fault of the app itself: always written to the debug output.
    void errorLog(const std::string& text) const;
};

}  // namespace shell
