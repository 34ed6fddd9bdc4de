#include "shell/memberAnswer.h"

#include <string>
#include <string_view>

#include "shell/answer.h"

using nlohmann::json;

namespace shell {

namespace {

// A byte of a word: no blank or control character, none of the marks of
// markup or JSON text.
bool isWordByte(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return false;
    for (const char mark : std::string_view("<>\"{}"))
        if (c == static_cast<unsigned char>(mark)) return false;
    return true;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string_view trimmedFront(const std::string& s) {
    std::string_view v = s;
    if (v.substr(0, 3) == "\xEF\xBB\xBF") v.remove_prefix(3);  // a byte order mark
    while (!v.empty() && isSpace(v.front())) v.remove_prefix(1);
    return v;
}

// One word of plain text, blanks around it allowed: what a token or a member
// id is (hex digits, digits, base64, a dotted signed token, any letters).
// The caller keeps it exactly as it came, blanks included.
bool isWord(const json& result) {
    if (!result.is_string()) return false;
    const std::string& s = result.get_ref<const std::string&>();
    if (s.size() > kMemberWordBytes) return false;
    std::string_view word = trimmedFront(s);
    while (!word.empty() && isSpace(word.back())) word.remove_suffix(1);
    if (word.empty()) return false;
    for (const char c : word)
        if (!isWordByte(static_cast<unsigned char>(c))) return false;
    return true;
}

bool isMarkup(const json& result) {
    return result.is_string() && trimmedFront(result.get_ref<const std::string&>()).substr(0, 1) == "<";
}

// The body as JSON: the decoded answer itself, or a text body that holds
// JSON (a service that sends it as plain text); null otherwise.
json asJson(const json& result) {
    if (!result.is_string()) return result;
    const std::string_view v = trimmedFront(result.get_ref<const std::string&>());
    if (v.empty() || (v.front() != '{' && v.front() != '[')) return json();
    if (auto decoded = decodeAnswer(v)) return std::move(*decoded);
    return json();
}

// A JSON answer that says it failed, in any of the ways services say so.
bool isJsonFailure(const json& body) {
    if (!body.is_object()) return false;
    if (field(body, "success").is_boolean() && !isTrue(field(body, "success"))) return true;
    if (hasField(body, "error")) return true;
    const auto status = numberOf(field(body, "status"));
    return status && *status >= 400;
}

bool isRecord(const json& body) {
    if (!body.is_object() || isJsonFailure(body)) return false;
    return hasField(body, "account") || hasField(body, "name") || hasField(body, "authority");
}

}  // namespace

bool validMemberBody(MemberBody kind, const json& result) {
    switch (kind) {
        case MemberBody::Token:
            return isWord(result);
        case MemberBody::MemberId:
            return isWord(result) || result.is_number_unsigned();
        case MemberBody::Record:
            return isRecord(result);
        case MemberBody::Check:
        case MemberBody::Ack: {
            if (isMarkup(result)) return false;
            const json body = asJson(result);
            if (isJsonFailure(body)) return false;
            // An account check that answers "not available" refuses it.
            return kind != MemberBody::Check || !(field(body, "available").is_boolean() &&
                                                  !isTrue(field(body, "available")));
        }
    }
    return false;
}

json invalidBodyResult(const json& result) {
    const json message = serverMessage(asJson(result));
    return message.is_null() ? json::object() : json{{"message", message}};
}

}  // namespace shell
