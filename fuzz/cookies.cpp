// Set-Cookie headers and answer bodies into the cookie jar, and the jar back
// out as a Cookie header, plain and masked for debug output. The input is a
// Set-Cookie value as the transport hands it over (cookies joined by "\n");
// when it also reads as JSON it is applied as an answer body.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include <engine/platform.h>

#include "check.h"
#include "shell/api.h"

namespace {

// A value ends at the first ";", "," or blank.
bool cookieValueChar(char c) { return c != ';' && c != ',' && c != '\0' && !std::isspace(static_cast<unsigned char>(c)); }

// The header built from `jar` and its masked form: no value that is set
// shows through the mask, in any of the header's forms.
void checkHeaderForms(const shell::CookieJar& jar) {
    for (bool lowerSession : {false, true}) {
        for (bool encode : {false, true}) {
            const std::string header = shell::cookieHeader(jar, lowerSession, encode);
            const std::string masked = shell::maskCookieHeader(header);
            for (const auto& [name, value] : jar) {
                if (value.empty()) {
                    FUZZ_CHECK(header.find(name + "=;") == std::string::npos, "empty %s sent", name.c_str());
                    continue;
                }
                const std::string sent = "=" + (encode ? engine::url::encode(value) : value) + ";";
                FUZZ_CHECK(header.find(sent) != std::string::npos, "%s missing from '%s'", name.c_str(), header.c_str());
                // (A body may set a value that reads like the mask itself.)
                if (value.find('*') == std::string::npos)
                    FUZZ_CHECK(masked.find(sent) == std::string::npos, "%s shows in '%s'", name.c_str(), masked.c_str());
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    // A fresh jar, and one holding a session from an earlier answer.
    for (bool signedIn : {false, true}) {
        shell::CookieJar jar;
        if (signedIn) {
            jar[shell::kSessionCookie] = "Earlier1";
            jar[shell::kRememberMeCookie] = "Earlier2";
        }
        shell::applySetCookie(jar, text);
        for (const auto& [name, value] : jar) {
            FUZZ_CHECK(name == shell::kSessionCookie || name == shell::kRememberMeCookie, "kept '%s'", name.c_str());
            // `""` clears the remember-me cookie; the session cookie takes it as its value.
            if (name == shell::kRememberMeCookie) FUZZ_CHECK(value != "\"\"", "the clearing value was stored");
            for (char c : value) FUZZ_CHECK(cookieValueChar(c), "%s holds byte %d", name.c_str(), c);
        }
        checkHeaderForms(jar);

        const nlohmann::json body = nlohmann::json::parse(text, nullptr, false);
        if (!body.is_discarded()) {
            shell::applyBodyCookies(jar, body);
            checkHeaderForms(jar);
        }
    }

    // The debug form of a received header shows no value the jar took from
    // it, wherever the cookie stands in its line: read as a header again, it
    // gives none of them back. (The same text may stand elsewhere in the
    // header, e.g. inside an attribute's value, where the jar never reads it.)
    const std::string masked = shell::maskSetCookie(text);
    shell::CookieJar taken, reread;
    shell::applySetCookie(taken, text);
    shell::applySetCookie(reread, masked);
    // (A value may itself read "***", the mask, now that a value runs to the
    // first ";", "," or blank.)
    for (const auto& [name, value] : taken)
        if (!value.empty() && value != "***" && reread.count(name))
            FUZZ_CHECK(reread.at(name) != value, "%s shows in '%s'", name.c_str(), masked.c_str());
    std::size_t lines = 0, maskedLines = 0;
    for (char c : text) lines += c == '\n';
    for (char c : masked) maskedLines += c == '\n';
    FUZZ_CHECK(maskedLines <= lines, "%zu lines became %zu", lines, maskedLines);
    (void)shell::maskCookieHeader(text);
    return 0;
}
