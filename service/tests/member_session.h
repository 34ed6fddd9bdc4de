// A member-service client for the HTTP tests: its own session cookie, the
// calls the member screens make, and the outbox read for captcha answers and
// codes.
#pragma once

#include <string>

#include "service_fixture.h"

// Reads cookies from Set-Cookie the way the client does: NAME=VALUE runs.
std::string cookieFrom(const httplib::Result& res, const std::string& name);
// The `message` of a member-service answer; empty when there is none.
std::string message(const httplib::Result& res);

struct MemberSession {
    explicit MemberSession(const ServiceProcess& service) : svc(service) {}

    const ServiceProcess& svc;
    std::string jsessionid;

    httplib::Headers headers() const;
    httplib::Result get(const std::string& path, const httplib::Params& p = {});
    httplib::Result post(const std::string& path, const json& body);
    // Fetches a captcha as the member screens do and reads its answer from the outbox.
    std::string captcha();
    std::string lastOutbox(const std::string& kind, const std::string& whoKey, const std::string& who) const;
};
