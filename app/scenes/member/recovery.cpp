#include "scenes/member/recovery.h"

#include <engine/native.h>

#include "shell/captcha.h"
#include "shell/navigator.h"
#include "shell/service.h"
#include "shell/style.h"

namespace member {

namespace {

// The scenes keep a reference to their record, not a copy, so it has to outlive them.
const RecoveryStep kForget{.title = "重置密码", .firstLabel = "帐号", .firstHint = "手机号/邮箱地址",
                           .captchaLabel = "验证码", .captchaHint = "",
                           .note = "送出后您将会收到一组验证码，请再回来填写验证码确认您的身份"};
const RecoveryStep kVerify{.title = "验证身份", .firstLabel = "验证码", .firstHint = "",
                           .captchaLabel = "图形验证", .captchaHint = "右侧图形验证码",
                           .note = "送出后您将会收到一组新的密码，您可以在登入后修改密码"};

}  // namespace

void RecoveryScene::build() {
    addRows({step_.firstLabel, step_.captchaLabel});
    addField({.row = 0, .hint = step_.firstHint});
    addField({.row = 1, .hint = step_.captchaHint, .type = "number", .left = valueLeft(), .width = captchaFieldWidth()});
    const double buttonTop = rowBottom(1) + 20;
    addMainButton("发送", buttonTop, [this] { send(); });
    const double W = screenWidth();
    // The note wraps, so its height is known only once it is made; the panel is closed after it
    // for that reason.
    auto note = addText(step_.note, labelLeft(), buttonTop + kButtonHeight + 10, style::kBodyText, W - 60);
    closePanel(note->y() + note->height());
}


void RecoveryScene::afterShow(const engine::Params& params) {
    MemberFormScene::afterShow(params);
    svc_.captcha.createCaptcha(viewPtr(), captchaX(), rowCentre(1), captchaBox());
}

ForgetScene::ForgetScene(const shell::Services& services) : RecoveryScene(services, kForget) {}

void ForgetScene::send() {
    const std::string account = fieldText(0), captcha = fieldText(1);
    if (!check("blank", "帐号", account)) return;
    if (!check("blank", "验证码", captcha)) return;
    callMember(service::member::password, "GET", {{"account", account}, {"captcha", captcha}},
               shell::MemberBody::MemberId, [this](const nlohmann::json& id) {
                   engine::dismissKeyboard();
                   svc_.navigator.forwardTo("verify", engine::Table::make({{"memberid", bodyText(id)}}));
               });
}

VerifyScene::VerifyScene(const shell::Services& services) : RecoveryScene(services, kVerify) {}

void VerifyScene::beforeShow(const engine::Params& params) {
    RecoveryScene::beforeShow(params);
    // Without the parameter the id stays as afterHide left it, empty.
    if (params && params->get("memberid")) memberId_ = bodyText(*params->get("memberid"));
}

void VerifyScene::send() {
    const std::string code = fieldText(0), captcha = fieldText(1);
    if (!check("blank", "验证码", code)) return;
    if (!check("blank", "图形验证码", captcha)) return;
    const nlohmann::json body{{"memberid", memberId_}, {"code", code}, {"captcha", captcha}};
    callMember(service::member::password, "POST", body, shell::MemberBody::Ack, [this](const nlohmann::json&) {
        engine::dismissKeyboard();
        fadeTo("login");
    });
}

}  // namespace member
