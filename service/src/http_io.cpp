/*
 * Turns HTTP requests into the plain values the routes work with, and writes their results back as
 * JSON, HTML or file answers. Both cookie lookups go through one parser of the Cookie header, and
 * the field reader uses it to add the session and remember-me cookies to a member request. Failure
 * bodies take their message from the status alone and their JSON shape from the request path. The
 * functions share no state: each reads its arguments and returns a value or fills the response it
 * is given.
 */
#include "http_io.h"

#include <algorithm>
#include <fstream>

#include "content.h"
#include "server.h"

namespace fs = std::filesystem;
using httplib::Request;
using httplib::Response;

namespace {

// The Cookie header's name=value pairs in order; a part without "=" is a
// name with no value.
std::vector<std::pair<std::string, std::string>> cookiePairs(const Request& req) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::string header = req.get_header_value("Cookie");
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) end = header.size();
        const std::string part = trim(header.substr(pos, end - pos));
        const size_t eq = part.find('=');
        // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c". Empty
        // parts, as between two semicolons, are skipped.
        if (!part.empty())
            pairs.emplace_back(part.substr(0, eq), eq == std::string::npos ? std::string() : part.substr(eq + 1));
        // After the last part `end` is the header's size, so this steps past it and ends the loop.
        pos = end + 1;
    }
    return pairs;
}


std::string contentTypeFor(const fs::path& p) {
    std::string ext = p.extension().string();
    // The cast to unsigned char matters: tolower is undefined for the negative char values that
    // non-ASCII bytes can have.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    if (ext == ".png") return "image/png";
    if (ext == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

}  // namespace

std::string errorMessage(int status) {
    switch (status) {
        case 400: return "请求无效";
        case 404: return "未知的接口";
        case 405: return "不支持该请求方法";
        case 413: return "请求内容过大";
        case 414: return "请求地址过长";
        default: return "请求无法处理（状态 " + std::to_string(status) + "）";
    }
}

Params paramsOf(const Request& req) {
    Params p;
    for (const auto& [k, v] : req.params) p[k].push_back(v);
    return p;
}

bool paramsValid(const Request& req) {
    if (!validUtf8(req.path)) return false;
    for (const auto& [k, v] : req.params)
        if (!validUtf8(k) || !validUtf8(v)) return false;
    return true;
}

std::vector<std::string> cookieNames(const Request& req) {
    std::vector<std::string> names;
    for (auto& [name, value] : cookiePairs(req)) names.push_back(name);
    return names;
}

std::optional<std::string> cookieValue(const Request& req, const std::string& name) {
    // Each pair is copied, so the quotes can be cut off in place. An empty value does not end the
    // search: with "id=; id=7" the result is "7".
    for (auto [key, v] : cookiePairs(req)) {
        if (key != name) continue;
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
        if (!v.empty()) return v;
    }
    return std::nullopt;
}

std::string originOf(const Request& req, const ServerConfig& config) {
    const std::string host = req.get_header_value("Host");
    // Only the exact value "https" switches the scheme; the fallback below is http whatever the
    // header says.
    const std::string scheme = req.get_header_value("X-Forwarded-Proto") == "https" ? "https://" : "http://";
    if (hostHeaderValid(host)) return scheme + host;
    return "http://" + config.bindAddress + ":" + std::to_string(config.port);
}

void sendEnvelope(Response& res, const json& response) {
    res.status = 200;
    res.set_content(jsonText({{"success", true}, {"response", response}}), kJson);
}

void sendEnvelopeText(Response& res, const std::string& responseText) {
    // The envelope's keys in the order jsonText writes them (sorted).
    std::string body;
    // The wrapper adds 28 bytes (12 before the payload, 16 after), so 32 spare bytes avoid a
    // second allocation. The payload is inserted unchecked and must already be valid JSON.
    body.reserve(responseText.size() + 32);
    body += "{\"response\":";
    body += responseText;
    body += ",\"success\":true}";
    res.status = 200;
    res.set_content(body, kJson);
}

void sendFailure(Response& res, const std::string& message, int status) {
    res.status = status;
    res.set_content(jsonText({{"success", false}, {"lastError", message}}), kJson);
}

std::string failureBody(const std::string& path, int status) {
    const std::string message = errorMessage(status);
    // The same shapes as a request the routes could not take (answerUnrouted).
    if (path == "/member" || path.rfind("/member/", 0) == 0) return jsonText({{"message", message}});
    // Without a path the service is unknown, so the body carries the keys of both shapes.
    if (path.empty()) return jsonText({{"success", false}, {"lastError", message}, {"message", message}});
    return jsonText({{"success", false}, {"lastError", message}});
}

// Non-text JSON values are taken as their text.
bool memberFields(const Request& req, MemberRequest& out, std::string& error) {
    // Query fields go in first, so a body field of the same name replaces them.
    for (const auto& [k, v] : req.params) out.fields[k] = v;
    if (req.method == "POST" && !req.body.empty()) {
        // With exceptions turned off, malformed text comes back as a discarded value, tested next.
        json body = json::parse(req.body, nullptr, false);
        if (body.is_discarded() || !body.is_object()) {
            error = "请求内容必须是 JSON 对象";
            return false;
        }
        for (auto it = body.begin(); it != body.end(); ++it) {
            const json& v = it.value();
            // The number 5 becomes "5" and true becomes "true". A null is skipped, leaving any
            // query value of that name, while arrays and nested objects are refused.
            if (v.is_string()) out.fields[it.key()] = v.get<std::string>();
            else if (v.is_number() || v.is_boolean()) out.fields[it.key()] = v.dump();
            else if (!v.is_null()) {
                error = "参数 " + it.key() + " 的类型不正确";
                return false;
            }
        }
    }
    // The limit counts bytes, not characters: 333 Chinese characters of three bytes (999) pass,
    // 334 (1002) do not. On failure `out` keeps the fields gathered so far.
    for (const auto& [k, v] : out.fields)
        if (!validUtf8(k) || !validUtf8(v) || v.size() > 1000) {
            error = "参数不是有效的文本";
            return false;
        }
    out.sessionId = cookieValue(req, "JSESSIONID");
    out.rememberMe = cookieValue(req, "SPRING_SECURITY_REMEMBER_ME_COOKIE");
    return true;
}

void sendMember(Response& res, const MemberReply& reply) {
    res.status = reply.status;
    // set_header adds rather than replaces, so each cookie gets its own header line.
    for (const std::string& c : reply.setCookies) res.set_header("Set-Cookie", c);
    res.set_header("Cache-Control", "no-store");
    res.set_content(reply.body, reply.contentType);
}

bool sendFile(Response& res, const fs::path& root, const std::string& relative) {
    if (relative.empty() || relative.find('\0') != std::string::npos) return false;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    const fs::path target = fs::weakly_canonical(root / fs::u8path(relative), ec);
    if (ec) return false;
    // Both paths have ".." and symbolic links resolved before they are compared. The trailing
    // slash keeps a sibling out: for the root "/data", "/database/x" does not match "/data/".
    const std::string b = base.string() + "/";
    if (target.string().compare(0, b.size(), b) != 0) return false;
    if (!fs::is_regular_file(target, ec)) return false;
    std::ifstream in(target, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_content(data, contentTypeFor(target));
    return true;
}

void sendNotFound(Response& res, const std::string& message) {
    res.status = 404;
    res.set_content(notFoundPage(message), kHtml);
}
