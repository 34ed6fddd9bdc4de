// Reading requests and writing answers, as every route does it: parameters,
// cookies and member fields in; the data service's envelope, member replies
// and files out.
#pragma once

#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "member.h"
#include "query.h"

struct ServerConfig;

inline constexpr const char* kJson = "application/json; charset=utf-8";
inline constexpr const char* kHtml = "text/html; charset=utf-8";

// Query parameters; a key given twice keeps both values.
Params paramsOf(const httplib::Request& req);
// The path and every query key and value are UTF-8 text.
bool paramsValid(const httplib::Request& req);

std::vector<std::string> cookieNames(const httplib::Request& req);
// A cookie's value without its quotes; none when absent or empty.
std::optional<std::string> cookieValue(const httplib::Request& req, const std::string& name);

// The origin that absolute links in pages use: the Host the client used (so
// that links work behind a proxy or under another name), with https when a
// proxy says so in X-Forwarded-Proto; the bound address when the Host is
// missing or not a plain host[:port].
std::string originOf(const httplib::Request& req, const ServerConfig& config);

// The data service's envelope: success with its payload, or a failure with
// its message (status 200 unless said otherwise).
void sendEnvelope(httplib::Response& res, const json& response);
// The same, for a payload already written as JSON text (jsonText).
void sendEnvelopeText(httplib::Response& res, const std::string& responseText);
void sendFailure(httplib::Response& res, const std::string& message, int status = 200);
// The message of a failure the HTTP layer answers with the status `status`.
std::string errorMessage(int status);
// The body of a failure the HTTP layer answers for `path` (a request it
// refused, an unknown path or method, a request given up), in the shape of
// the path's service: {"message"} under /member, the envelope elsewhere.
std::string failureBody(const std::string& path, int status);

// Member requests carry their fields in the query (GET, DELETE) or as a JSON
// object in the body (POST); false with `error` when they are not text.
bool memberFields(const httplib::Request& req, MemberRequest& out, std::string& error);
void sendMember(httplib::Response& res, const MemberReply& reply);

// Serves a file below `root`; false for a path that leaves it or no file.
bool sendFile(httplib::Response& res, const std::filesystem::path& root, const std::string& relative);
// A web-site page with status 404 and the message.
void sendNotFound(httplib::Response& res, const std::string& message);
