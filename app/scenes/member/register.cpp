#include "scenes/member/register.h"

#include <engine/clock.h>

#include "shell/accessibleNames.h"
#include "shell/alerts.h"
#include "shell/captcha.h"
#include "shell/environment.h"
#include "shell/navigator.h"
#include "shell/service.h"
#include "shell/session.h"
#include "shell/style.h"

namespace member {

namespace {
constexpr double kStatusIcon = 13;
// Applies to requesting and verifying the code; the account check runs with the default call
// options.
constexpr double kMemberTimeout = 30;
}  // namespace

// The order of the addField calls fixes the indices used everywhere else: 0 is the account, 1 the
// captcha, 2 the code.
void RegisterScene::build() {
    const double W = screenWidth();
    addRows({"帐号", "验证码"});
    // The account field leaves room for the status icon at the row's end.
    addField({.row = 0, .hint = "手机号/邮箱地址", .left = valueLeft(), .width = valueWidth() - 21})->exit =
        [this](const std::string& text) { checkAccount(text); };
    addField({.row = 1, .hint = "右侧的验证码", .type = "number", .left = valueLeft(), .width = captchaFieldWidth()});
    // On a 320 wide screen the account field ends at 269 and the icon spans 277 to 290, a gap of
    // 8. Both icons share this spot, so showing one goes with hiding the other.
    const double iconX = W - 30 - kStatusIcon / 2;
    accepted_ = engine::Image::make(viewPtr(), {.file = "assets/icon_check.png", .x = iconX, .y = rowCentre(0),
                                                .width = kStatusIcon, .height = kStatusIcon});
    refused_ = engine::Image::make(viewPtr(), {.file = "assets/icon_filter_delete.png", .x = iconX, .y = rowCentre(0),
                                               .width = kStatusIcon, .height = kStatusIcon});
    accepted_->setVisible(false);
    refused_->setVisible(false);

    // The code row: "获取" across it at first, then the code field beside
    // "重新发送".
    const double codeTop = rowBottom(1) + 10, codeWidth = W - 60;
    get_ = addButton(kGetLabel, labelLeft(), codeTop, codeWidth, [this] { requestCode(); }, true);
    resend_ = addButton(kResendLabel, W - 30 - codeWidth / 3, codeTop, codeWidth / 3, [this] { requestCode(); }, true);
    resend_->setVisible(false);
    nameCodeButtons(0);
    // With a width of 320 the row is 260 wide from 30: the field ends at about 198.3 and the
    // resend button starts at about 203.3, which leaves the gap of 5. The field has no labelled
    // row, so its centre is given outright.
    const double codeFieldWidth = codeWidth * 2 / 3 - 5;
    addField({.hint = "手机/邮箱收到的验证码", .left = labelLeft(), .width = codeFieldWidth,
              .centreY = codeTop + kButtonHeight / 2});

    const double termsTop = codeTop + kButtonHeight + 10, box = 20;
    terms_ = engine::Switch::make(viewPtr().get(), {.x = labelLeft() + box / 2, .y = termsTop + box / 2, .width = box,
                                                    .height = box, .accessibleLabel = "同意服务条款"});
    const double textLeft = labelLeft() + box + 6;
    auto terms = addText("我已阅读并同意《服务条款》", textLeft, termsTop + 1, style::kBodyText, W - 30 - textLeft);
    terms->setLabel("阅读服务条款");  // a tap opens the terms; the box beside it ticks
    terms->onTap([this] {
        svc_.navigator.forwardTo("article", engine::Table::make({{"url", svc_.env.memberApiUrl + service::member::terms}}));
    });
    // The terms text can wrap to more than the box's height, so the taller of the two sets where
    // the button goes.
    const double buttonTop = termsTop + std::max(box, terms->height()) + 10;
    addMainButton("注册", buttonTop, [this] { verify(); });
    closePanel(buttonTop + kButtonHeight);
}



void RegisterScene::afterShow(const engine::Params& params) {
    MemberFormScene::afterShow(params);
    svc_.captcha.createCaptcha(viewPtr(), captchaX(), rowCentre(1), captchaBox());
}

void RegisterScene::afterHide() {
    terms_->setState(false);
    accepted_->setVisible(false);
    refused_->setVisible(false);
    resetCodeButtons();
    memberId_.clear();
}

// Besides stopping the countdown this has to restore both texts, because requestCode reads them to
// tell whether it may run. If run 3 is counting, the counter becomes 4 and the pending tick of run
// 3 returns without touching the buttons.
void RegisterScene::resetCodeButtons() {
    ++countdownRun_;  // a running countdown stops at its next tick
    get_->setText(kGetLabel);
    resend_->setText(kResendLabel);
    nameCodeButtons(0);
    get_->setVisible(true);
    resend_->setVisible(false);
}

void RegisterScene::nameCodeButtons(int seconds) {
    // While counting the buttons show a bare number; a tap then does nothing.
    get_->setLabel(shell::countdownName(seconds, "获取验证码"));
    resend_->setLabel(shell::countdownName(seconds, "重新发送验证码"));
}

void RegisterScene::checkAccount(const std::string& account) {
    callMember(
        service::member::signupCheck, "GET", {{"account", account}}, shell::MemberBody::Check,
        [this](const nlohmann::json&) {
            accepted_->setVisible(true);
            refused_->setVisible(false);
        },
        [this](const nlohmann::json& result, std::optional<int>) {
            if (!carriesResult(result)) return;
            refused_->setVisible(true);
            accepted_->setVisible(false);
            showFailure(result);
        });
}

void RegisterScene::requestCode() {
    if (get_->text() != kGetLabel || resend_->text() != kResendLabel) return;  // the countdown runs
    const std::string account = fieldText(0), captcha = fieldText(1);
    if (!check("blank", "帐号", account)) return;
    if (!check("blank", "验证码", captcha)) return;
    callMember(
        service::member::signupAccount, "GET", {{"account", account}, {"captcha", captcha}}, shell::MemberBody::MemberId,
        [this](const nlohmann::json& id) {
            countdown(kCountdownSeconds, ++countdownRun_);
            memberId_ = bodyText(id);
            svc_.inputs.reCreateInput({fields_[2]});
            get_->setVisible(false);
            resend_->setVisible(true);
            svc_.alerts.showMessage(nullptr, "注册验证码已送至手机号/邮箱地址", std::string("注册"), {}, liveFields());
        },
        [this](const nlohmann::json& result, std::optional<int>) {
            svc_.captcha.createCaptcha2(viewPtr(), captchaX(), rowCentre(1), captchaBox());
            setFieldText(1, "");
            if (carriesResult(result)) showFailure(result);
        },
        {.timeout = kMemberTimeout});
}

// Each call shows one number and schedules the next: 60 at once, 59 a second later, and at 0 the
// texts return, which lets requestCode run again. The run is compared first, so an outdated
// countdown cannot overwrite the texts of a newer one.
void RegisterScene::countdown(int seconds, long run) {
    if (run != countdownRun_) return;
    if (seconds <= 0) {
        get_->setText(kGetLabel);
        resend_->setText(kResendLabel);
        nameCodeButtons(0);
        return;
    }
    get_->setText(std::to_string(seconds));
    resend_->setText(std::to_string(seconds));
    nameCodeButtons(seconds);
    // The timer is not cancelled when the screen goes, so the callback holds a weak pointer and
    // looks at it before it uses the screen.
    std::weak_ptr<char> alive = alive_;
    engine::timer(1000, [this, alive, seconds, run] {
        if (!alive.expired()) countdown(seconds - 1, run);
    });
}

void RegisterScene::verify() {
    // Before a code was sent the code field does not exist and counts as empty.
    const std::string code = fields_[2]->input ? fieldText(2) : std::string();
    if (!check("blank", "手机/邮箱收到的验证码", code)) return;
    if (!check("select", "我已阅读并同意《律师会员声明及条款》", terms_->isOn())) return;
    const std::string account = fieldText(0);
    const nlohmann::json body{{"mobile", account}, {"memberid", memberId_}, {"verify", code}, {"token", true}};
    callMember(
        service::member::signupVerify, "POST", body, shell::MemberBody::Token,
        [this, account](const nlohmann::json& token) {
            svc_.session.storeToken(token.get<std::string>());
            svc_.navigator.forwardTo("setting", engine::Table::make({{"account", account}}));
        },
        {}, {.timeout = kMemberTimeout});
}

}  // namespace member
