// The login screen: account and password, "/token" then "/me", the token
// kept in the secure storage; links to registration and password recovery.
#pragma once
#include "scenes/member/memberForm.h"

namespace member {

class LoginScene : public MemberFormScene {
public:
    explicit LoginScene(const shell::Services& services) : MemberFormScene(services, "登录", false) {}
    // The "登录" button and the password field's return key.
    void signIn();

private:
    void build() override;
};

}  // namespace member
