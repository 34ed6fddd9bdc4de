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
    // A semicolon parts the rules, and the space after it is accepted. In the first rule the plus
    // sign joins two actions and @0.25 sets how likely the rule is to fire; the second has no @
    // part and gets 1.0.
    ASSERT_TRUE(parseFaults("/rest/search:delay=200+status=503@0.25; /member/*:drop", rules, error)) << error;
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0].pattern, "/rest/search");
    EXPECT_EQ(rules[0].action.delayMs, 200);
    EXPECT_EQ(rules[0].action.status, 503);
    EXPECT_DOUBLE_EQ(rules[0].probability, 0.25);
    EXPECT_TRUE(rules[1].action.drop);
    EXPECT_DOUBLE_EQ(rules[1].probability, 1.0);

    // In order: no action at all, an unknown action, a status out of range, a negative delay, a
    // probability above 1 and one that is not a number. Each has to leave a message in error as
    // well as return false.
    for (const char* bad : {"/rest/search", "/a:explode", "/a:status=42", "/a:delay=-1", "/a:fail@1.5", "/a:fail@x"}) {
        EXPECT_FALSE(parseFaults(bad, rules, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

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
    // One pick could miss by chance even at a small probability, so 200 are made; none may return
    // a fault.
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
    // Swaps in a letter that surely differs from the present one: an 'a' becomes 'b', anything
    // else becomes 'a'. Writing a fixed letter could leave the identifier unchanged, and then it
    // would rightly parse.
    tampered[3] = tampered[3] == 'a' ? 'b' : 'a';
    uint32_t id = 0;
    EXPECT_FALSE(parseJudgmentIdentifier(tampered, id));
    // The row of z has the right length of 12 and is still refused, so length alone does not
    // decide. The others are too short or too long.
    for (const char* bad : {"", "1", "zzzzzzzzzzzz", "0123456789abcdef", "../etc/passwd"})
        EXPECT_FALSE(parseJudgmentIdentifier(bad, id)) << bad;
}

TEST(Utf8, AcceptsTextAndRejectsBrokenBytes) {
    EXPECT_TRUE(validUtf8("律师 lawyer 123"));
    EXPECT_TRUE(validUtf8(""));
    // In order: a byte that UTF-8 does not use, an overlong form of the slash, a three-byte
    // character cut after two bytes, an encoded surrogate (U+D800), and a NUL inside text. The NUL
    // is valid UTF-8 but refused here; the length 3 keeps it in the string, which would otherwise
    // end after "a".
    for (std::string bad : {std::string("\xFF"), std::string("\xC0\xAF"), std::string("\xE5\xBE"),
                            std::string("\xED\xA0\x80"), std::string("a\0b", 3)})
        EXPECT_FALSE(validUtf8(bad));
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
    // Searches the whole printed record, so a secret copied into any field shows up, not just one
    // in the fields checked below. "hunter2" is enough to find the longer password that begins
    // with it.
    for (const char* secret : {"hunter2", "t0k3n", "ABC123", "zzz"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(rec["query"]["password"], "***");
    // A key given twice is logged as an array of its values in the order they came; the single
    // password above stays a plain string.
    EXPECT_EQ(rec["query"]["cause"], json::array({"a", "b"}));
    EXPECT_EQ(rec["body"]["token"], "***");
    EXPECT_EQ(rec["body"]["nested"]["password"], "***");
    EXPECT_EQ(rec["body"]["identity"], "firm");
    // Cookies are logged by name alone, with their values left out.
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
        // Puts the same key at the top of the body, in an object inside an array, and two objects
        // down, each with its own value. A value that gets through therefore tells which place the
        // masking missed.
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
    req.params.emplace("passwords", "p");
    // Keys are compared whole, not by substring: "tokenId" and "Passwort" resemble secret keys,
    // yet the body must come back unchanged.
    req.body = R"({"tokenId":"t","Passwort":"w"})";
    const json rec = requestRecord(req, 200);
    EXPECT_EQ(rec["query"]["passwords"], "p");
    EXPECT_EQ(rec["body"], json::parse(req.body));
}

// Masking, copying and printing a body must not recurse once per nesting
// level: a body of tens of thousands of levels is logged as a description,
// and masking itself handles any depth.
TEST(RequestLog, DeeplyNestedBodiesNeitherOverflowNorLeakSecrets) {
    // Far more levels than a call stack would hold at one call per level. The third shape opens an
    // object and an array each time, so it nests 200000 deep.
    const int deep = 100000;
    struct Case {
        std::string open, close;
    } shapes[] = {{"[", "]"}, {R"({"a":)", "}"}, {R"({"password":[)", "]}"}};
    for (const auto& shape : shapes) {
        std::string body;
        for (int i = 0; i < deep; ++i) body += shape.open;
        // The secret sits at the innermost level, where a walk that gives up early would leave it
        // unmasked.
        body += R"({"token":"TOPSECRET"})";
        for (int i = 0; i < deep; ++i) body += shape.close;

        httplib::Request req;
        req.method = "POST";
        req.body = body;
        const std::string line = jsonText(requestRecord(req, 200));
        EXPECT_EQ(line.find("TOPSECRET"), std::string::npos);
        EXPECT_NE(line.find("nested deeper than 64 levels"), std::string::npos) << line.substr(0, 200);

        // The record above holds only a description of such a body, so masking is tried here
        // directly on the parsed value.
        json parsed = json::parse(body);
        maskSecrets(parsed);
        // Goes down in a loop, since recursion would overflow in the test itself. Each level has a
        // single element or member to follow, and the walk ends at the object with the token or at
        // a plain value.
        const json* j = &parsed;
        while (j->is_structured() && !j->contains("token")) j = j->is_array() ? &(*j)[0] : &j->begin().value();
        // In the password shape the outermost value is replaced whole, so the walk stops after one
        // step on "***". In the other shapes the structure stays and only the token's value
        // changes.
        if (shape.open.find("password") != std::string::npos) EXPECT_EQ(*j, "***");
        else EXPECT_EQ((*j)["token"], "***");
    }
}

TEST(RequestLog, BodiesUpToTheDepthLimitAreLoggedMasked) {
    auto nested = [](int levels) {  // `levels` brackets open at the secret
        std::string body;
        // Starts at 1 because the object with the secret is itself a level: nested(3) gives
        // [[{"Token":"t"}]], two arrays and one object.
        for (int i = 1; i < levels; ++i) body += "[";
        body += R"({"Token":"t"})";
        for (int i = 1; i < levels; ++i) body += "]";
        return body;
    };
    EXPECT_EQ(jsonNestingDepth(nested(kMaxLoggedDepth)), kMaxLoggedDepth);
    // A body exactly at the limit is still logged as JSON with its secret masked. One more level,
    // tested below, turns it into a string.
    const json atLimit = loggedBody(nested(kMaxLoggedDepth));
    ASSERT_TRUE(atLimit.is_array());
    // The quotes are part of the search, so it finds the value "t" and not a letter inside some
    // other word.
    EXPECT_EQ(jsonText(atLimit).find("\"t\""), std::string::npos);
    EXPECT_NE(jsonText(atLimit).find("***"), std::string::npos);
    EXPECT_TRUE(loggedBody(nested(kMaxLoggedDepth + 1)).is_string());
    // Brackets inside strings are text, not nesting.
    EXPECT_EQ(jsonNestingDepth(R"({"a":"[[[{{\"[["})"), 1);
    // Text that does not parse is described by its size, here the 9 characters of "{not json", and
    // its content is not logged. An empty body gives null instead.
    EXPECT_EQ(loggedBody("{not json").get<std::string>(), "(not JSON, 9 bytes)");
    EXPECT_TRUE(loggedBody("").is_null());
}

// The library listens with a backlog of 5; the service's socket holds a burst
// of connections that arrive before the accept loop takes them.
TEST(ServiceServer, ListenBacklogHoldsABurstOfConnections) {
    ServiceServer server;
    // Port 0 lets the system choose a free port, and the call returns the one it got.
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
        // Non-blocking, so connect returns at once even when the handshake is unfinished. A
        // blocking connect could hang the loop as soon as the backlog is full. The outcome is read
        // from the socket further down.
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        fds.push_back(fd);
    }
    std::vector<pollfd> waits;
    for (int fd : fds) waits.push_back({fd, POLLOUT, 0});
    poll(waits.data(), waits.size(), 0);
    // Keeps polling while some socket has no event yet, ten times at most, so that connections
    // which do not complete cannot hang the test.
    for (int i = 0; i < 10 && std::any_of(waits.begin(), waits.end(), [](auto& w) { return !w.revents; }); ++i)
        poll(waits.data(), waits.size(), 50);
    int connected = 0;
    for (const pollfd& w : waits) {
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connect wakes poll too, so POLLOUT alone proves nothing. The connection counts
        // only if SO_ERROR is 0 as well.
        if ((w.revents & POLLOUT) && getsockopt(w.fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) ++connected;
        close(w.fd);
    }
    EXPECT_EQ(connected, burst);
}

// The data set stored in SQLite and read back answers exactly as the freshly
// generated one; two generations from one seed are identical.
TEST(Dataset, StoredAndReloadedAnswersMatchGenerated) {
    // The process id in the name keeps test programs that run at the same time off each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() / ("legal-demo-unit-" + std::to_string(getpid()) + ".sqlite");
    std::filesystem::remove(path);
    Dataset generated, again, loaded;
    generateDataset(generated, 7, "small");
    generateDataset(again, 7, "small");
    generated.buildIndexes();
    again.buildIndexes();
    {
        // The inner scope destroys db before the file is removed, while the loaded data set is
        // declared outside and lives on for the comparison.
        Db db(path.string());
        createSchema(db);
        saveDataset(db, generated);
        uint64_t seed = 0;
        std::string scale;
        ASSERT_TRUE(storedIdentity(db, seed, scale));
        EXPECT_EQ(seed, 7u);
        EXPECT_EQ(scale, "small");
        loadDataset(db, loaded);
        loaded.buildIndexes();
    }
    std::filesystem::remove(path);
    // Comparing a with b checks that generation repeats itself; comparing a with c checks that
    // nothing is lost or changed on the way through the database.
    Catalog a(generated), b(again), c(loaded);
    const Params none;
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        EXPECT_EQ(a.entitySearch(kind, none), b.entitySearch(kind, none));
        EXPECT_EQ(a.entitySearch(kind, none), c.entitySearch(kind, none));
        EXPECT_EQ(a.rel(kind, "1"), c.rel(kind, "1"));
    }
    EXPECT_EQ(a.judgmentSearch(none), c.judgmentSearch(none));
    // An ASSERT, because a failed size check has to stop the test before both lists are indexed
    // below.
    ASSERT_EQ(generated.posts.size(), loaded.posts.size());
    EXPECT_EQ(generated.posts[3].tags, loaded.posts[3].tags);
}

// Every field the generator draws, as text.
std::string describe(const Dataset& ds) {
    std::ostringstream out;
    for (const Region& r : ds.regions) out << r.id << r.parent << r.name << r.shortName << r.abbr << '\n';
    // The unary plus promotes a one-byte integer to int, so the stream prints it as a number and
    // not as a character.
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
        // The cover is drawn from the post's id and its raw pixel bytes join the text, so a change
        // in the drawing code alters the fingerprint too.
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
    // The hash is taken over the text from describe, so adding a field there, or moving a
    // separator, changes it just as a change in the generator does. The seed and scale above
    // belong to the recorded value.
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
            // Ids run from 1 up to and including the count. The scan ends at the first entity
            // whose list has an entry, since one is enough.
            for (uint32_t id = 1; id <= ds.entityCount(kind) && !filled; ++id) {
                const json rel = cat.rel(kind, std::to_string(id));
                // Not every kind has to have every block. One that no entity of a kind carries
                // leaves present false and is not checked; one that is there but empty for all of
                // them fails.
                if (!rel.contains(block)) continue;
                present = true;
                filled = !rel[block]["list"].empty();
            }
            if (present) {
                EXPECT_TRUE(filled) << kindWord(kind) << " " << block;
            }
        }
    }
}

// The ids a keyword search answers (every page), and those a scan of every id
// in the same order finds, for the same keyword.
std::vector<uint32_t> searchedIds(const Catalog& cat, Kind kind, const std::string& t, const std::string& sidx) {
    std::vector<uint32_t> ids;
    // Pages count from 1, and a page with fewer than 100 rows is the last. 250 ids come as 100,
    // 100 and 50; 200 ids need a third, empty page to end the loop.
    for (int page = 1;; ++page) {
        const json r = cat.entitySearch(kind, {{"t", {t}}, {"sidx", {sidx}}, {"count", {"100"}}, {"page", {std::to_string(page)}}});
        for (const json& row : r["list"]) ids.push_back(row["id"].get<uint32_t>());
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
    ds.firms[ds.lawyers[3].firm].name = "乙丙律师事务所";
    ds.companies[1].name = "ABC有限公司";
    ds.companies[2].name = "CBA有限公司";
    // Built after the names are changed, so whatever it derives from them sees the new ones.
    const Catalog cat(ds);
    const std::pair<Kind, const char*> sorts[] = {{Kind::Lawyer, "value.count"}, {Kind::Lawyer, "practiceYear"},
                                                  {Kind::Firm, "lawyer"},        {Kind::Firm, "practiceYear"},
                                                  {Kind::Court, "value.count"},  {Kind::Judge, "value.count"},
                                                  {Kind::Company, "value.count"}};
    // Mixes a doubled character, single characters, a rare one, and endings that many names share,
    // so that both empty and long answers are compared.
    const char* keywords[] = {"王明", "明王", "甲乙", "乙丙", "事务所", "王王", "BC", "C", "龘", "人民法院", "律"};
    for (const auto& [kind, sidx] : sorts) {
        // An empty keyword matches everything, which gives the full order for this sort key. The
        // size check makes sure that no id is missing before the order serves as the reference.
        const std::vector<uint32_t> order = searchedIds(cat, kind, "", sidx);
        ASSERT_EQ(order.size(), ds.entityCount(kind));
        for (const std::string t : keywords) {
            std::vector<uint32_t> expected;
            // Filtering the full order keeps its sequence, so the comparison below checks the
            // sorting of the hits as well as which ids are found.
            for (uint32_t id : order) {
                bool holds = ds.entityName(kind, id).find(t) != std::string::npos;
                // A lawyer is also found by the name of the firm. The two names are searched one
                // after the other and not joined, so a keyword cannot match across the seam.
                if (kind == Kind::Lawyer) holds = holds || ds.firms[ds.lawyers[id].firm].name.find(t) != std::string::npos;
                if (holds) expected.push_back(id);
            }
            EXPECT_EQ(searchedIds(cat, kind, t, sidx), expected) << kindWord(kind) << " " << sidx << " " << t;
            // The total counts all matches, not just the rows on the page that is returned.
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
    EXPECT_EQ(searchedIds(cat, Kind::Lawyer, "王明", "value.count"), std::vector<uint32_t>{1});
    // Lawyer 3 is "赵甲" and the firm's name starts with "乙丙". Only the two written together would
    // contain "甲乙", so there must be no hit.
    EXPECT_TRUE(searchedIds(cat, Kind::Lawyer, "甲乙", "value.count").empty());
}

// Statistics are kept once computed; each kind and id keeps its own answer,
// the same whether asked by id or by name, and threads asking at once all get
// the answer a fresh catalog computes.
TEST(Catalog, KeptStatisticsAreThoseOfTheirOwnEntity) {
    Dataset ds;
    generateDataset(ds, 1, "small");
    ds.buildIndexes();
    // Both stand on the same data set. The threads ask kept, while fresh is asked only by the main
    // thread and supplies the reference answers.
    const Catalog fresh(ds), kept(ds);
    std::vector<std::pair<Kind, std::string>> asks;
    for (int k = 0; k < kKinds; ++k)
        for (uint32_t id : {1u, 2u, 3u}) asks.emplace_back(static_cast<Kind>(k), std::to_string(id));
    std::vector<std::thread> threads;
    // Sized before the first thread starts, since each thread holds a reference to its own element
    // and growing the vector could move them. As no two threads write to the same list, the
    // answers need no lock.
    std::vector<std::vector<json>> got(6);
    for (auto& answers : got)
        threads.emplace_back([&] {
            // All six threads go through the same asks in the same order, which makes them likely
            // to want an answer that is not kept yet at the same moment.
            for (const auto& [kind, id] : asks) answers.push_back(kept.rel(kind, id));
        });
    for (std::thread& t : threads) t.join();
    for (const auto& answers : got)
        for (size_t i = 0; i < asks.size(); ++i)
            EXPECT_EQ(answers[i], fresh.rel(asks[i].first, asks[i].second)) << kindWord(asks[i].first) << asks[i].second;
    // relText has to give the very text that printing the JSON answer would give.
    for (const auto& [kind, id] : asks) EXPECT_EQ(*kept.relText(kind, id), jsonText(fresh.rel(kind, id)));
    // The fixture tells the asks apart: one kept answer given for another shows.
    EXPECT_NE(fresh.rel(Kind::Lawyer, "1"), fresh.rel(Kind::Court, "1"));
    // Two ids of one kind must differ too, or a mix-up between ids would pass the comparisons
    // above.
    EXPECT_NE(fresh.rel(Kind::Lawyer, "1"), fresh.rel(Kind::Lawyer, "2"));
    // The position in firms is the id, so asking by the name of firms[2] must give the answer for
    // "2".
    EXPECT_EQ(kept.rel(Kind::Firm, ds.firms[2].name), fresh.rel(Kind::Firm, "2"));
    // An id beyond the last firm has to throw rather than give an empty answer.
    EXPECT_THROW(kept.rel(Kind::Firm, "999999"), ApiError);
}
