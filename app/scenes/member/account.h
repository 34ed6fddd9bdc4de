// The account screen, the fourth tab's: the member's user name, account and
// two permissions from the member record it is opened with, and logout.
#pragma once
#include "scenes/member/memberForm.h"

namespace member {

class AccountScene : public MemberFormScene {
public:
    explicit AccountScene(const shell::Services& services) : MemberFormScene(services, "帐户信息", false) {}
    void beforeShow(const engine::Params& params) override;
    void afterHide() override;

    // The "退出" button.
    void logout();

    std::string nameText() const { return name_->text(); }
    std::string accountText() const { return account_->text(); }
    // Whether the check (not the cross) shows on permission row 0 (report) or 1 (data).
    bool granted(int permission) const { return checks_[permission]->visible(); }

private:
    void build() override;
    void showPermission(int permission, bool granted);

    std::shared_ptr<engine::Text> name_, account_;
    std::shared_ptr<engine::Image> checks_[2], crosses_[2];
};

}  // namespace member
