// Pure rules of the API client: request addresses and query strings, the
// cookie jar and its header forms, the network-error latch and the masked
// debug output. ApiClient::callApi (apiClient.cpp) puts them together.
#pragma once
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace shell {

using HeaderMap = std::map<std::string, std::string>;
// Cookie name -> value. An empty value means "not set" and is never sent.
using CookieJar = std::map<std::string, std::string>;

inline constexpr const char* kSessionCookie = "JSESSIONID";
inline constexpr const char* kRememberMeCookie = "SPRING_SECURITY_REMEMBER_ME_COOKIE";

// "http..." addresses are taken whole; anything else is a data-service path.
std::string requestAddress(const std::string& api, const std::string& serverApiUrl);
// The origin of an address: "scheme://host:port", scheme and host in lower
// case and the default port (80, 443) written out; "" when the address names
// no host. Cookies and redirects stay within one origin.
std::string originOf(const std::string& address);
// POST and PUT carry a JSON body, except the "/login" call which sends its
// parameters in the query string.
bool sendsJsonBody(const std::string& method, const std::string& api);

// A parameter value as query text: texts as they are, integral numbers
// without a fraction, flags as "true"/"false".
std::string queryValueText(const nlohmann::json& value);
// "?" followed by key=value& items (one per list element, in list order),
// values percent-encoded, keys as they are. An empty object gives "?", a
// null/non-object gives "".
std::string buildQuery(const nlohmann::json& params);

// Case-insensitive header lookup (HTTP/2 peers send lower-case names).
const std::string* findHeader(const HeaderMap& headers, const std::string& name);

// Applies a Set-Cookie header value (several cookies joined by "\n") to the
// jar: NAME=VALUE with NAME of [A-Za-z0-9_] and VALUE a non-empty run up to
// the first ";", "," or blank; JSESSIONID is stored, the remember-me cookie is stored or,
// for the value "", cleared after the whole header was read.
void applySetCookie(CookieJar& jar, const std::string& setCookie);
// Session and remember-me values carried in a decoded JSON answer win over
// the header's.
void applyBodyCookies(CookieJar& jar, const nlohmann::json& body);
// NAME=VALUE; for every set cookie, no blank between them.
std::string cookieHeader(const CookieJar& jar, bool isJsessionidToLowerCase = false, bool isEncode = false);

// Reports at most one transport failure per 5000 ms window.
class NetworkErrorLatch {
public:
    static constexpr double windowMs = 5000;
    // True when a failure at `nowMs` is to be reported (and opens a window).
    bool admit(double nowMs);
    bool on(double nowMs) const;

private:
    std::optional<double> openedAt_;
};

// Debug form of a table: { key: value, ... }; texts quoted, false as nil.
// Lists print as tables with keys 1..n. A value that is not a table is
// returned as its plain text.
std::string formatParams(const nlohmann::json& params);

// Masking for debug output: the values of password, comfirm, token and the
// codes (captcha, verify, code), and every cookie value.
bool isSecretKey(const std::string& key);
std::string maskAddress(const std::string& address);
nlohmann::json maskParams(const nlohmann::json& params);
std::string maskCookieHeader(const std::string& cookie);
std::string maskSetCookie(const std::string& setCookie);
HeaderMap maskHeaders(const HeaderMap& headers);

// The debug blocks printed before a request and on its answer.
std::string requestDebugText(const std::string& address, const std::string& method, const nlohmann::json* params,
                             const HeaderMap& headers);
struct AnswerDebug {
    bool transportError = false;
    std::string errorMessage;
    int status = 0;
    std::string responseType;  // "json" or "text"
    std::string body;
    HeaderMap headers;
    bool bodyIsSecret = false;  // the body is a member token
};
std::string responseDebugText(const AnswerDebug& answer);

// The one sink of debug output (stderr).
void writeDebug(const std::string& text);

}  // namespace shell
