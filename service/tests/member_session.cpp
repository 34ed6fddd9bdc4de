/*
 * Keeps one member session going across separate clients: each call makes a new client, so the
 * session lives in jsessionid alone. A get() sends that id and takes over a new one from the
 * answer, while post() sends it and stores nothing. captcha() fetches a picture, then finds its
 * answer in the outbox under a tag hashed from the id, so the tag must be taken after the fetch.
 */
#include "member_session.h"

#include <openssl/sha.h>

namespace {

// The outbox names a session by the first 12 hex digits of its id's SHA-256.
std::string outboxTag(const std::string& sessionId) {
    unsigned char out[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(sessionId.data()), sessionId.size(), out);
    static const char* d = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : out) {
        hex += d[c >> 4];
        hex += d[c & 15];
    }
    return hex.substr(0, 12);
}

}  // namespace

std::string cookieFrom(const httplib::Result& res, const std::string& name) {
    // For "JSESSIONID=ab12; Path=/" the ';' is at 15, so 15 - 10 - 1 = 4 characters are taken from
    // position 11. Without a ';' the count stays huge and substr stops at the end.
    for (const auto& [k, v] : res->headers)
        if (k == "Set-Cookie" && v.rfind(name + "=", 0) == 0) return v.substr(name.size() + 1, v.find(';') - name.size() - 1);
    return {};
}

std::string message(const httplib::Result& res) {
    json j = json::parse(res->body, nullptr, false);
    return j.is_object() ? j.value("message", "") : "";
}

httplib::Headers MemberSession::headers() const {
    return jsessionid.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", "JSESSIONID=" + jsessionid + ";"}};
}

httplib::Result MemberSession::get(const std::string& path, const httplib::Params& p) {
    auto c = svc.client();
    auto res = c.Get(path, p, headers());
    if (res) {
        const std::string s = cookieFrom(res, "JSESSIONID");
        if (!s.empty()) jsessionid = s;
    }
    return res;
}

httplib::Result MemberSession::post(const std::string& path, const json& body) {
    auto c = svc.client();
    return c.Post(path, headers(), body.dump(), "application/json");
}

std::string MemberSession::captcha() {
    EXPECT_EQ(get("/member/captcha/verify/5555")->status, 200);
    auto image = get("/member/captcha.png");
    EXPECT_EQ(image->status, 200);
    EXPECT_EQ(image->body.substr(0, 2), "\xFF\xD8");
    return lastOutbox("captcha", "session", outboxTag(jsessionid));
}

std::string MemberSession::lastOutbox(const std::string& kind, const std::string& whoKey, const std::string& who) const {
    std::string value;
    // Reads to the end without stopping, so a later line replaces an earlier one.
    for (const json& line : readJsonLines(svc.dataDir() + "/outbox.jsonl"))
        if (line.value("kind", "") == kind && line.value(whoKey, "") == who) value = line.value("value", "");
    return value;
}
