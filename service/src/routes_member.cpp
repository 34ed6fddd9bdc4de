// The member service: sign-in, the member, captchas, sign-up and password
// reset; and the member terms page.
#include "routes.h"

#include "content.h"

namespace {

// Registered bare, without the memberRoute wrapper: the page takes nothing from the context or the
// request, so it needs no MemberService.
void showTerms(const RouteContext&, const httplib::Request&, httplib::Response& res) {
    res.set_content(termsPage(), kHtml);
}

}  // namespace

// installRoutes puts this table in before unknownRoutes(), whose catch-alls would otherwise take
// these paths first. GET and POST on the token path share one login handler, and DELETE ends the
// session through logout. The captcha pattern takes 1 to 10 digits, so an eleven-digit number
// matches no route here.
std::vector<Route> memberRoutes() {
    return {
        {Method::Get, "/member/token", memberRoute<&MemberService::login>},
        {Method::Post, "/member/token", memberRoute<&MemberService::login>},
        {Method::Delete, "/member/token", memberRoute<&MemberService::logout>},
        {Method::Get, "/member/me", memberRoute<&MemberService::me>},
        {Method::Get, R"(/member/captcha/verify/([0-9]{1,10}))", memberRoute<&MemberService::captchaVerify>},
        {Method::Get, "/member/captcha.png", memberRoute<&MemberService::captchaImage>},
        {Method::Get, "/member/signup/check", memberRoute<&MemberService::signupCheck>},
        {Method::Get, "/member/signup/account", memberRoute<&MemberService::signupAccount>},
        {Method::Post, "/member/signup/account/verify", memberRoute<&MemberService::signupVerify>},
        {Method::Post, "/member/signup/account/finish", memberRoute<&MemberService::signupFinish>},
        {Method::Get, "/member/password", memberRoute<&MemberService::resetRequest>},
        {Method::Post, "/member/password", memberRoute<&MemberService::resetConfirm>},
        {Method::Get, "/member/mobile/terms/member", showTerms},
    };
}
