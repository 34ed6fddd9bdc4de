// What the request log may hold of a request: secrets masked, bodies bounded.
// Callable on plain values, so tests and fuzzers reach it without a server.
#pragma once

#include <string>
#include <string_view>

#include "util.h"

// Keys whose values never reach the log, in any letter case: "password",
// "comfirm" (sic, the client's field name), "token", and the codes:
// "captcha" (the captcha answer), "verify" (the sign-up code), "code" (the
// reset code).
bool isSecretKey(std::string_view key);

// Replaces the value of every secret key, at any depth, by "***". Walks with
// an explicit stack, so no nesting depth can exhaust the call stack.
void maskSecrets(json& value);

// Deepest nesting a logged body may have; a deeper one is described, since
// copying and printing JSON recurse once per level.
inline constexpr int kMaxLoggedDepth = 64;

// Nesting depth of JSON text: the most brackets open at once outside strings.
int jsonNestingDepth(std::string_view text);

// The "body" field of a log line: null for an empty body, the masked JSON, or
// a short description of a body that is not JSON or is nested too deeply.
json loggedBody(const std::string& body);
