// Pure rules of the service: fault syntax, identifiers, UTF-8 checks, log
// masking and the determinism of the generated data set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "faults.h"
#include "crypto.h"
#include "generate.h"
#include "images.h"
#include "masking.h"
#include "query.h"
#include "server.h"
#include "storage.h"

TEST(Faults, ParsesRulesAndRejectsBadSyntax) {
    std::vector<FaultRule> rules;
    std::string error;
    // The semicolon separates rules and the plus joins actions within one, so the first rule
    // carries both a delay and a status under the single probability 0.25. The second names no
    // probability and gets 1.0.
    ASSERT_TRUE(parseFaults("/rest/search:delay=200+status=503@0.25; /member/*:drop", rules, error)) << error;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].pattern, "/rest/search");
    EXPECT_EQ(rules[0].action.delayMs, 200);
    EXPECT_EQ(rules[0].action.status, 503);
    EXPECT_DOUBLE_EQ(rules[0].probability, 0.25);
    EXPECT_TRUE(rules[1].action.drop);
    EXPECT_DOUBLE_EQ(rules[1].probability, 1.0);

    // In turn: no action at all, an unknown action, a status outside the accepted range, a
    // negative delay, a probability above 1 and one that is not a number. Each must also leave a
    // message in error.
    for (const char* bad : {"/rest/search", "/a:explode", "/a:status=42", "/a:delay=-1", "/a:fail@1.5", "/a:fail@x"}) {
        EXPECT_FALSE(parseFaults(bad, rules, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// A star stands for any run of characters, slashes included, and also for none, as the empty path
// shows. Without a star at the end the pattern must reach the end of the path, so "/member/token"
// does not take "/member/tokens".
TEST(Faults, GlobMatchesWholePath) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    } cases[] = {
        {"/rest/*", "/rest/lawyer/search", true}, {"/rest/*/search", "/rest/court/search", true},
        {"/rest/search", "/rest/search/report/x", false}, {"*report*", "/rest/search/report/abc", true},
        {"/member/token", "/member/tokens", false}, {"*", "", true},
    };
    for (const auto& c : cases) EXPECT_EQ(globMatch(c.pattern, c.path), c.match) << c.pattern << " " << c.path;
}

TEST(Faults, ProbabilityZeroNeverFires) {
    std::vector<FaultRule> rules;
    std::string error;
    ASSERT_TRUE(parseFaults("/x:status=500@0", rules, error));
    FaultInjector never(rules, 1);
    // Repeated because one draw proves little: a rule that fired with a chance of just 5% would
    // get through 200 draws unnoticed about once in 28,000 runs.
    for (int i = 0; i < 200; ++i) EXPECT_FALSE(never.pick("/x"));
}

TEST(JudgmentIdentifier, RoundTripsAndRejectsForgeries) {
    for (uint32_t id : {1u, 2u, 399u, 1000000u}) {
        uint32_t back = 0;
        const std::string text = judgmentIdentifier(id);
        ASSERT_EQ(text.size(), 12u);
        ASSERT_TRUE(parseJudgmentIdentifier(text, back));
        EXPECT_EQ(back, id);
    }
    std::string tampered = judgmentIdentifier(7);
    // Picks a replacement that differs from whatever character stands there, so the text is
    // certain to change while its length stays 12. The rejection therefore has to come from the
    // content.
    tampered[3] = tampered[3] == 'a' ? 'b' : 'a';
    uint32_t id = 0;
    EXPECT_FALSE(parseJudgmentIdentifier(tampered, id));
    // Covers the empty text, one that is too short, one of the right length with letters that are
    // not hexadecimal, one of 16 characters, and a path.
    for (const char* bad : {"", "1", "zzzzzzzzzzzz", "0123456789abcdef", "../etc/passwd"})
        EXPECT_FALSE(parseJudgmentIdentifier(bad, id)) << bad;
}

TEST(Utf8, AcceptsTextAndRejectsBrokenBytes) {
    EXPECT_TRUE(validUtf8("律师 lawyer 123"));
    EXPECT_TRUE(validUtf8(""));
    // In turn: a byte that never occurs in UTF-8, an overlong form of the slash, a three-byte
    // character cut after two bytes, an encoded surrogate, and a NUL. The last is well-formed
    // UTF-8 but refused all the same; its explicit length of 3 keeps the string from ending at the
    // NUL.
    for (std::string bad : {std::string("\xFF"), std::string("\xC0\xAF"), std::string("\xE5\xBE"),
                            std::string("\xED\xA0\x80"), std::string("a\0b", 3)})
        EXPECT_FALSE(validUtf8(bad));
}

// Strings written straight into answer text read exactly as jsonText writes
// them: escapes, control characters, and bytes that are not UTF-8.
TEST(JsonText, AppendedStringsAreThoseOfJsonText) {
    // The broken samples differ in kind: impossible bytes, a cut character, an overlong form, a
    // surrogate and a code point above U+10FFFF. The length 8 counts the embedded NUL: three
    // letters, the NUL, four letters.
    const std::string cases[] = {
        "", "北京市朝阳区人民法院", "quote \" and backslash \\", "\b\f\n\r\t", std::string("nul\0byte", 8),
        "\x01\x1f\x7f", "/slash", "\xff\xfe", "\xe5\x8c", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "😀 emoji",
    };
    for (const std::string& text : cases) {
        // Both strings begin with a bracket, so a function that replaced the text already in out,
        // instead of adding to it, would fail here.
        std::string out = "[", expected = "[";
        appendJsonString(out, text);
        expected += jsonText(json(text));
        EXPECT_EQ(out, expected) << testing::PrintToString(text);
    }
}

TEST(RequestLog, MasksSecretsAndListsRepeatedKeys) {
    httplib::Request req;
    req.method = "POST";
    req.path = "/member/signup/account/finish";
    req.params.emplace("password", "hunter2hunter2");
    req.params.emplace("cause", "a");
    req.params.emplace("cause", "b");
    req.headers.emplace("Cookie", "JSESSIONID=ABC123;SPRING_SECURITY_REMEMBER_ME_COOKIE=zzz;");
    req.body = R"({"token":"t0k3n","comfirm":"hunter2hunter2","identity":"firm","nested":{"password":"p"}})";
    const json rec = requestRecord(req, 200);
    const std::string text = rec.dump();
    // Searching the whole printed record catches a secret that leaks under an unexpected key.
    // "hunter2" is part of both the password and the "comfirm" value, so one search covers the
    // query and the body.
    for (const char* secret : {"hunter2", "t0k3n", "ABC123", "zzz"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(rec["query"]["password"], "***");
    // A key given once is logged as a plain string, a repeated one as an array in the order given.
    // Cookies are reduced to their names, so the session can be recognised in the log but not
    // taken over from it.
    EXPECT_EQ(rec["query"]["cause"], json::array({"a", "b"}));
    EXPECT_EQ(rec["body"]["token"], "***");
    EXPECT_EQ(rec["body"]["nested"]["password"], "***");
    EXPECT_EQ(rec["body"]["identity"], "firm");
    EXPECT_EQ(rec["cookies"], json::array({"JSESSIONID", "SPRING_SECURITY_REMEMBER_ME_COOKIE"}));
    EXPECT_EQ(rec["status"], 200);
}

TEST(RequestLog, SecretKeysAreMaskedInAnyLetterCase) {
    const char* secretKeys[] = {"password", "Password", "PASSWORD", "comfirm", "Comfirm", "TOKEN",
                                "tOkEn",    "captcha",  "Verify",   "code"};
    for (const char* key : secretKeys) {
        httplib::Request req;
        req.method = "POST";
        req.path = "/member/password";
        req.params.emplace(key, "in-query");  // a query string or a form body
        // Puts the same key at the top, in an object inside an array and two objects further down,
        // each with its own value, so that a failure tells which place was missed.
        req.body = json{{key, "at-top"}, {"list", {{{key, "in-array"}}}}, {"deep", {{"x", {{key, "nested"}}}}}}.dump();
        const json rec = requestRecord(req, 200);
        const std::string text = jsonText(rec);
        for (const char* secret : {"in-query", "at-top", "in-array", "nested"})
            EXPECT_EQ(text.find(secret), std::string::npos) << key << " " << secret << ": " << text;
        EXPECT_EQ(rec["query"][key], "***") << key;
        EXPECT_EQ(rec["body"]["deep"]["x"][key], "***") << key;
    }
    // Keys that only contain a secret word are kept.
    httplib::Request req;
    // The comparison is with the whole key: "passwords" and "tokenId" have a secret word as their
    // beginning, and "Passwort" differs in one letter. The body has to come back equal to its
    // parsed source.
    req.params.emplace("passwords", "p");
    req.body = R"({"tokenId":"t","Passwort":"w"})";
    const json rec = requestRecord(req, 200);
    EXPECT_EQ(rec["query"]["passwords"], "p");
    EXPECT_EQ(rec["body"], json::parse(req.body));
}

// Masking, copying and printing a body must not recurse once per nesting
// level: a body of tens of thousands of levels is logged as a description,
// and masking itself handles any depth.
TEST(RequestLog, DeeplyNestedBodiesNeitherOverflowNorLeakSecrets) {
    const int deep = 100000;
    // The shapes nest through arrays, through objects, and through a key that is itself secret.
    // The last one opens two levels per repetition, so it reaches twice the depth of the others.
    struct Case {
        std::string open, close;
    } shapes[] = {{"[", "]"}, {R"({"a":)", "}"}, {R"({"password":[)", "]}"}};
    for (const auto& shape : shapes) {
        std::string body;
        for (int i = 0; i < deep; ++i) body += shape.open;
        body += R"({"token":"TOPSECRET"})";
        for (int i = 0; i < deep; ++i) body += shape.close;

        httplib::Request req;
        req.method = "POST";
        req.body = body;
        const std::string line = jsonText(requestRecord(req, 200));
        EXPECT_EQ(line.find("TOPSECRET"), std::string::npos);
        EXPECT_NE(line.find("nested deeper than 64 levels"), std::string::npos) << line.substr(0, 200);

        // Goes round the depth limit of the log by calling maskSecrets on the full tree, which
        // shows that masking works at this depth by itself and not just because requestRecord
        // declines such bodies.
        json parsed = json::parse(body);
        maskSecrets(parsed);
        // Walks down with a loop, since a recursive search would overflow the stack in the test
        // itself. It stops at the object holding the token, or at a value that is no container.
        const json* j = &parsed;
        while (j->is_structured() && !j->contains("token")) j = j->is_array() ? &(*j)[0] : &j->begin().value();
        // Under a secret key the whole value is replaced, so in that shape the walk ends after one
        // step at the string "***". In the other two it reaches the innermost object, where just
        // the token is masked.
        if (shape.open.find("password") != std::string::npos) EXPECT_EQ(*j, "***");
        else EXPECT_EQ((*j)["token"], "***");
    }
}

TEST(RequestLog, BodiesUpToTheDepthLimitAreLoggedMasked) {
    // The object around the secret counts as one level, so both loops start at 1: nested(3) is
    // [[{"Token":"t"}]], two arrays and one object.
    auto nested = [](int levels) {  // `levels` brackets open at the secret
        std::string body;
        for (int i = 1; i < levels; ++i) body += "[";
        body += R"({"Token":"t"})";
        for (int i = 1; i < levels; ++i) body += "]";
        return body;
    };
    EXPECT_EQ(jsonNestingDepth(nested(kMaxLoggedDepth)), kMaxLoggedDepth);
    const json atLimit = loggedBody(nested(kMaxLoggedDepth));
    ASSERT_TRUE(atLimit.is_array());
    // The quotes are part of the search, so it finds the value "t" and not a letter t elsewhere in
    // the text.
    EXPECT_EQ(jsonText(atLimit).find("\"t\""), std::string::npos);
    EXPECT_NE(jsonText(atLimit).find("***"), std::string::npos);
    // One level more changes the result from a masked tree to a descriptive string, which fixes
    // the limit as inclusive.
    EXPECT_TRUE(loggedBody(nested(kMaxLoggedDepth + 1)).is_string());
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(jsonNestingDepth(R"({"a":"[[[{{\"[["})"), 1);
    // Text that is not JSON is described by its size alone, so nothing of it reaches the log;
    // "{not json" has 9 bytes. An empty body gives null and not a description.
    EXPECT_EQ(loggedBody("{not json").get<std::string>(), "(not JSON, 9 bytes)");
    EXPECT_TRUE(loggedBody("").is_null());
}

// The library listens with a backlog of 5; the service's socket holds a burst
// of connections that arrive before the accept loop takes them.
TEST(ServiceServer, ListenBacklogHoldsABurstOfConnections) {
    ServiceServer server;
    // Port 0 asks the system for a free port, and the return value is the one it chose.
    const int port = server.bindAndListen("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    // No accept loop runs: every connection completed now sits in the backlog.
    const int burst = 128;
    std::vector<int> fds;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < burst; ++i) {
        // A non-blocking connect returns before the handshake is done, so all 128 attempts are
        // under way together. A blocking one could hang here once the queue was full.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        fds.push_back(fd);
    }
    std::vector<pollfd> waits;
    for (int fd : fds) waits.push_back({fd, POLLOUT, 0});
    // The first poll does not wait; it fills in revents so that the loop condition has something
    // to examine. The ten further rounds last at most half a second together, while TCP usually
    // resends a dropped connection request after about one second, so an overflow is not hidden by
    // a retry.
    poll(waits.data(), waits.size(), 0);
    for (int i = 0; i < 10 && std::any_of(waits.begin(), waits.end(), [](auto& w) { return !w.revents; }); ++i)
        poll(waits.data(), waits.size(), 50);
    int connected = 0;
    for (const pollfd& w : waits) {
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connect also makes a socket writable, so POLLOUT alone proves nothing. SO_ERROR
        // of zero is what tells a completed connection from a refused one.
        if ((w.revents & POLLOUT) && getsockopt(w.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) ++connected;
        close(w.fd);
    }
    EXPECT_EQ(connected, burst);
}

// The data set stored in SQLite and read back answers exactly as the freshly
// generated one; two generations from one seed are identical.
TEST(Dataset, StoredAndReloadedAnswersMatchGenerated) {
    // The process id keeps test programs running at once off each other's file, and removing a
    // leftover makes createSchema start from an empty database.
    const auto path = std::filesystem::temp_directory_path() / ("legal-demo-unit-" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(path);
    Dataset generated, again, loaded;
    generateDataset(generated, 7, "small");
    generateDataset(again, 7, "small");
    generated.buildIndexes();
    again.buildIndexes();
    {
        // The inner block destroys the Db before the file is removed below.
        Db db(path.string());
        createSchema(db);
        saveDataset(db, generated);
        // Starts at a value other than the seed used, so the 7 checked below must have been read
        // from the database.
        uint64_t seed = 0;
        std::string scale;
        ASSERT_TRUE(storedIdentity(db, seed, scale));
        EXPECT_EQ(seed, 7u);
        EXPECT_EQ(scale, "small");
        loadDataset(db, loaded);
        loaded.buildIndexes();
    }
    std::filesystem::remove(path);
    Catalog a(generated), b(again), c(loaded);
    const Params none;
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        EXPECT_EQ(a.entitySearch(kind, none), b.entitySearch(kind, none));
        EXPECT_EQ(a.entitySearch(kind, none), c.entitySearch(kind, none));
        EXPECT_EQ(a.rel(kind, "1"), c.rel(kind, "1"));
    }
    EXPECT_EQ(a.judgmentSearch(none), c.judgmentSearch(none));
    // Stops the test on a size mismatch, before the next line indexes both lists. Tags are
    // compared directly because the searches above are made for entities and judgments, not for
    // posts.
    ASSERT_EQ(generated.posts.size(), loaded.posts.size());
    EXPECT_EQ(generated.posts[3].tags, loaded.posts[3].tags);
}

// Every field the generator draws, as text.
std::string describe(const Dataset& ds) {
    // The order of the fields, the separators and the line breaks all enter the fingerprint, so a
    // change to this function alters the digest even when the data stays the same.
    std::ostringstream out;
    for (const Region& r : ds.regions) out << r.id << r.parent << r.name << r.shortName << r.abbr << '\n';
    // The unary plus turns a narrow integer into an int. Without it a byte-sized field would be
    // written as a raw character instead of digits.
    for (const Court& c : ds.courts) out << c.name << +c.level << c.province << c.city << c.abbr << '\n';
    for (const Judge& j : ds.judges) out << j.name << j.court << +j.gender << '\n';
    for (const Firm& f : ds.firms)
        out << f.name << f.province << f.city << f.licence << f.address << f.phone << f.fax << f.website << f.state
            << f.founded << f.director << '\n';
    for (const Lawyer& l : ds.lawyers)
        out << l.name << l.firm << l.licence << l.licenceYear << +l.education << +l.gender << +l.state << '\n';
    for (const Company& c : ds.companies)
        out << c.name << c.province << c.city << +c.industry << c.code << c.launched << c.representative << c.address
            << c.phone << c.website << '\n';
    for (const Person& p : ds.persons) out << p.name << '\n';
    for (const Judgment& g : ds.judgments)
        out << g.court << ' ' << g.judge << ' ' << g.year << +g.month << +g.day << +g.procedure << +g.docType << +g.cause
            << ' ' << g.seq << '\n';
    for (const Party& p : ds.parties) out << +p.side << +p.kind << p.id << '\n';
    for (const Counsel& c : ds.counsel) out << +c.side << c.lawyer << ' ' << c.firm << '\n';
    for (const BlogPost& p : ds.posts) {
        out << p.id << p.title << p.type << p.image << p.date << p.category << p.content;
        for (uint32_t t : p.tags) out << ' ' << t;
        // The cover is drawn from the post's id and its pixels are added as raw bytes, so a change
        // in the drawing code shows in the fingerprint as well.
        const Canvas cover = coverPicture(p.id, 64);
        out << std::string(cover.rgb.begin(), cover.rgb.end()) << '\n';
    }
    return out.str();
}

// One seed gives one data set whichever compiler built the service: no field
// may depend on the order in which a compiler evaluates the arguments of a
// call (gcc and clang differ there). The fingerprint was recorded once; a
// deliberate change to the generator records it anew.
TEST(Dataset, OneSeedGivesTheSameDataOnEveryBuild) {
    Dataset ds;
    generateDataset(ds, 1, "small");
    // The digest tells that something differs but not where. To find the field, compare the text
    // from describe between the two builds.
    EXPECT_EQ(sha256Hex(describe(ds)), "ede4ae33ac150ef8d1d8b416f9edfdbf32a7261c42439f32401e10def7317424");
}

TEST(Dataset, SmallScaleFillsEveryBlockSomewhere) {
    Dataset ds;
    generateDataset(ds, 1, "small");
    ds.buildIndexes();
    Catalog cat(ds);
    const char* blocks[] = {"clientData", "causeData", "levelData", "yearlyData", "lawfirmData", "lawyerData",
                            "courtData", "judgeData"};
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        for (const char* block : blocks) {
            bool filled = false, present = false;
            // Ids start at 1 and run up to and including the count. The search ends at the first
            // entity whose list has an entry, since one is enough for the block.
            for (uint32_t id = 1; id <= ds.entityCount(kind) && !filled; ++id) {
                const json rel = cat.rel(kind, std::to_string(id));
                if (!rel.contains(block)) continue;
                present = true;
                filled = !rel[block]["list"].empty();
            }
            // Not every kind has to carry every block. A block that no entity of the kind has is
            // passed over, whereas one that is present but empty for all of them fails.
            if (present) {
                EXPECT_TRUE(filled) << kindWord(kind) << " " << block;
            }
        }
    }
}

// The answers of the list queries, written as text from kept pieces, bitsets
// and year ranges, are byte for byte those of the build that scanned every
// entity and judgment and wrote a JSON tree (their SHA-256 at default scale,
// seed 1): lists with and without keyword, filter and sort option, keywords
// of one, two and more characters, judgment lists by page, by years, by
// other filters and by a relation to another entity.
TEST(Catalog, ListAnswersAreThoseOfTheScanningBuild) {
    Dataset ds;
    generateDataset(ds, 1, "default");
    ds.buildIndexes();
    const Catalog cat(ds);
    struct Case {
        const char* kind;  // an entity kind, or "search" for the judgment search
        const char* query;
        const char* sha256;
    };
    // The digests for t=王王 and t=王律 are equal, so these two keywords must give the same text. Edge
    // cases are included on purpose: a page far past the end (9999), a year named twice
    // (2008,2011,2011) and years out of order (2014,2012).
    const Case cases[] = {
        {"lawyer", "", "521d18fa8aaa17c3be688ab203aa6a7c2f5fb2ad696e895526f47a5db0448c3e"},
        {"lawfirm", "sidx=lawyer&page=2", "4212fade0ec4d652515c33ad07b8f685e917454fc9cd4ab51d0ef04ae524816e"},
        {"court", "count=100", "90d15686ab7fa5904d24bfbea9d7736018dca7a838aca056970e4352e16a2829"},
        {"judge", "page=30", "2932f91892585947f08e6bcd2dc5d39c1a2050c8ba2ec119b71232e609949846"},
        {"corporate", "page=4&count=50", "4b13837b47ed2425657c110c8bf9863f5dde875ae87f888687eb3937a21e907d"},
        {"lawyer", "sidx=practiceYear&page=3&location=3&cause=1,2", "9afda35b2eb84e80a5e7588b105ac7cf602449b879621bc1ebc030d8883746ce"},
        {"lawfirm", "sidx=practiceYear&location=101,2&page=2", "29cdd8a6b29ef7d5ee3441ffccec11a65e2ba1720d5d30a4b2b595744205de10"},
        {"judge", "courtLevel=3,4&cause=7&page=5", "1ac491a4e21701a956f43073c4dbcffd81fc6cb94cd2259ddc9da959f9358827"},
        {"court", "location=1&courtLevel=4", "cf597e1ec9a85ea916063fa0dd66418884ba8a96d3e68591903cab1803f780e3"},
        {"corporate", "business=2,5&location=3,4&page=2", "54534203970807f19eede49fc93246ce6fc201fabf4c34d31ce1d5bd124ac1bb"},
        {"lawyer", "cause=30", "c3ecbbb946ad2c9b9bd7c0b8bd12111db9fc9f39f42a7aad487828ef2d7eb485"},
        {"corporate", "location=5", "1385b283d074e26123914323b75174814d6b67900abf9bef52ff745512acaa49"},
        {"lawyer", "t=王", "9aaf5c76700d00be67a16875f532c8b5548426f2bbbc01c2ebf12aa6f58e49a3"},
        {"lawyer", "t=律师事务所&sidx=practiceYear&page=7", "48a995f3d57a08b58169a5b7bc24d718bceb11dd6147ec847c3affe9dcba65ab"},
        {"lawyer", "t=王王", "7ee96dac0be0f410aabd00b2868aca1afa6b7fd59e253ecb167bdfe13fb4822a"},
        {"lawfirm", "t=北京&sidx=lawyer", "c89f1956788bf1dfef5e34d635cc5976916574924504adaeb5a32f743100b7db"},
        {"judge", "t=王&courtLevel=3", "ed86dfa91711ad542be190f6c9c83b7b521b1758f428817edb9b79d2ef600ebd"},
        {"court", "t=中级人民法院&page=2", "20aed3b94685252851a8aa55f847faf3b31c2dd7d8d8a38e5ecea97f2b87d88f"},
        {"corporate", "t=科技", "324e065ebb625dc0b81c58f7f6a6f0115272dc5e836f5535fa744f6e07d4cad8"},
        {"corporate", "t=公司&business=1,3&page=3", "4d933804e1a8a295679b4a0b2fe1060b321093710ff7331dfbdccf00fa2d2493"},
        {"lawyer", "t=张&cause=3", "39959c8a289ee6757872cbf455bbfc7921e1a277979daeb9cb36d3091f3157a9"},
        {"lawyer", "t=王律", "7ee96dac0be0f410aabd00b2868aca1afa6b7fd59e253ecb167bdfe13fb4822a"},
        {"judge", "t=x", "42c81f9860c09ec09b89cbbbb4f99250b23b8d5d4ad17220b990d314e605bcff"},
        {"search", "baseType=lawfirm&id=1", "af8d1075b64adbcec84da8a94e67cdd9ff968f49164c92c717c5e9916404af14"},
        {"search", "baseType=lawfirm&id=1&page=5", "35c25eed251797f7c60a29710b27b82b08bf1d9ce98f92947d1afc8287494c09"},
        {"search", "baseType=lawfirm&id=1&year=2014,2012&page=2&count=7", "31a4fd0b29bb4605613c36e5cb19d121505261389d1a9e0d328aa67646a8a7e1"},
        {"search", "baseType=corporate&id=2&filter=year&year=2013", "b9201d8bff5d7561d85fba4061b02ff0b740888d9299d16f730cee5e67e3523f"},
        {"search", "year=2015&page=40&count=9", "23342adc571ab86ca8c6766b8fbcf75061d4d34259f3c478618c604531b70a58"},
        {"search", "baseType=court&id=3&year=2008,2011,2011", "16d732a683118d1a67b69413ad2535d4aae6e96a18cb686166941db662c8eff7"},
        {"search", "baseType=judge&id=5&page=9999", "50e43c99be4c36e1295a385517b4dbe70c75740f1cfb89a1c0eb5ff856e9ebef"},
        {"search", "baseType=lawyer&id=1&relType=cause&relId=1", "390c7d9608ae7da26e343b37b13147ab45d118fb4e7deb3bcffc844f3391ee85"},
        {"search", "baseType=lawfirm&id=1&relType=lawfirm&relId=331", "bf9141bf193a932e9582579148b2076a3a80d676e681d35df642283dd3edcc02"},
        {"search", "baseType=lawfirm&id=1&relType=lawyer&relId=1789&filter=courtList", "6600e7b5068e741372e9951e9f594c841189426764b0ee88ecc18c9e4dc90e9a"},
        {"search", "baseType=lawfirm&id=1&relType=court&relId=462&page=2&count=3", "6ff58a6c867ed7c117b03bf1d5bc3e42a6f6fad545fffd71a62faa1fcde20318"},
        {"search", "baseType=lawfirm&id=1&relType=judge&relId=1864&filter=causeList", "33735f8d6fdad82d146c4756979ed86f5291edd59af6e7964b54429873d24552"},
        {"search", "baseType=lawfirm&id=1&relType=corporate&relId=164&year=2014,2013", "38183917cf07d08a7ac0d29bdccb03817882b08c859fb55dc988f0f13509e8e3"},
        {"search", "relType=court&relId=462&typeList=1,2&page=3", "84ea7907247a6a4f2b966b1d486d999becb3501097dc738b4f08e18c8f853b98"},
        {"search", "baseType=lawfirm&id=1&filter=instance&typeList=1", "4b406126b25b63a7cf6c051332bf7afa4e7513041099be42adcb06d08959441f"},
    };
    for (const Case& c : cases) {
        Params p;
        std::istringstream query(c.query);
        // Splits the query by hand, without percent-decoding, which is why the cases hold their
        // keywords as plain text. "sidx=lawyer&page=2" becomes two keys with one value each, a
        // comma list such as "1,2" stays a single value, and an empty query yields no keys.
        for (std::string pair; std::getline(query, pair, '&');) {
            const size_t eq = pair.find('=');
            p[pair.substr(0, eq)].push_back(pair.substr(eq + 1));
        }
        Kind kind = Kind::Lawyer;
        const bool judgments = std::string(c.kind) == "search";
        // For "search" the first operand is true, so parseKind is not called and kind keeps its
        // initial value, which the judgment branch below does not read.
        ASSERT_TRUE(judgments || parseKind(c.kind, kind));
        const std::string text = judgments ? cat.judgmentSearchText(p) : cat.entitySearchText(kind, p);
        EXPECT_EQ(sha256Hex(text), c.sha256) << c.kind << " " << c.query << "\n" << text.substr(0, 300);
    }
}

// The ids a keyword search answers (every page), and those a scan of every id
// in the same order finds, for the same keyword.
std::vector<uint32_t> searchedIds(const Catalog& cat, Kind kind, const std::string& t, const std::string& sidx) {
    std::vector<uint32_t> ids;
    for (int page = 1;; ++page) {
        const json r = cat.entitySearch(kind, {{"t", {t}}, {"sidx", {sidx}}, {"count", {"100"}}, {"page", {std::to_string(page)}}});
        for (const json& row : r["list"]) ids.push_back(row["id"].get<uint32_t>());
        // A page with fewer than 100 rows is the last. With exactly 200 matches a third, empty
        // page ends the loop. This relies on the search granting 100 rows a page: under a lower
        // cap the first page would look like the last.
        if (r["list"].size() < 100) return ids;
    }
}

TEST(Catalog, KeywordSearchFindsExactlyTheNamesThatHoldTheKeyword) {
    Dataset ds;
    generateDataset(ds, 1, "small");
    ds.buildIndexes();
    // Names the code-point index could mistake: the same characters in another
    // order, a keyword running from a lawyer's name into the firm's, plain ASCII.
    ds.lawyers[1].name = "王明";
    ds.lawyers[2].name = "明王";
    ds.lawyers[3].name = "赵甲";
    // The lawyer's name ends in 甲 and the firm's begins with 乙, so "甲乙" exists only across the
    // border between the two and must not be found.
    ds.firms[ds.lawyers[3].firm].name = "乙丙律师事务所";
    ds.companies[1].name = "ABC有限公司";
    // Holds the same letters as the name before it in reverse: "BC" is in ABC有限公司 but not here,
    // while "C" is in both.
    ds.companies[2].name = "CBA有限公司";
    // Constructed after the renames, so that anything it prepares from the names is made from the
    // new ones.
    const Catalog cat(ds);
    const std::pair<Kind, const char*> sorts[] = {{Kind::Lawyer, "value.count"}, {Kind::Lawyer, "practiceYear"},
                                                  {Kind::Firm, "lawyer"},        {Kind::Firm, "practiceYear"},
                                                  {Kind::Court, "value.count"},  {Kind::Judge, "value.count"},
                                                  {Kind::Company, "value.count"}};
    const char* keywords[] = {"王明", "明王", "甲乙", "乙丙", "事务所", "王王", "BC", "C", "龘", "人民法院", "律"};
    for (const auto& [kind, sidx] : sorts) {
        // An empty keyword matches everything, so this gives all ids in the sort order under test.
        // Filtering that list yields the expected answer with its order, and the size check makes
        // sure no entity is missing from it.
        const std::vector<uint32_t> order = searchedIds(cat, kind, "", sidx);
        ASSERT_EQ(order.size(), ds.entityCount(kind));
        for (const std::string t : keywords) {
            std::vector<uint32_t> expected;
            for (uint32_t id : order) {
                bool holds = ds.entityName(kind, id).find(t) != std::string::npos;
                // A lawyer is also found through the name of the firm, each name being searched on
                // its own and not the two joined.
                if (kind == Kind::Lawyer) holds = holds || ds.firms[ds.lawyers[id].firm].name.find(t) != std::string::npos;
                if (holds) expected.push_back(id);
            }
            EXPECT_EQ(searchedIds(cat, kind, t, sidx), expected) << kindWord(kind) << " " << sidx << " " << t;
            EXPECT_EQ(cat.entitySearch(kind, {{"t", {t}}})["total"], expected.size()) << kindWord(kind) << " " << t;

            // Autocomplete looks at the name only, busiest first, ten at most.
            if (std::string(sidx) != "value.count") continue;
            json labels = json::array();
            for (uint32_t id : order)
                if (labels.size() < 10 && ds.entityName(kind, id).find(t) != std::string::npos)
                    labels.push_back(ds.entityName(kind, id));
            json got = json::array();
            for (const json& row : cat.autocomplete(kind, {{"term", {t}}})) got.push_back(row["label"]);
            EXPECT_EQ(got, labels) << kindWord(kind) << " " << t;
        }
    }
    // Lawyer 2 bears the same two characters the other way round, so an index that merely checked
    // that both occur would return that id too.
    EXPECT_EQ(searchedIds(cat, Kind::Lawyer, "王明", "value.count"), std::vector<uint32_t>{1});
    EXPECT_TRUE(searchedIds(cat, Kind::Lawyer, "甲乙", "value.count").empty());
}

// Statistics are kept once computed; each kind and id keeps its own answer,
// the same whether asked by id or by name, and threads asking at once all get
// the answer a fresh catalog computes.
TEST(Catalog, KeptStatisticsAreThoseOfTheirOwnEntity) {
    Dataset ds;
    generateDataset(ds, 1, "small");
    ds.buildIndexes();
    // Two catalogs over one data set: the threads put their questions to kept, and fresh supplies
    // the reference answers afterwards from a single thread.
    const Catalog fresh(ds), kept(ds);
    std::vector<std::pair<Kind, std::string>> asks;
    for (int k = 0; k < kKinds; ++k)
        for (uint32_t id : {1u, 2u, 3u}) asks.emplace_back(static_cast<Kind>(k), std::to_string(id));
    std::vector<std::thread> threads;
    // Given its full size before the first thread starts, so the references the threads hold stay
    // valid. Each thread appends to its own inner list and only reads asks, so the test needs no
    // lock.
    std::vector<std::vector<json>> got(6);
    for (auto& answers : got)
        threads.emplace_back([&] {
            for (const auto& [kind, id] : asks) answers.push_back(kept.rel(kind, id));
        });
    // All threads must have finished before their lists are read. Every one of the six lists is
    // then compared in full, because a race might spoil the answer of a single thread.
    for (std::thread& t : threads) t.join();
    for (const auto& answers : got)
        for (size_t i = 0; i < asks.size(); ++i)
            EXPECT_EQ(answers[i], fresh.rel(asks[i].first, asks[i].second)) << kindWord(asks[i].first) << asks[i].second;
    // Asked again after the threads are done, the text form must agree with the JSON form computed
    // by the other catalog.
    for (const auto& [kind, id] : asks) EXPECT_EQ(*kept.relText(kind, id), jsonText(fresh.rel(kind, id)));
    // The fixture tells the asks apart: one kept answer given for another shows.
    EXPECT_NE(fresh.rel(Kind::Lawyer, "1"), fresh.rel(Kind::Court, "1"));
    EXPECT_NE(fresh.rel(Kind::Lawyer, "1"), fresh.rel(Kind::Lawyer, "2"));
    EXPECT_EQ(kept.rel(Kind::Firm, ds.firms[2].name), fresh.rel(Kind::Firm, "2"));
    // An id that no firm has must raise ApiError, even in a catalog that already keeps answers for
    // other firms.
    EXPECT_THROW(kept.rel(Kind::Firm, "999999"), ApiError);
}
