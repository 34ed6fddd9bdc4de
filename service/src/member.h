// The member service: accounts, sign-in tokens, the remember-me cookie,
// session captchas, sign-up and password-reset codes. Messages that a real
// service would send by SMS or mail go to the outbox instead.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "lru_map.h"
#include "storage.h"
#include "throttle.h"
#include "util.h"

struct MemberReply {
    int status = 200;
    std::string body;                        // text or JSON
    std::string contentType = "text/plain; charset=utf-8";
    std::vector<std::string> setCookies;     // full Set-Cookie values
};

struct MemberRequest {
    std::map<std::string, std::string> fields;  // query or JSON body, as texts
    std::optional<std::string> sessionId;       // JSESSIONID sent
    std::optional<std::string> rememberMe;      // remember-me cookie sent
    std::string address;                        // the client's network address
};

class Outbox {
public:
    explicit Outbox(std::string path) : path_(std::move(path)) {}
    // One JSON line in the file and one line on the console.
    void send(const std::string& kind, const std::string& whoKey, const std::string& who, const std::string& value);

private:
    std::string path_;
    std::mutex mu_;
};

struct MemberSettings {
    std::string demoAccount = "demo@example.com";
    std::string demoPassword = "demo12345";
    std::string demoName = "演示会员";
    // Entries held in memory at most: sessions, and each other table (codes,
    // reset tickets, failure counts); the least recently used goes first.
    size_t maxSessions = 20000;
    size_t maxEntries = 20000;
};

// How many entries the in-memory tables hold.
struct MemberTableSizes {
    size_t sessions, signupCodes, resetTickets, loginFailures, captchaFailures;
};

class MemberService {
public:
    MemberService(Db& db, Outbox& outbox, const MemberSettings& settings);

    MemberReply captchaVerify(const MemberRequest& r);
    MemberReply captchaImage(const MemberRequest& r);
    MemberReply signupCheck(const MemberRequest& r);
    MemberReply signupAccount(const MemberRequest& r);
    MemberReply signupVerify(const MemberRequest& r);
    MemberReply signupFinish(const MemberRequest& r);
    MemberReply login(const MemberRequest& r);
    MemberReply logout(const MemberRequest& r);
    MemberReply me(const MemberRequest& r);
    MemberReply resetRequest(const MemberRequest& r);
    MemberReply resetConfirm(const MemberRequest& r);

    // Public tag of a session id as written to the outbox (not the id itself).
    static std::string sessionTag(const std::string& sessionId);
    static bool validAccount(const std::string& account);
    MemberTableSizes tableSizes();

private:
    struct Session {
        int64_t lastSeen = 0;
        std::string captcha;  // empty when none is pending
        int64_t captchaIssued = 0;
        int captchaMisses = 0;  // wrong answers to the pending captcha
        Tries captchaTries;     // wrong answers to every captcha of the session
    };
    struct Code {
        int64_t memberId = 0;  // 0: unknown account (reset only)
        std::string account, code;
        int64_t expires = 0;
        int attempts = 0;
    };

    Db& db_;
    Outbox& outbox_;
    std::mutex mu_;
    LruMap<Session> sessions_;
    LruMap<Code> signupCodes_;   // by member id text
    LruMap<Code> resetTickets_;  // by ticket
    Throttle loginByAccount_;    // wrong passwords for an account from one address
    Throttle loginByAddress_;    // wrong passwords from an address, for any account
    Throttle captchaByAccount_;  // wrong captcha answers naming an account, from any session
    Throttle captchaByAddress_;  // wrong captcha answers from an address

    // Finds or creates the caller's session; returns its id.
    std::string session(const MemberRequest& r, MemberReply& reply);
    enum class CaptchaCheck { Right, Wrong, Exhausted };
    // Checks an answer against the session's pending captcha; true in
    // `guessed` when there was one to guess.
    CaptchaCheck takeCaptcha(Session* s, const std::string& answer, bool& guessed);
    // The refusal of a captcha answer that is not right: 400 with
    // `wrongMessage`, or 429 once the captcha had too many wrong answers or
    // the session, the account (empty: none) or the address must wait.
    std::optional<MemberReply> refuseCaptcha(const MemberRequest& r, const std::string& answer, const char* wrongMessage,
                                             const std::string& account);
    std::optional<MemberReply> refuseCaptchaOrAccount(const MemberRequest& r, const std::string& account);
    std::optional<int64_t> memberForToken(const std::string& token);
    std::string issueToken(int64_t memberId, const char* kind, int64_t lifetimeSeconds);
    void dropExpired(int64_t now);
};

MemberReply failure(int status, const std::string& message);
