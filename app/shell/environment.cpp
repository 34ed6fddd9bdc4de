/*
 * Fills the shared settings in steps: forOrigin builds the addresses, then readDevice and
 * readDocuments add what the platform and the documents folder say to the same object.
 */
#include "shell/environment.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <stdexcept>

#include "shell/api.h"
#include "shell/helpers.h"

namespace shell {

Environment Environment::forOrigin(const std::string& given, bool debugable) {
    std::string origin = given;
    while (!origin.empty() && origin.back() == '/') origin.pop_back();
    // Checked after the trailing slashes are gone, so each address below gets exactly one: an
    // origin ending in "//" still yields a single "/" before "rest".
    if (!originAllowed(origin)) {
        throw std::invalid_argument("service origin \"" + given +
                                    "\" refused: use https, or plain http only to a loopback host "
                                    "(127.0.0.0/8, localhost, [::1]); sign-in sends the password in the query");
    }
    Environment env;
    env.memberApiUrl = origin + "/member";
    env.serverUrl = origin + "/";
    env.serverApiUrl = origin + "/rest";
    env.debugable = debugable;
    return env;
}

void Environment::readDevice() {
    const auto& d = engine::device();
    isAndroid = d.platformName == "Android";
    statusBarHeight = d.statusBarHeight;
    if (isAndroid) {
        // With the bar hidden no room is kept for it, so the height read above is replaced by 0.
        engine::setStatusBarHidden(true);
        statusBarHeight = 0;
    }
    keyboardHeight = 256;
    if (isAndroid || d.model == "iPad") keyboardHeight = 270;
    pageSize = 10;
}

void Environment::readDocuments() {
    guidePath = engine::files::documentsPath("guide");
    // Cleared first, so a repeated call does not keep the content of a file that has since gone.
    isGuide.reset();
    if (engine::files::exists(guidePath)) isGuide = engine::files::read(guidePath);
    keywordPath = engine::files::documentsPath("keyword");
}

void Environment::debugLog(const std::string& text) const {
    if (debugable) writeDebug(text);
}

void Environment::errorLog(const std::string& text) const { writeDebug("error: " + text); }

}  // namespace shell
