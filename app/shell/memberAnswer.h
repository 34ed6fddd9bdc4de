// What a member-service call returns with status 200, call by call, and the
// test of a body against it. The member service answers with the bare
// payload: a token or a member id as one word of plain text, the member
// record as a JSON object, an acknowledgement that nobody reads. A body that
// cannot be the payload (empty where a value is expected, a web page, a
// JSON failure) is a failure of the call, whatever its status said.
#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>

namespace shell {

enum class MemberBody {
    Token,     // "/token" (sign-in), "/signup/account/verify": the member token
    MemberId,  // "/signup/account", GET "/password": the member id (or reset ticket)
    Record,    // "/me": the member record
    Check,     // "/signup/check": the account may sign up
    Ack,       // "/signup/account/finish", POST "/password", DELETE "/token": not read
};

// The longest token or member id taken: far above the service's 64 hex
// digits, far below a page.
inline constexpr std::size_t kMemberWordBytes = 1024;

// Whether a status-200 result (the decoded JSON, or the body as a text) can
// be what a call of this kind returns.
bool validMemberBody(MemberBody kind, const nlohmann::json& result);
// What a status-200 body that is not valid shows: the service's own message
// when it carries one ({"message": ...}), else an empty object, which shows
// the default message.
nlohmann::json invalidBodyResult(const nlohmann::json& result);

}  // namespace shell
