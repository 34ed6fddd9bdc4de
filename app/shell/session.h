// The member's session: the access token, kept in secure storage and in
// memory only.
#pragma once
#include <optional>
#include <string>

namespace shell {

class Session {
public:
    // Reads the token kept from an earlier run.
    void load();
    void storeToken(const std::string& token);
    void dropToken();
    const std::optional<std::string>& accessToken() const { return accessToken_; }

private:
    std::optional<std::string> accessToken_;
};

}  // namespace shell
