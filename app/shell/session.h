// The member's session: the access token, kept in the platform's secure
// storage (entry "token") and in memory only; it is never logged or shown.
#pragma once
#include <optional>
#include <string>

namespace shell {

class Alerts;

class Session {
public:
    explicit Session(Alerts& alerts) : alerts_(alerts) {}

    // Reads the token kept from an earlier run.
    void load();
    // Holds the token and stores it, as received. When the storage cannot
    // keep it across runs the member is told so, once a run, and stays
    // signed in for this run.
    void storeToken(const std::string& token);
    // Deletes the stored entry and forgets the token.
    void dropToken();
    const std::optional<std::string>& accessToken() const { return accessToken_; }

private:
    Alerts& alerts_;
    std::optional<std::string> accessToken_;
    bool storeFailureReported_ = false;
};

// The message of a token that could not be stored for later runs.
inline constexpr const char* kTokenNotKept = "登录信息无法保存到系统的安全存储，本次使用期间仍保持登录，下次启动需要重新登录";

}  // namespace shell
