// Password recovery in two steps of one shape: `forget` (account and
// captcha; the service sends a code and answers with the member id) and
// `verify` (the code and a fresh captcha; the service sends a new password,
// and the app returns to `login`). Each step has two rows, the captcha image
// on the second, the "发送" button and a note.
#pragma once
#include "scenes/member/memberForm.h"

namespace member {

struct RecoveryStep {
    const char* title;
    const char* firstLabel;
    const char* firstHint;
    const char* captchaLabel;
    const char* captchaHint;
    const char* note;
};

class RecoveryScene : public MemberFormScene {
public:
    RecoveryScene(const shell::Services& services, const RecoveryStep& step)
        : MemberFormScene(services, step.title, true), step_(step) {}
    void afterShow(const engine::Params& params) override;
    // The "发送" button.
    virtual void send() = 0;

private:
    void build() override;
    const RecoveryStep& step_;
};

class ForgetScene : public RecoveryScene {
public:
    explicit ForgetScene(const shell::Services& services);
    void send() override;
};

class VerifyScene : public RecoveryScene {
public:
    explicit VerifyScene(const shell::Services& services);
    void beforeShow(const engine::Params& params) override;
    void afterHide() override { memberId_.clear(); }
    void send() override;
    const std::string& memberId() const { return memberId_; }

private:
    std::string memberId_;
};

}  // namespace member
