#include "scenes/member/login.h"

#include "shell/navigator.h"
#include "shell/service.h"
#include "shell/session.h"
#include "shell/style.h"

namespace member {

void LoginScene::build() {
    addRows({"帐号", "密码"});
    addField({.row = 0, .hint = "手机号/邮箱地址"});
    addField({.row = 1, .secure = true, .returnKey = "send"})->submit = [this](const std::string&) { signIn(); };

    const double buttonTop = rowBottom(1) + kRowGap;
    addMainButton("登录", buttonTop, [this] { signIn(); });
    auto forget = addText("忘记密码", 0, 0, style::kBodyText);
    forget->setAnchor(1, 0.5);
    forget->setPosition(valueRight(), buttonTop + kButtonHeight / 2);
    forget->onTap([this] { svc_.navigator.forwardTo("forget"); });

    const double askTop = buttonTop + kButtonHeight + 2 * kRowGap;
    auto ask = addText("还没有帐号？", labelLeft(), askTop, style::kNameText, 0, true);
    auto join = addText("立即注册", labelLeft(), askTop + ask->height() + 8, style::kBodyText);
    join->onTap([this] { svc_.navigator.forwardTo("register"); });
    const double arrow = join->height();
    engine::Image::make(viewPtr(), {.file = "assets/icon_next.png", .x = labelLeft() + join->width() + 4 + arrow / 2,
                                    .y = join->y() + arrow / 2, .width = arrow, .height = arrow});
    closePanel(join->y() + join->height());
}

void LoginScene::signIn() {
    const std::string account = fieldText(0), password = fieldText(1);
    if (!check("blank", "帐号", account)) return;
    if (!check("blank", "密码", password)) return;
    callMember(service::member::token, "GET", {{"account", account}, {"password", password}},
               shell::MemberBody::Token, [this](const nlohmann::json& token) {
                   svc_.session.storeToken(token.get<std::string>());
                   openAccountWithToken(false);
               });
}

}  // namespace member
