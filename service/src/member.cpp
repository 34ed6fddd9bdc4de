/*
 * Runs the member accounts: captcha, sign-up, login, logout, profile and password reset, each as a
 * method that turns a MemberRequest into a MemberReply. Sign-up goes from signupAccount, which
 * sends a code to the outbox, through signupVerify, which trades the code for a token, to
 * signupFinish, which sets the password. A reset goes the same way from resetRequest to
 * resetConfirm. Members and token hashes live in the database; sessions, pending codes and failure
 * counts live in bounded in-memory tables. One mutex, mu_, guards all of these: the public methods
 * take it, the private helpers expect it held, and the slow password hash of a request runs with
 * it released.
 */
#include "member.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "crypto.h"
#include "images.h"

namespace {

constexpr int64_t kCodeLifetime = 10 * 60;          // sign-up and reset codes
constexpr int64_t kCaptchaLifetime = 5 * 60;
// Counted from Session::lastSeen, which both session() and refuseCaptcha() move forward.
constexpr int64_t kSessionIdle = 30 * 60;
constexpr int64_t kTokenLifetime = 30 * 24 * 3600;
constexpr int kMaxCodeAttempts = 5;
// Counts misses on one picture; the longer-lived counts that lead to a wait are the kCaptchaBy
// rules below.
constexpr int kMaxCaptchaMisses = 5;                // wrong answers to one captcha

// Wrong passwords and captcha answers: so many in a row freely, then a wait
// of 1 minute that doubles with each further one up to 15 minutes; a key
// with no failure for an hour starts afresh. service/README.md tells why.
constexpr ThrottleRules throttleAfter(int freeFailures) { return {freeFailures, 60, 15 * 60, 60 * 60}; }
// Waits then run 60, 120, 240 and 480 seconds, and 900 from there on, since 960 would pass the
// cap. The key is account plus address, so failures from one address do not hold up the same
// account elsewhere.
constexpr ThrottleRules kLoginByAccount = throttleAfter(5);
// Wider than the rule per account, since several members can share one address.
constexpr ThrottleRules kLoginByAddress = throttleAfter(20);
constexpr ThrottleRules kCaptchaBySession = throttleAfter(10);
constexpr ThrottleRules kCaptchaByAccount = throttleAfter(20);
// The widest of the three captcha rules; refuseCaptcha() applies the longest wait that any of them
// asks for.
constexpr ThrottleRules kCaptchaByAddress = throttleAfter(50);

// login() sets this cookie and logout() expires it, so both must use the same name and path.
const char* kRememberCookie = "SPRING_SECURITY_REMEMBER_ME_COOKIE";

// A missing field and a blank one both come back empty. Where the difference matters, as in me(),
// look in r.fields directly. Passwords pass through here at sign-up and at login, so both sides
// see the same trimmed text.
std::string field(const MemberRequest& r, const char* key) {
    auto it = r.fields.find(key);
    return it == r.fields.end() ? std::string() : trim(it->second);
}

std::string normaliseAccount(std::string account) {
    if (account.find('@') != std::string::npos)
        std::transform(account.begin(), account.end(), account.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return account;
}

// Counts the bytes that start a character, skipping continuation bytes of the form 10xxxxxx: "密码"
// is 6 bytes and counts as 2.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

MemberReply ok(const std::string& text) {
    MemberReply r;
    r.body = text;
    return r;
}

MemberReply okJson(const json& j) {
    MemberReply r;
    r.body = jsonText(j);
    r.contentType = "application/json; charset=utf-8";
    return r;
}

// The key of an account's failures: the account itself, or for a text too
// long to be any account its digest, so that no key is long.
std::string accountKey(const std::string& account) {
    // 100 is also the longest e-mail validAccount() accepts, so a valid account is its own key. A
    // longer text becomes "#" and 64 hex digits, 65 characters in all.
    return account.size() <= 100 ? account : "#" + sha256Hex(account);
}

// The key of an account's failures from one address.
std::string accountFrom(const std::string& account, const std::string& address) {
    return accountKey(account) + " " + address;
}

}  // namespace

// The status goes into the body as well as the reply, so a client that reads just the JSON still
// sees it.
MemberReply failure(int status, const std::string& message) {
    MemberReply r;
    r.status = status;
    r.body = jsonText({{"message", message}, {"status", status}});
    r.contentType = "application/json; charset=utf-8";
    return r;
}

// whoKey is the JSON name under which `who` is stored: "session" for a captcha, "account" for
// codes and new passwords. The lock keeps lines from different threads whole, and in the same
// order in the file and on standard output.
void Outbox::send(const std::string& kind, const std::string& whoKey, const std::string& who, const std::string& value) {
    const std::string line = jsonText({{"kind", kind}, {whoKey, who}, {"value", value}, {"time", isoTimeUtc(nowSeconds())}});
    std::lock_guard<std::mutex> lock(mu_);
    std::ofstream(path_, std::ios::app) << line << "\n";
    std::cout << "outbox " << line << std::endl;
}

MemberService::MemberService(Db& db, Outbox& outbox, const MemberSettings& settings)
    : db_(db),
      outbox_(outbox),
      sessions_(settings.maxSessions),
      signupCodes_(settings.maxEntries),
      resetTickets_(settings.maxEntries),
      loginByAccount_(kLoginByAccount, settings.maxEntries),
      loginByAddress_(kLoginByAddress, settings.maxEntries),
      captchaByAccount_(kCaptchaByAccount, settings.maxEntries),
      captchaByAddress_(kCaptchaByAddress, settings.maxEntries) {
    // The demo member comes from the settings and is created once.
    const std::string account = normaliseAccount(settings.demoAccount);
    // A member already stored under this account is left as it is, so a changed password setting
    // has no effect on an existing data folder.
    Stmt find(db_, "SELECT id FROM member WHERE account = ?");
    find.bind(1, account);
    if (!find.step()) {
        Stmt add(db_,
                 "INSERT INTO member(account, name, status, password_hash, may_report, may_data, created) "
                 "VALUES(?, ?, 'active', ?, 1, 1, ?)");
        add.bind(1, account).bind(2, settings.demoName).bind(3, hashPassword(settings.demoPassword)).bind(4, nowSeconds());
        add.run();
    }
}

// Lets a reader of the outbox match a captcha to its session without the session id itself being
// written there. Twelve hex digits are 48 bits of the hash.
std::string MemberService::sessionTag(const std::string& sessionId) { return sha256Hex(sessionId).substr(0, 12); }

// Accepts an 11-digit mobile number starting with 13 to 19, or an e-mail address. Callers pass the
// normalised text; the command line check in main uses this too.
bool MemberService::validAccount(const std::string& account) {
    if (account.size() == 11 && account[0] == '1' && account[1] >= '3' && account[1] <= '9' &&
        std::all_of(account.begin(), account.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return true;
    // A plain e-mail shape: something@domain.tld, printable ASCII, no blanks.
    const size_t at = account.find('@');
    if (at == std::string::npos || at == 0 || account.size() > 100 || account.find('@', at + 1) != std::string::npos)
        return false;
    const size_t dot = account.find('.', at);
    if (dot == std::string::npos || dot == at + 1 || dot + 1 >= account.size()) return false;
    return std::all_of(account.begin(), account.end(), [](unsigned char c) {
        return c > 32 && c < 127 && c != '"' && c != '<' && c != '>' && c != '\\' && c != ',';
    });
}

MemberTableSizes MemberService::tableSizes() {
    std::lock_guard<std::mutex> lock(mu_);
    return {sessions_.size(), signupCodes_.size(), resetTickets_.size(),
            loginByAccount_.size() + loginByAddress_.size(), captchaByAccount_.size() + captchaByAddress_.size()};
}

// Sessions are in the order of their last use and codes in the order of
// their expiry, so the stale ones are those at the old end.
void MemberService::dropExpired(int64_t now) {
    // The order holds because lastSeen is set together with a find() or get(), which moves the
    // session to the front. A session idle for exactly 30 minutes is kept.
    sessions_.dropStale([now](const Session& s) { return now - s.lastSeen > kSessionIdle; });
    // Codes in one table share one lifetime and are read with peek(), which does not move them.
    // Reading them with find() would break the expiry order and could leave stale codes behind a
    // fresh one.
    for (auto* codes : {&signupCodes_, &resetTickets_})
        codes->dropStale([now](const Code& c) { return c.expires < now; });
}

// Gives the id of a live session, made anew when the request names none or an unknown one; an
// unknown id from the client is not adopted. The caller must send back the same `reply`, since a
// new session's cookie is added to it.
std::string MemberService::session(const MemberRequest& r, MemberReply& reply) {
    const int64_t now = nowSeconds();
    dropExpired(now);
    if (r.sessionId) {
        if (Session* s = sessions_.find(*r.sessionId)) {
            s->lastSeen = now;
            return *r.sessionId;
        }
    }
    std::string id = randomHex(16);
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    sessions_.get(id).lastSeen = now;  // a full table drops its longest idle session
    reply.setCookies.push_back("JSESSIONID=" + id + "; Path=/member; HttpOnly");
    return id;
}

// `guessed` tells the caller whether the answer was compared with a pending captcha, and so
// whether a wrong one should count as a failure.
MemberService::CaptchaCheck MemberService::takeCaptcha(Session* s, const std::string& answer, bool& guessed) {
    guessed = false;
    // An empty captcha means none is pending. Without this test an empty answer would equal it and
    // pass.
    if (!s || s->captcha.empty() || nowSeconds() - s->captchaIssued > kCaptchaLifetime) return CaptchaCheck::Wrong;
    guessed = true;
    // A right answer uses the captcha up. A wrong one leaves it valid until a
    // new one is fetched for the session (the member may correct a typing
    // slip on the same picture), but only for a few tries.
    if (constantTimeEquals(s->captcha, answer)) {
        s->captcha.clear();
        return CaptchaCheck::Right;
    }
    // Misses 1 to 4 leave the picture usable; the fifth clears it, and a new one must be fetched.
    if (++s->captchaMisses >= kMaxCaptchaMisses) {
        s->captcha.clear();
        return CaptchaCheck::Exhausted;
    }
    return CaptchaCheck::Wrong;
}

// Empty result: the captcha was right and the caller may go on. Otherwise the reply to send.
// Unlike session(), it does not create a session, so a request without a known one cannot pass.
std::optional<MemberReply> MemberService::refuseCaptcha(const MemberRequest& r, const std::string& answer,
                                                        const char* wrongMessage, const std::string& account) {
    const int64_t now = nowSeconds();
    Session* s = r.sessionId ? sessions_.find(*r.sessionId) : nullptr;
    if (s) s->lastSeen = now;
    // The counts of wrong answers outlive each captcha: a new picture brings
    // no new tries. Once one must wait, the answer is not even looked at.
    int64_t wait = captchaByAddress_.wait(r.address, now);
    // The longest wait among address, session and account decides, so changing one of them does
    // not shorten the wait set by another.
    if (s) wait = std::max(wait, kCaptchaBySession.wait(s->captchaTries, now));
    // resetConfirm() passes an empty account when the ticket is unknown; then just the session and
    // the address count.
    const std::string accountTries = account.empty() ? std::string() : accountKey(account);
    if (!account.empty()) wait = std::max(wait, captchaByAccount_.wait(accountTries, now));
    if (wait > 0)
        return failure(429, "验证码错误次数过多，请" + std::to_string(waitMinutes(wait)) + "分钟后再试");
    bool guessed = false;
    const CaptchaCheck check = takeCaptcha(s, answer, guessed);
    if (check == CaptchaCheck::Right) {
        // Forgives the session alone; the counts for the account and the address stay, so one
        // right answer does not wipe out failures made through other sessions.
        s->captchaTries = Tries{};
        return std::nullopt;
    }
    // Only an answer to a pending captcha is a guess; any other cannot pass.
    if (guessed) {
        // `s` is not null here: takeCaptcha() sets `guessed` only after it has found a session
        // with a pending captcha.
        s->captchaTries.fail(now);
        captchaByAddress_.fail(r.address, now);
        if (!account.empty()) captchaByAccount_.fail(accountTries, now);
    }
    if (check == CaptchaCheck::Exhausted) return failure(429, "验证码错误次数过多，请刷新验证码");
    return failure(400, wrongMessage);
}

// Looks the token up by its hash, the form issueToken() stores. The kind is not part of the query,
// which lets me() resolve a remember cookie the same way as an access token. The length limit
// bounds the text that gets hashed.
std::optional<int64_t> MemberService::memberForToken(const std::string& token) {
    if (token.empty() || token.size() > 200) return std::nullopt;
    Stmt q(db_, "SELECT member_id FROM member_token WHERE token_hash = ? AND expires > ?");
    q.bind(1, sha256Hex(token)).bind(2, nowSeconds());
    if (!q.step()) return std::nullopt;
    return q.integer(0);
}

// The returned text is the one copy of the token: the table keeps its SHA-256, so a lost token
// cannot be read back, just replaced.
std::string MemberService::issueToken(int64_t memberId, const char* kind, int64_t lifetimeSeconds) {
    const std::string token = randomHex(32);
    Stmt add(db_, "INSERT INTO member_token(token_hash, member_id, kind, created, expires) VALUES(?, ?, ?, ?, ?)");
    const int64_t now = nowSeconds();
    add.bind(1, sha256Hex(token)).bind(2, memberId).bind(3, kind).bind(4, now).bind(5, now + lifetimeSeconds);
    add.run();
    return token;
}

MemberReply MemberService::captchaVerify(const MemberRequest& r) {
    std::lock_guard<std::mutex> lock(mu_);
    MemberReply reply = okJson({{"result", "ok"}});
    const std::string id = session(r, reply);
    // session() has just found or added this id, so get() returns the existing entry and drops
    // nothing. Until captchaImage() runs, answers from this session are refused without counting
    // as guesses.
    sessions_.get(id).captcha.clear();  // a new captcha round starts
    return reply;
}

MemberReply MemberService::captchaImage(const MemberRequest& r) {
    std::lock_guard<std::mutex> lock(mu_);
    MemberReply reply;
    const std::string id = session(r, reply);
    // The reference stays valid to the end of the method, since the lock keeps other requests from
    // erasing the session.
    Session& s = sessions_.get(id);
    s.captcha = randomDigits(4);
    s.captchaIssued = nowSeconds();
    // A new picture gets its own five misses, while captchaTries carries on across pictures.
    s.captchaMisses = 0;
    outbox_.send("captcha", "session", sessionTag(id), s.captcha);
    // The noise seed is drawn apart from the digits, so the same digits can give different
    // pictures.
    reply.body = captchaJpeg(s.captcha, std::hash<std::string>{}(randomHex(8)));
    reply.contentType = "image/jpeg";
    return reply;
}

MemberReply MemberService::signupCheck(const MemberRequest& r) {
    const std::string account = normaliseAccount(field(r, "account"));
    if (account.empty()) return failure(400, "帐号不可为空白");
    if (!validAccount(account)) return failure(400, "请输入正确的手机号或邮箱地址");
    std::lock_guard<std::mutex> lock(mu_);
    Stmt q(db_, "SELECT status FROM member WHERE account = ?");
    q.bind(1, account);
    // A member still 'pending' or 'verified' counts as available, because signupAccount() lets an
    // unfinished sign-up start again.
    if (q.step() && q.text(0) == "active") return failure(409, "该帐号已注册");
    return okJson({{"account", account}, {"available", true}});
}

// The captcha (used up either way), then the account's form; the caller
// holds the lock.
std::optional<MemberReply> MemberService::refuseCaptchaOrAccount(const MemberRequest& r, const std::string& account) {
    // The captcha comes first, so checks on the account's form are answered only after a right
    // one. The account may thus still be malformed when its failures are counted, and accountKey()
    // bounds its length.
    if (auto refused = refuseCaptcha(r, field(r, "captcha"), "验证码错误，请重新输入", account)) return refused;
    if (account.empty()) return failure(400, "帐号不可为空白");
    if (!validAccount(account)) return failure(400, "请输入正确的手机号或邮箱地址");
    return std::nullopt;
}

MemberReply MemberService::signupAccount(const MemberRequest& r) {
    const std::string account = normaliseAccount(field(r, "account"));
    std::lock_guard<std::mutex> lock(mu_);
    if (auto refused = refuseCaptchaOrAccount(r, account)) return *refused;
    int64_t memberId;
    {
        Stmt q(db_, "SELECT id, status FROM member WHERE account = ?");
        q.bind(1, account);
        if (q.step()) {
            if (q.text(1) == "active") return failure(409, "该帐号已注册");
            // An unfinished sign-up keeps its row and id instead of getting a second row for the
            // same account.
            memberId = q.integer(0);
        } else {
            Stmt add(db_, "INSERT INTO member(account, name, status, may_report, may_data, created) VALUES(?, ?, 'pending', 0, 1, ?)");
            add.bind(1, account).bind(2, account).bind(3, nowSeconds()).run();
            memberId = db_.lastInsertId();
        }
    }
    Code code;
    code.memberId = memberId;
    code.account = account;
    code.code = randomDigits(6);
    code.expires = nowSeconds() + kCodeLifetime;
    // Keyed by member id, so asking again replaces the earlier code, and its attempts with it.
    signupCodes_.get(std::to_string(memberId)) = code;
    outbox_.send("signup-code", "account", account, code.code);
    // The client sends this id back as "memberid" to signupVerify().
    return ok(std::to_string(memberId));
}

MemberReply MemberService::signupVerify(const MemberRequest& r) {
    const std::string account = normaliseAccount(field(r, "mobile"));
    const std::string memberId = field(r, "memberid");
    const std::string verify = field(r, "verify");
    if (verify.empty()) return failure(400, "验证码不可为空白");
    std::lock_guard<std::mutex> lock(mu_);
    Code* found = signupCodes_.peek(memberId);
    // The account must be the one the code was sent for, so a member id alone does not reach the
    // code.
    if (!found || found->account != account || found->expires < nowSeconds())
        return failure(400, "验证码无效或已过期，请重新获取");
    Code& code = *found;
    if (!constantTimeEquals(code.code, verify)) {
        // Four wrong tries leave the code usable; the fifth erases it and sign-up must ask for a
        // new one.
        if (++code.attempts >= kMaxCodeAttempts) {
            signupCodes_.erase(memberId);
            return failure(429, "验证码错误次数过多，请重新获取");
        }
        return failure(400, "验证码错误");
    }
    // Copied first, because the erase below destroys the entry `code` refers to.
    const int64_t id = code.memberId;
    signupCodes_.erase(memberId);
    // The status condition moves a member forward only from 'pending', so a row already 'active'
    // is not set back.
    Stmt up(db_, "UPDATE member SET status = 'verified' WHERE id = ? AND status = 'pending'");
    up.bind(1, id).run();
    return ok(issueToken(id, "access", kTokenLifetime));
}

// Last step of sign-up, authorised by the token from signupVerify(). It holds the lock twice,
// briefly, with the checks and the hash in between.
MemberReply MemberService::signupFinish(const MemberRequest& r) {
    const std::string password = field(r, "password");
    const std::string confirm = field(r, "comfirm");
    const std::string identity = field(r, "identity");
    static const std::vector<std::string> identities = {"business", "firm", "court", "procuratorate", "government", "school"};
    std::optional<int64_t> id;
    {
        std::lock_guard<std::mutex> lock(mu_);
        id = memberForToken(field(r, "token"));
    }
    if (!id) return failure(403, "登录已失效，请重新登录");
    // The minimum counts characters, the maximum bytes: eight Chinese characters take 24 bytes in
    // UTF-8 and pass both.
    if (utf8Length(password) < 8) return failure(400, "密码至少需要8位");
    if (password.size() > 256) return failure(400, "密码过长");
    if (password != confirm) return failure(400, "两次输入的密码不一致");
    if (!identity.empty() && std::find(identities.begin(), identities.end(), identity) == identities.end())
        return failure(400, "未知的行业：" + identity);
    const std::string hash = hashPassword(password);  // slow: outside the lock
    std::lock_guard<std::mutex> lock(mu_);
    // The token was checked under an earlier lock, so the status is tested again here. Of two
    // finishes at once, the first makes the row 'active' and the second changes no row and gets
    // the 409 below.
    Stmt up(db_, "UPDATE member SET status = 'active', password_hash = ?, identity = ? WHERE id = ? AND status = 'verified'");
    up.bind(1, hash);
    // Stored as NULL, not as empty text, so that me() leaves the field out.
    if (identity.empty()) up.bindNull(2);
    else up.bind(2, identity);
    up.bind(3, *id).run();
    if (db_.changes() == 0) return failure(409, "该帐号已完成注册");
    return okJson({{"result", "ok"}});
}

MemberReply MemberService::login(const MemberRequest& r) {
    const std::string account = normaliseAccount(field(r, "account"));
    const std::string password = field(r, "password");
    if (account.empty() || password.empty()) return failure(400, "帐号和密码不可为空白");
    const std::string fromHere = accountFrom(account, r.address);
    // Stays 0, with an empty hash, when no active member has this account; the check after the
    // hash then fails whatever the password.
    int64_t id = 0;
    std::string hash;
    {
        // The waits are read and the try is counted in one step: of any
        // number of tries at once, only the free ones reach the hash.
        std::lock_guard<std::mutex> lock(mu_);
        const int64_t now = nowSeconds();
        const int64_t wait = std::max(loginByAccount_.wait(fromHere, now), loginByAddress_.wait(r.address, now));
        if (wait > 0) return failure(429, "密码错误次数过多，请" + std::to_string(waitMinutes(wait)) + "分钟后再试");
        Stmt q(db_, "SELECT id, password_hash FROM member WHERE account = ? AND status = 'active'");
        q.bind(1, account);
        if (q.step()) {
            id = q.integer(0);
            hash = q.text(1);
        }
        // Each begin() must be matched once the hash is done: by fail() on a wrong password, by
        // clear() or pass() on a right one, or by pass() when hashing throws.
        loginByAccount_.begin(fromHere);
        loginByAddress_.begin(r.address);
    }
    bool good = false;
    try {
        // The hash runs for unknown accounts too, so timing tells nothing.
        good = verifyPassword(password, hash.empty() ? hashPassword("x") : hash) && id != 0;
    } catch (...) {
        // An exception says nothing about the password, so the try is closed without counting as a
        // failure.
        std::lock_guard<std::mutex> lock(mu_);
        loginByAccount_.pass(fromHere);
        loginByAddress_.pass(r.address);
        throw;
    }
    std::lock_guard<std::mutex> lock(mu_);
    if (!good) {
        // Read anew, since the hash took time after the first reading and the wait should start
        // from now.
        const int64_t now = nowSeconds();
        loginByAccount_.fail(fromHere, now);
        loginByAddress_.fail(r.address, now);
        return failure(401, "帐号或密码错误");
    }
    // The member's own slips from this address are forgiven; the address's
    // failures for other accounts stay.
    loginByAccount_.clear(fromHere);
    loginByAddress_.pass(r.address);
    MemberReply reply = ok(issueToken(id, "access", kTokenLifetime));
    // A second token of its own, so the browser can stay signed in apart from the access token in
    // the reply's body. Path=/ sends the cookie to the whole site, while JSESSIONID is limited to
    // /member.
    const std::string remember = issueToken(id, "remember", kTokenLifetime);
    reply.setCookies.push_back(std::string(kRememberCookie) + "=" + remember + "; Path=/; Max-Age=" +
                               std::to_string(kTokenLifetime) + "; HttpOnly");
    return reply;
}

MemberReply MemberService::logout(const MemberRequest& r) {
    const std::string token = field(r, "token");
    std::lock_guard<std::mutex> lock(mu_);
    if (!memberForToken(token)) return failure(403, "登录已失效，请重新登录");
    Stmt del(db_, "DELETE FROM member_token WHERE token_hash = ?");
    del.bind(1, sha256Hex(token)).run();
    // The same statement runs again for the cookie's token, so the browser's remembered sign-in
    // ends too.
    if (r.rememberMe) del.bind(1, sha256Hex(*r.rememberMe)).run();
    MemberReply reply = okJson({{"result", "ok"}});
    // Max-Age=0 makes the browser drop the cookie; it matches by name and path, so Path=/ must
    // stay as in login().
    reply.setCookies.push_back(std::string(kRememberCookie) + "=\"\"; Path=/; Max-Age=0");
    return reply;
}

MemberReply MemberService::me(const MemberRequest& r) {
    std::lock_guard<std::mutex> lock(mu_);
    std::optional<int64_t> id = memberForToken(field(r, "token"));
    // The cookie stands in only when the request has no token field at all. A blank or expired
    // token is refused even beside a valid cookie.
    if (!id && r.fields.find("token") == r.fields.end() && r.rememberMe) id = memberForToken(*r.rememberMe);
    if (!id) return failure(403, "登录已失效，请重新登录");
    Stmt q(db_, "SELECT account, name, identity, may_report, may_data, created, status FROM member WHERE id = ?");
    q.bind(1, *id);
    if (!q.step()) return failure(403, "登录已失效，请重新登录");
    json record = {{"id", *id},
                   {"account", q.text(0)},
                   {"name", q.text(1)},
                   {"authority", {{"report", q.integer(3) != 0}, {"data", q.integer(4) != 0}}},
                   {"status", q.text(6)},
                   {"created", isoTimeUtc(q.integer(5))}};
    if (!q.isNull(2)) record["identity"] = q.text(2);
    return okJson(record);
}

// Starts a reset: the reply holds a random ticket id, and the code goes to the outbox.
// resetConfirm() needs both.
MemberReply MemberService::resetRequest(const MemberRequest& r) {
    const std::string account = normaliseAccount(field(r, "account"));
    std::lock_guard<std::mutex> lock(mu_);
    if (auto refused = refuseCaptchaOrAccount(r, account)) return *refused;
    Code ticket;
    ticket.account = account;
    ticket.code = randomDigits(6);
    ticket.expires = nowSeconds() + kCodeLifetime;
    // A 'pending' member has not yet proved the account with a code, so it is treated like an
    // unknown one.
    Stmt q(db_, "SELECT id FROM member WHERE account = ? AND status IN ('active', 'verified')");
    q.bind(1, account);
    if (q.step()) {
        // Set just for a member that was found; resetConfirm() takes a memberId of 0 as a ticket
        // that cannot succeed.
        ticket.memberId = q.integer(0);
        outbox_.send("reset-code", "account", account, ticket.code);
    }
    // The same answer for unknown accounts: the reply tells nobody whether an
    // account exists. The ticket, not the member id, carries the reset.
    const std::string id = randomHex(16);
    resetTickets_.get(id) = ticket;
    return ok(id);
}

MemberReply MemberService::resetConfirm(const MemberRequest& r) {
    const std::string ticketId = field(r, "memberid");
    const std::string code = field(r, "code");
    const std::string captcha = field(r, "captcha");
    int64_t memberId = 0;
    std::string account;
    {
        std::lock_guard<std::mutex> lock(mu_);
        // The ticket names the account whose captcha answers count.
        const Code* named = resetTickets_.peek(ticketId);
        // Runs before the code is compared, so a wrong captcha does not use up one of the ticket's
        // attempts.
        if (auto refused = refuseCaptcha(r, captcha, "图形验证码错误，请重新输入", named ? named->account : std::string()))
            return *refused;
        Code* found = resetTickets_.peek(ticketId);
        if (!found || found->expires < nowSeconds()) return failure(400, "验证码无效或已过期，请重新获取");
        Code& t = *found;
        // A ticket for an unknown account fails with the same replies and the same count of
        // attempts as a wrong code, which keeps up the silence of resetRequest().
        if (t.memberId == 0 || !constantTimeEquals(t.code, code)) {
            if (++t.attempts >= kMaxCodeAttempts) {
                resetTickets_.erase(ticketId);
                return failure(429, "验证码错误次数过多，请重新获取");
            }
            return failure(400, "验证码错误");
        }
        // Both values are copied before the erase, which destroys the entry `t` refers to. Erasing
        // under this same lock means two confirmations at once cannot both use the ticket.
        memberId = t.memberId;
        account = t.account;
        resetTickets_.erase(ticketId);
    }
    const std::string password = randomPassword(10);
    // Hashed between the two locks, so other requests do not wait for it.
    const std::string hash = hashPassword(password);
    std::lock_guard<std::mutex> lock(mu_);
    // Also makes a 'verified' member 'active': the reset gives it the password that signupFinish()
    // would have set.
    Stmt up(db_, "UPDATE member SET password_hash = ?, status = 'active' WHERE id = ?");
    up.bind(1, hash).bind(2, memberId).run();
    // Every earlier sign-in ends with the old password.
    Stmt del(db_, "DELETE FROM member_token WHERE member_id = ?");
    del.bind(1, memberId).run();
    loginByAccount_.clear(accountFrom(account, r.address));  // the member's slips from here
    // The new password reaches the member through the outbox; the reply just says that the reset
    // worked.
    outbox_.send("new-password", "account", account, password);
    return okJson({{"result", "ok"}});
}
