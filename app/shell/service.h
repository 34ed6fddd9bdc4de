// Every call path of the legal-information service, in one place. Member
// paths go behind Environment::memberApiUrl, data paths behind
// Environment::serverApiUrl (callApi adds it to relative paths), web pages
// behind Environment::serverUrl.
// Ids and other service-issued words that go into a path are percent-encoded.
#pragma once
#include <engine/platform.h>

#include <string>
#include <string_view>

namespace service {

// The entity kinds' words in these paths are in shell/entityKinds.h.

namespace member {
inline constexpr const char* token = "/token";  // GET: sign in (body = token); DELETE: log out
inline constexpr const char* me = "/me";        // GET: member record; 403 = token refused
inline constexpr const char* captchaVerify = "/captcha/verify/5555";
inline constexpr const char* captchaImage = "/captcha.png";
inline constexpr const char* signupCheck = "/signup/check";
inline constexpr const char* signupAccount = "/signup/account";
inline constexpr const char* signupVerify = "/signup/account/verify";  // POST: body = token
inline constexpr const char* signupFinish = "/signup/account/finish";
inline constexpr const char* password = "/password";  // GET: send code; POST: set password
inline constexpr const char* terms = "/mobile/terms/member";  // web page under the member base
}  // namespace member

namespace data {
inline std::string search(const std::string& kind) { return "/" + kind + "/search"; }
inline std::string autocomplete(const std::string& kind) { return "/" + kind + "/autocomplete"; }
inline std::string id(const std::string& kind) { return "/" + kind + "/id"; }
inline std::string info(const std::string& kind, const std::string& id) {
    return "/" + kind + "/info/" + engine::url::encode(id);
}
inline std::string rel(const std::string& kind, const std::string& id) {
    return "/" + kind + "/rel/" + engine::url::encode(id);
}
inline std::string fullList(const std::string& kind, const std::string& id, const std::string& type) {
    return "/" + kind + "/data/" + engine::url::encode(id) + "/" + engine::url::encode(type);
}
inline constexpr const char* reports = "/search";  // judgments; with `filter`, one filter group
inline std::string report(const std::string& identifier) { return "/search/report/" + engine::url::encode(identifier); }

inline constexpr const char* blogPosts = "/blog/posts";
inline constexpr const char* blogSearch = "/blog/search";
inline constexpr const char* blogValidCategs = "/blog/valid_categs";
inline constexpr const char* blogTopTags = "/blog/top_tags";
inline std::string blogPost(const std::string& id) { return "/blog/post/" + engine::url::encode(id); }
}  // namespace data

namespace web {
inline constexpr const char* reportsPage = "reports?view=app";
inline std::string postPage(const std::string& id) { return "post?view=app&id=" + engine::url::encode(id); }
inline constexpr const char* uploads = "blog/wp-content/uploads/";
}  // namespace web

// Answers of these calls are a member token; debug output masks them.
inline bool issuesToken(std::string_view address) {
    address = address.substr(0, address.find_first_of("?#"));
    auto endsWith = [&](std::string_view tail) {
        return address.size() >= tail.size() && address.substr(address.size() - tail.size()) == tail;
    };
    return endsWith(member::token) || endsWith(member::signupVerify);
}

}  // namespace service
