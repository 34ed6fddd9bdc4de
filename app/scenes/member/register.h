// Registration, first screen: the account (checked on leaving the field),
// the captcha, the sign-up code with its 60-second countdown, the terms box
// and the verification that yields the member token.
#pragma once
#include "scenes/member/memberForm.h"

namespace member {

class RegisterScene : public MemberFormScene {
public:
    explicit RegisterScene(const shell::Services& services) : MemberFormScene(services, "注册", true) {}
    void afterShow(const engine::Params& params) override;
    void afterHide() override;

    // The end of editing of the account field.
    void checkAccount(const std::string& account);
    // Either code button; does nothing while the countdown runs.
    void requestCode();
    // The "注册" button.
    void verify();

    // What the screen shows, for its tests.
    const engine::Button& getButton() const { return *get_; }
    const engine::Button& resendButton() const { return *resend_; }
    engine::Switch& termsBox() const { return *terms_; }
    bool accountAccepted() const { return accepted_->visible(); }
    bool accountRefused() const { return refused_->visible(); }
    const std::string& memberId() const { return memberId_; }

    static constexpr int kCountdownSeconds = 60;
    static constexpr const char* kGetLabel = "获取";
    static constexpr const char* kResendLabel = "重新发送";

private:
    void build() override;
    shell::InputList fieldsShownAtStart() const override { return {fields_[0], fields_[1]}; }
    void countdown(int seconds, long run);
    void nameCodeButtons(int seconds);  // the readers' names of both, 0 when idle
    void resetCodeButtons();

    std::shared_ptr<engine::Button> get_, resend_;
    std::shared_ptr<engine::Image> accepted_, refused_;
    std::shared_ptr<engine::Switch> terms_;
    std::string memberId_;
    long countdownRun_ = 0;  // a countdown goes on only while its run is the latest
};

}  // namespace member
