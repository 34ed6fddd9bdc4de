// The monkey's signed-in mode (`legal-client --monkey SEED --signed-in`): past
// the onboarding pages and signed in as the demo member before the random
// events, and now and then, after a check, a way into the member screens that
// random taps and words seldom reach: the account screen (signing in again
// when logged out), the recovery's second step `verify` and the sign-up's
// second step `setting`, with the captchas and codes read from the demo
// service's outbox as a person reads them from the picture or the mail. Each
// new sign-up takes an account of its own.
#pragma once
#include <engine/automation/flow.h>

#include <string>
#include <vector>

namespace monkeyWays {

// The onboarding's four pages swiped away, as a first-time user does.
inline std::vector<std::string> opening() {
    std::vector<std::string> lines = {"wait 3100", "settle"};
    for (int page = 0; page < 4; ++page) lines.insert(lines.end(), {"drag 300 240 10 240", "settle"});
    return lines;
}

// The first is the sign-in; the other two log the member out on their way.
inline std::vector<engine::MonkeyWay> ways() {
    return {
        {"sign-in",
         {"tap \"我\"", "settle",
          // Signed in already: the tab shows the account, and the fields are not there.
          "? input \"手机号/邮箱地址\" \"demo@example.com\"", "? input \"密码\" \"demo12345\"", "? submit \"密码\"",
          "settle", "expect scene account"}},
        {"recovery",
         {"tap \"我\"", "settle", "? tap \"退出\"", "settle", "tap \"忘记密码\"", "settle",
          "input \"手机号/邮箱地址\" \"demo@example.com\"", "input \"验证码\" \"{outbox captcha}\"",
          "submit \"验证码\"", "wait 800", "tap \"发送\"", "settle", "expect scene verify"}},
        {"sign-up",
         {"tap \"我\"", "settle", "? tap \"退出\"", "settle", "tap \"立即注册\"", "settle",
          "input \"手机号/邮箱地址\" \"monkey{n}@example.com\"", "submit \"手机号/邮箱地址\"", "wait 800", "settle",
          "input \"右侧的验证码\" \"{outbox captcha}\"", "submit \"右侧的验证码\"", "wait 800", "tap \"获取\"",
          "settle", "alert \"确认\"",
          "input \"手机/邮箱收到的验证码\" \"{outbox signup-code monkey{n}@example.com}\"",
          "submit \"手机/邮箱收到的验证码\"", "wait 800", "tap \"同意服务条款\"", "tap \"注册\"", "settle",
          "expect scene setting"}},
    };
}

}  // namespace monkeyWays
