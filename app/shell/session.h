// The member's session: the access token, kept in the platform's secure
// storage (entry "token") and in memory only; it is never logged or shown.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace shell {

class Alerts;

class Session {
public:
    explicit Session(Alerts& alerts) : alerts_(alerts) {}

    // Asks the storage for the token kept from an earlier run, from the next
    // clock frame on. The storage answers when it can (a keychain's service
    // may be slow or absent);
    // until then the token is not known, and whatever needs it waits
    // (whenTokenKnown). Nothing else waits for it.
    void load();
    // Holds the token and stores it, as received. When the storage cannot
    // keep it across runs the member is told so, once a run, and stays
    // signed in for this run.
    void storeToken(const std::string& token);
    // Deletes the stored entry and forgets the token.
    void dropToken();
    const std::optional<std::string>& accessToken() const { return accessToken_; }

    // False from load() until the storage has answered (or the token was
    // stored or dropped meanwhile, which is newer than the stored one).
    bool tokenKnown() const { return known_; }
    // Runs `then` once the token is known: now, or when the storage answers.
    void whenTokenKnown(std::function<void()> then);

private:
    void becomeKnown();

    Alerts& alerts_;
    std::optional<std::string> accessToken_;
    bool known_ = true;
    std::vector<std::function<void()>> waiting_;
    bool storeFailureReported_ = false;
    // The storage's answer holds a weak copy: it reaches no destroyed session.
    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

// The message of a token that could not be stored for later runs.
inline constexpr const char* kTokenNotKept = "登录信息无法保存到系统的安全存储，本次使用期间仍保持登录，下次启动需要重新登录";

}  // namespace shell
