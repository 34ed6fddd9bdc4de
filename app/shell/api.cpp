#include "shell/api.h"
#include "shell/answer.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>


namespace shell {

namespace {

// A text shorter than four characters compares unequal, so an empty path counts as a service path.
bool startsWithHttp(const std::string& s) { return s.compare(0, 4, "http") == 0; }

std::string lower(std::string s) {
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can be.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// A cookie value runs to the first ";", "," or blank, as cookies are
// written: a session id such as "ABC.node1" and a remember-me value holding
// "+", "/", "-" or "=" are kept whole.
bool isCookieValueChar(char c) {
    return c != ';' && c != ',' && !std::isspace(static_cast<unsigned char>(c)) && c != '\0';
}

// Every NAME=VALUE of a Set-Cookie text, in order, with where its value
// starts and ends.
template <class Fn>
void forEachCookiePairAt(const std::string& s, Fn&& fn) {
    // For "Path=/; JSESSIONID=AB" fn receives ("Path", 5, 6) and then ("JSESSIONID", 19, 21); the
    // end position is one past the value.
    std::size_t i = 0;
    while (i < s.size()) {
        if (!isNameChar(s[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < s.size() && isNameChar(s[j])) ++j;
        if (j < s.size() && s[j] == '=') {
            std::size_t k = j + 1;
            while (k < s.size() && isCookieValueChar(s[k])) ++k;
            // A name with an empty value is not reported; the scan goes on behind the name.
            if (k > j + 1) {
                fn(s.substr(i, j - i), j + 1, k);
                // Resuming behind the value keeps "a=b=c" a single pair, with the value "b=c".
                i = k;
                continue;
            }
        }
        i = j;
    }
}

template <class Fn>
void forEachCookiePair(const std::string& s, Fn&& fn) {
    // Same walk as above, but hands over the value itself instead of its position.
    forEachCookiePairAt(s, [&](const std::string& name, std::size_t from, std::size_t to) {
        fn(name, s.substr(from, to - from));
    });
}

std::string jsonText(const nlohmann::json& v) {
    // Texts are returned without the quotes that dump would add.
    return v.is_string() ? v.get<std::string>() : v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string requestAddress(const std::string& api, const std::string& serverApiUrl) {
    return startsWithHttp(api) ? api : serverApiUrl + api;
}

std::string originOf(const std::string& address) {
    const auto sep = address.find("://");
    if (sep == std::string::npos) return {};
    const std::string scheme = lower(address.substr(0, sep));
    std::string authority = address.substr(sep + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // A backslash, blank or control byte makes the authority ambiguous (read
    // as a path separator by some, as part of the user name by others): no origin.
    if (std::any_of(authority.begin(), authority.end(), [](char c) {
            return c == '\\' || static_cast<unsigned char>(c) <= 0x20 || c == 0x7F;
        }))
        return {};
    if (auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    std::string host, port;
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        if (close == std::string::npos) return {};
        host = authority.substr(0, close + 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return {};
            port = authority.substr(close + 2);
        }
    } else {
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string::npos) port = authority.substr(colon + 1);
    }
    if (host.empty() || scheme.empty()) return {};
    if (!std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    while (port.size() > 1 && port[0] == '0') port.erase(0, 1);
    if (port.empty()) port = scheme == "https" ? "443" : scheme == "http" ? "80" : "";
    return scheme + "://" + lower(host) + ":" + port;
}

bool sendsJsonBody(const std::string& method, const std::string& api) {
    // callApi passes the path as its caller gave it, before the service address is put in front,
    // so "/login" has to match exactly.
    return (method == "POST" || method == "PUT") && api != "/login";
}

std::string queryValueText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_number_float()) {
        double d = value.get<double>();
        // A float such as 3.0 is sent as "3", where dump would write "3.0". The 1e15 bound keeps
        // the cast to long long in range; larger and fractional values go through jsonText.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
            return std::to_string(static_cast<long long>(d));
        }
    }
    return jsonText(value);
}

std::string buildQuery(const nlohmann::json& params) {
    if (!params.is_object()) return {};
    std::string q = "?";
    auto item = [&q](const std::string& key, const nlohmann::json& v) {
        // Nulls are left out, both as members and as list elements.
        if (v.is_null()) return;
        q += key;
        q += '=';
        q += engine::url::encode(queryValueText(v));
        q += '&';
    };
    // {"a":[1,2],"b":null} gives "?a=1&a=2&": a list repeats its key, and the trailing "&" stays.
    for (auto it = params.begin(); it != params.end(); ++it) {
        if (it->is_array()) {
            for (const auto& element : *it) item(it.key(), element);
        } else {
            item(it.key(), *it);
        }
    }
    return q;
}

const std::string* findHeader(const HeaderMap& headers, const std::string& name) {
    // The exact spelling is tried first as a cheap map lookup; only a miss costs the scan that
    // lowers each name. The returned pointer refers into the map and lasts only as long as that
    // entry.
    auto exact = headers.find(name);
    if (exact != headers.end()) return &exact->second;
    const std::string wanted = lower(name);
    for (const auto& [k, v] : headers) {
        if (lower(k) == wanted) return &v;
    }
    return nullptr;
}

void applySetCookie(CookieJar& jar, const std::string& setCookie) {
    bool clearRememberMe = false;
    forEachCookiePair(setCookie, [&](const std::string& name, const std::string& value) {
        if (name == kSessionCookie) {
            jar[kSessionCookie] = value;
        } else if (name == kRememberMeCookie) {
            // The value is two quote characters, a quoted empty text. A value with no characters
            // at all never gets here, because the walk does not report it.
            if (value == "\"\"") {
                clearRememberMe = true;
            } else {
                jar[kRememberMeCookie] = value;
            }
        }
    });
    // Done after the walk, so clearing wins over a remember-me value found anywhere in the same
    // header. The entry stays in the jar as an empty text, which cookieHeader skips.
    if (clearRememberMe) jar[kRememberMeCookie] = "";
}

void applyBodyCookies(CookieJar& jar, const nlohmann::json& body) {
    if (!body.is_object()) return;
    for (const char* name : {kRememberMeCookie, kSessionCookie}) {
        auto it = body.find(name);
        // A missing or null member leaves the jar as it is, while an empty text overwrites the
        // entry and so unsets the cookie.
        if (it != body.end() && !it->is_null()) jar[name] = jsonText(*it);
    }
}

std::string cookieHeader(const CookieJar& jar, bool isJsessionidToLowerCase, bool isEncode) {
    std::string out;
    // The map gives name order, and each item ends in ";", the last one too: "JSESSIONID=A;". A
    // jar with nothing set gives an empty text, on which ApiClient::getHeaders drops the Cookie
    // header.
    for (const auto& [name, value] : jar) {
        if (value.empty()) continue;
        // Only the name sent changes; the jar keeps its own spelling as the key.
        out += (isJsessionidToLowerCase && name == kSessionCookie) ? std::string("jsessionid") : name;
        out += '=';
        out += isEncode ? engine::url::encode(value) : value;
        out += ';';
    }
    return out;
}

bool NetworkErrorLatch::admit(double nowMs) {
    // A refused failure does not move the window. With failures at 1000, 5999 and 6000 ms, the
    // first is admitted, the second refused (4999 ms have passed) and the third admitted and opens
    // a new window.
    if (on(nowMs)) return false;
    openedAt_ = nowMs;
    return true;
}

// With no window opened yet this is false, so the first failure is admitted.
bool NetworkErrorLatch::on(double nowMs) const { return openedAt_ && nowMs - *openedAt_ < windowMs; }

std::string formatParams(const nlohmann::json& params) {
    // Only reached with a plain value when the caller passes one directly; values inside a table
    // are handled by entry, where false prints as nil.
    if (!params.is_object() && !params.is_array()) {
        if (params.is_null()) return "nil";
        return jsonText(params);
    }
    std::string out = "{ ";
    bool first = true;
    // {"a":"x","b":[true,false]} gives { a: "x", b: { 1: true, 2: nil } }, with nested tables
    // formatted by recursion.
    auto entry = [&](const std::string& key, const nlohmann::json& v) {
        if (!first) out += ", ";
        first = false;
        out += key;
        out += ": ";
        if (v.is_object() || v.is_array()) {
            out += formatParams(v);
        } else if (v.is_string()) {
            out += '"' + v.get<std::string>() + '"';
        } else if (v.is_boolean()) {
            out += v.get<bool>() ? "true" : "nil";
        } else if (v.is_null()) {
            out += "nil";
        } else {
            out += queryValueText(v);
        }
    };
    if (params.is_array()) {
        // List keys start at 1, so element 0 prints under key 1.
        for (std::size_t i = 0; i < params.size(); ++i) entry(std::to_string(i + 1), params[i]);
    } else {
        for (auto it = params.begin(); it != params.end(); ++it) entry(it.key(), *it);
    }
    out += " }";
    return out;
}

bool isSecretKey(const std::string& key) {
    // The password, its confirmation, the member token, and the codes of
    // sign-up and recovery (the captcha answer, the sign-up and reset codes).
    return key == "password" || key == "comfirm" || key == "token" || key == "captcha" || key == "verify" ||
           key == "code";
}

// One fixed text for each masked value, so the output does not show how long the value was.
static const char* const kMask = "***";

// Masks item by item behind the "?": "/x?user=a&token=b" gives "/x?user=a&token=***". An address
// without a query is returned as it is.
std::string maskAddress(const std::string& address) {
    auto q = address.find('?');
    if (q == std::string::npos) return address;
    std::string out = address.substr(0, q + 1);
    std::size_t i = q + 1;
    while (i <= address.size()) {
        std::size_t end = address.find_first_of("&#", i);
        if (end == std::string::npos) end = address.size();
        std::string item = address.substr(i, end - i);
        auto eq = item.find('=');
        // The key is decoded before the test, so a percent-encoded spelling of a secret key is
        // masked too. The output keeps the key as it was written.
        if (eq != std::string::npos && isSecretKey(engine::url::decode(item.substr(0, eq)))) {
            item = item.substr(0, eq + 1) + kMask;
        }
        out += item;
        if (end == address.size()) break;
        if (address[end] == '#') {
            out += address.substr(end);
            break;
        }
        out += '&';
        i = end + 1;
    }
    return out;
}

// Copies the value recursively, so secret keys inside nested objects and lists are found as well.
// A plain value has no key to judge by and is returned unchanged.
nlohmann::json maskParams(const nlohmann::json& params) {
    if (params.is_array()) {
        nlohmann::json out = nlohmann::json::array();
        for (const auto& v : params) out.push_back(maskParams(v));
        return out;
    }
    if (!params.is_object()) return params;
    nlohmann::json out = nlohmann::json::object();
    for (auto it = params.begin(); it != params.end(); ++it) {
        // The two cookie names count as secret here because answers can carry them in the body,
        // where applyBodyCookies picks them up.
        const bool secret = isSecretKey(it.key()) || it.key() == kSessionCookie || it.key() == kRememberMeCookie;
        // A secret member is replaced whole, even when it holds an object or a list.
        out[it.key()] = secret ? nlohmann::json(kMask) : maskParams(*it);
    }
    return out;
}

std::string maskCookieHeader(const std::string& cookie) {
    std::string out;
    std::size_t i = 0;
    while (i < cookie.size()) {
        std::size_t end = cookie.find(';', i);
        if (end == std::string::npos) end = cookie.size();
        std::string item = cookie.substr(i, end - i);
        auto eq = item.find('=');
        // Cuts at the first "=", so further "=" signs in the value are masked with it:
        // "A=x==;B=2;" gives "A=***;B=***;".
        out += eq == std::string::npos ? item : item.substr(0, eq + 1) + kMask;
        if (end < cookie.size()) out += ';';
        i = end + 1;
    }
    return out;
}

std::string maskSetCookie(const std::string& setCookie) {
    // Every pair the cookie jar could read is masked, wherever it stands in
    // the line, up to the end of its item; the attributes (Path, Expires,
    // ...) stay readable.
    static const char* const kAttributes[] = {"path", "domain", "expires", "age" /* of Max-Age */, "samesite",
                                              "version", "comment", "priority"};
    std::string out;
    std::size_t copied = 0, resume = 0;
    forEachCookiePairAt(setCookie, [&](const std::string& name, std::size_t from, std::size_t) {
        // The walk ends a value at "," or a blank, but the mask runs to the end of the item. In
        // "T=a,b=c; Path=/" the pair b=c therefore lies inside the part already masked, and the
        // result is "T=***; Path=/".
        if (from < resume) return;  // inside a value already masked
        const std::string n = lower(name);
        for (const char* a : kAttributes)
            if (n == a) return;
        // A line break ends an item as well, because several cookies arrive joined by "\n".
        std::size_t end = setCookie.find_first_of(";\n", from);
        if (end == std::string::npos) end = setCookie.size();
        // Copies the text since the last mask, up to and including the "=" of this pair.
        out += setCookie.substr(copied, from - copied);
        out += kMask;
        copied = resume = end;
    });
    // Adds what follows the last mask, or the whole text when nothing was masked.
    out += setCookie.substr(copied);
    return out;
}

HeaderMap maskHeaders(const HeaderMap& headers) {
    HeaderMap out = headers;
    for (auto& [name, value] : out) {
        // Names are compared in lower case because peers may send them in either form.
        const std::string n = lower(name);
        if (n == "cookie") value = maskCookieHeader(value);
        if (n == "set-cookie") value = maskSetCookie(value);
    }
    return out;
}

namespace {
const char* const kRequestLine = "------------------------request-----------------------------";
const char* const kRequestHeadersLine = "------------------------request.headers---------------------";
const char* const kResponseLine = "------------------------response-----------------------------";
const char* const kResponseHeadersLine = "------------------------response.headers---------------------";
const char* const kEndLine = "-------------------------------------------------------------";

// Gives the headers the object form that formatParams prints.
nlohmann::json headersAsJson(const HeaderMap& headers) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : headers) j[k] = v;
    return j;
}
}  // namespace

std::string requestDebugText(const std::string& address, const std::string& method, const nlohmann::json* params,
                             const HeaderMap& headers) {
    std::string out = maskAddress(address) + " " + method + "\n";
    // A null pointer means the call has no parameters, and prints as nil.
    out += (params ? formatParams(maskParams(*params)) : std::string("nil")) + "\n";
    out += std::string(kRequestLine) + "\n";
    out += std::string(kRequestHeadersLine) + "\n";
    out += formatParams(headersAsJson(maskHeaders(headers))) + "\n";
    out += std::string(kRequestHeadersLine);
    return out;
}

std::string responseDebugText(const AnswerDebug& a) {
    std::string out;
    // On a transport failure the error text takes the place of the status and type line.
    if (a.transportError) {
        out += "network error: " + a.errorMessage + "\n";
    } else {
        out += "status: " + std::to_string(a.status) + ", response type: " + a.responseType + "\n";
        if (a.status != 200) out += "HTTP Status Code: " + std::to_string(a.status) + "\n";
    }
    out += std::string(kResponseLine) + "\n";
    std::string body = a.body;
    // A bare token has no key that maskParams could recognise, so the whole body is replaced.
    if (a.bodyIsSecret) {
        body = kMask;
    } else if (a.responseType == "json") {
        if (auto decoded = decodeAnswer(a.body))
            body = maskParams(*decoded).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out += body + "\n";
    out += std::string(kResponseHeadersLine) + "\n";
    for (const auto& [k, v] : maskHeaders(a.headers)) out += k + ": " + v + "\n";
    out += kEndLine;
    return out;
}

// endl flushes after each block and supplies the line end that the debug texts leave off.
void writeDebug(const std::string& text) { std::cerr << text << std::endl; }

}  // namespace shell
