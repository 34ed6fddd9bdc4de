/*
 * Keeps a whole Dataset in an SQLite file and reads it back. Stmt and Db wrap the library's
 * handles and turn errors on open, prepare, step and exec into DbError. The schema has to exist
 * first, because the statements prepared here name its tables. Saving fills table after table in
 * one transaction and marks the store complete at its end; storedIdentity looks for that mark, and
 * loading then rebuilds the vectors. Many entities carry no id in memory: their place in the
 * vector is the id, so the loops that number rows and the ORDER BY clauses that read them must
 * stay in step.
 */
#include "storage.h"

#include <string>

// Compiles only the first statement in sql; text with several belongs in Db::exec. When prepare
// fails SQLite leaves stmt_ null, so the throw leaks nothing even though the destructor will not
// run.
Stmt::Stmt(Db& db, const char* sql) : db_(db.handle()) {
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        throw DbError(std::string("prepare failed: ") + sqlite3_errmsg(db_));
}

// Every Stmt must be gone before its Db: sqlite3_close refuses to close a connection that still
// has statements.
Stmt::~Stmt() { sqlite3_finalize(stmt_); }

// Parameters count from 1, while the columns read by integer() and text() count from 0. Returning
// the statement lets a row be bound and run in one chain.
Stmt& Stmt::bind(int index, long long v) {
    sqlite3_bind_int64(stmt_, index, v);
    return *this;
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may go once this
// returns. The length is passed because a string_view need not end in a NUL.
Stmt& Stmt::bind(int index, std::string_view v) {
    sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
}

// A parameter left unbound after reset() is NULL as well; this states it outright.
Stmt& Stmt::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

// True means a row is ready for the column getters, and its values hold until the next step or
// reset. False means the statement is finished. Every other result throws, including a lock that
// outlasts the busy timeout.
bool Stmt::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(std::string("step failed: ") + sqlite3_errmsg(db_));
}

// Rows the statement may return are stepped over and dropped. The reset at the end is what lets
// the save loops prepare an INSERT once and run it for row after row.
void Stmt::run() {
    while (step()) {
    }
    reset();
}

// sqlite3_reset alone keeps the old bindings. Clearing them turns a forgotten bind into NULL,
// which a NOT NULL column rejects, instead of silently repeating the previous row's value.
void Stmt::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

// NULL reads as 0; use isNull() where the two must be told apart.
long long Stmt::integer(int col) const { return sqlite3_column_int64(stmt_, col); }

// NULL comes back as an empty string, the same as stored empty text.
std::string Stmt::text(int col) const {
    // The text is fetched before its size: this call may convert the value, and
    // sqlite3_column_bytes then counts the converted form. Building the string from that count
    // keeps embedded NULs.
    const unsigned char* t = sqlite3_column_text(stmt_, col);
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
}

// Ask before integer() or text() on the same column: once a value has been converted, SQLite no
// longer defines the type it reports.
bool Stmt::isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }

// Creates the file if it is missing. FULLMUTEX serialises single library calls on the connection;
// a bind, step and read sequence on a shared Stmt still needs its own lock.
Db::Db(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        // The message is copied first because closing frees it.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError("cannot open " + path + ": " + msg);
    }
    // Wait up to 5000 ms for another connection's lock before a call fails as busy.
    sqlite3_busy_timeout(db_, 5000);
}

Db::~Db() { sqlite3_close(db_); }

// Runs all the statements in sql in turn and stops at the first that fails. Those before it keep
// their effect unless a transaction encloses them.
void Db::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // SQLite allocated this message, so it is copied and then given back with sqlite3_free,
        // which accepts null.
        std::string msg = err ? err : "unknown error";
        sqlite3_free(err);
        throw DbError(msg);
    }
}

// Can run on every start, since existing tables are left alone; for the same reason a column added
// here does not reach a file that already has the table. Call it outside a transaction, where the
// journal mode can change. The save functions insert without naming columns, so the column order
// here is the order of their bind numbers.
void createSchema(Db& db) {
    db.exec(R"SQL(
PRAGMA journal_mode=WAL;
CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS region(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,
  short_name TEXT NOT NULL, abbr TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cause_category(id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cause(id INTEGER PRIMARY KEY, category_id INTEGER NOT NULL REFERENCES cause_category(id),
  name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS industry(id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS court(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, level INTEGER NOT NULL,
  province_id INTEGER NOT NULL, city_id INTEGER NOT NULL, abbr TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS judge(id INTEGER PRIMARY KEY, name TEXT NOT NULL, court_id INTEGER NOT NULL REFERENCES court(id),
  gender INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lawfirm(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, province_id INTEGER NOT NULL,
  city_id INTEGER NOT NULL, licence TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL, fax TEXT NOT NULL,
  website TEXT NOT NULL, state TEXT NOT NULL, founded INTEGER NOT NULL, director_id INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS lawyer(id INTEGER PRIMARY KEY, name TEXT NOT NULL, lawfirm_id INTEGER NOT NULL REFERENCES lawfirm(id),
  licence TEXT NOT NULL, licence_year INTEGER NOT NULL, education INTEGER NOT NULL, gender INTEGER NOT NULL,
  state INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS company(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE, province_id INTEGER NOT NULL,
  city_id INTEGER NOT NULL, industry_id INTEGER NOT NULL, code TEXT NOT NULL, launched TEXT NOT NULL,
  representative TEXT NOT NULL, address TEXT NOT NULL, phone TEXT NOT NULL, website TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS person(id INTEGER PRIMARY KEY, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS judgment(id INTEGER PRIMARY KEY, court_id INTEGER NOT NULL, judge_id INTEGER NOT NULL,
  year INTEGER NOT NULL, month INTEGER NOT NULL, day INTEGER NOT NULL, procedure INTEGER NOT NULL,
  doc_type INTEGER NOT NULL, cause_id INTEGER NOT NULL, seq INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS judgment_party(judgment_id INTEGER NOT NULL, position INTEGER NOT NULL, side INTEGER NOT NULL,
  party_kind INTEGER NOT NULL, party_id INTEGER NOT NULL, PRIMARY KEY(judgment_id, position)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS judgment_counsel(judgment_id INTEGER NOT NULL, position INTEGER NOT NULL, side INTEGER NOT NULL,
  lawyer_id INTEGER NOT NULL, lawfirm_id INTEGER NOT NULL, PRIMARY KEY(judgment_id, position)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS blog_term(id INTEGER PRIMARY KEY, taxonomy TEXT NOT NULL, name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS blog_post(id INTEGER PRIMARY KEY, title TEXT NOT NULL, type TEXT NOT NULL, image TEXT NOT NULL,
  date TEXT NOT NULL, category_id INTEGER NOT NULL, content TEXT NOT NULL, position INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS blog_post_tag(post_id INTEGER NOT NULL, term_id INTEGER NOT NULL, position INTEGER NOT NULL,
  PRIMARY KEY(post_id, term_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS member(id INTEGER PRIMARY KEY, account TEXT NOT NULL UNIQUE, name TEXT NOT NULL,
  status TEXT NOT NULL, password_hash TEXT, identity TEXT, may_report INTEGER NOT NULL DEFAULT 0,
  may_data INTEGER NOT NULL DEFAULT 1, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS member_token(token_hash TEXT PRIMARY KEY, member_id INTEGER NOT NULL REFERENCES member(id),
  kind TEXT NOT NULL, created INTEGER NOT NULL, expires INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS member_token_member ON member_token(member_id);
)SQL");
}

// Returns true only for a store whose save reached its end and that has a seed. The outputs may be
// written even when the result is false, so use them only on true. A missing scale row leaves
// `scale` as it was and does not affect the result. A seed that is not a number throws from
// std::stoull, not as DbError.
bool storedIdentity(Db& db, uint64_t& seed, std::string& scale) {
    Stmt q(db, "SELECT key, value FROM meta WHERE key IN ('seed','scale','complete')");
    bool complete = false, haveSeed = false;
    while (q.step()) {
        const std::string key = q.text(0);
        if (key == "seed") {
            seed = std::stoull(q.text(1));
            haveSeed = true;
        } else if (key == "scale") {
            scale = q.text(1);
        } else if (key == "complete") {
            complete = q.text(1) == "1";
        }
    }
    return complete && haveSeed;
}

namespace {

// The seed, the scale and the moment the statistics describe.
void saveMeta(Db& db, const Dataset& ds) {
    // A plain INSERT fails on an existing key, so this relies on saveDataset having emptied meta.
    // The 'complete' key is left to saveDataset's last step.
    Stmt s(db, "INSERT INTO meta(key, value) VALUES(?, ?)");
    s.bind(1, "seed").bind(2, std::to_string(ds.seed)).run();
    s.bind(1, "scale").bind(2, ds.scale).run();
    s.bind(1, "stats_time").bind(2, std::to_string(ds.statsTime)).run();
}

// Regions carry their own ids, which are stored as they are instead of being derived from the
// position.
void saveRegions(Db& db, const Dataset& ds) {
    Stmt s(db, "INSERT INTO region VALUES(?, ?, ?, ?, ?)");
    for (const Region& r : ds.regions)
        s.bind(1, r.id).bind(2, r.parent).bind(3, r.name).bind(4, r.shortName).bind(5, r.abbr).run();
}

// Categories go in before the causes that refer to them.
void saveCausesAndIndustries(Db& db, const Dataset& ds) {
    Stmt s(db, "INSERT INTO cause_category VALUES(?, ?)");
    for (const auto& c : ds.causeCategories) s.bind(1, c.id).bind(2, c.name).run();
    Stmt t(db, "INSERT INTO cause VALUES(?, ?, ?)");
    for (const auto& c : ds.causes) t.bind(1, c.id).bind(2, c.category).bind(3, c.name).run();
    Stmt u(db, "INSERT INTO industry VALUES(?, ?)");
    // Industries are bare names, so the id is the position plus one: the first gets 1. Loading in
    // id order puts it back at position 0.
    for (size_t i = 0; i < ds.industries.size(); ++i)
        u.bind(1, static_cast<long long>(i + 1)).bind(2, ds.industries[i]).run();
}

// Courts are written first because judge rows refer to them.
void saveCourtsAndJudges(Db& db, const Dataset& ds) {
    Stmt s(db, "INSERT INTO court VALUES(?, ?, ?, ?, ?, ?)");
    // Slot 0 is a filler and is not stored, so index and id are equal: a vector of size 4 gives
    // rows 1 to 3.
    for (size_t i = 1; i < ds.courts.size(); ++i) {
        const Court& c = ds.courts[i];
        // One row is bound over two statements; the values stay bound until run() resets them.
        s.bind(1, static_cast<long long>(i)).bind(2, c.name).bind(3, c.level).bind(4, c.province).bind(5, c.city);
        s.bind(6, c.abbr).run();
    }
    Stmt j(db, "INSERT INTO judge VALUES(?, ?, ?, ?)");
    for (size_t i = 1; i < ds.judges.size(); ++i)
        j.bind(1, static_cast<long long>(i)).bind(2, ds.judges[i].name).bind(3, ds.judges[i].court)
            .bind(4, ds.judges[i].gender).run();
}

// Law firms, lawyers, companies and persons.
void savePeople(Db& db, const Dataset& ds) {
    // Firms, lawyers, companies and persons all have the filler in slot 0, so each loop starts at
    // 1 and uses the index as id. Firms come before lawyers, whose rows refer to them.
    Stmt s(db, "INSERT INTO lawfirm VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 1; i < ds.firms.size(); ++i) {
        const Firm& f = ds.firms[i];
        s.bind(1, static_cast<long long>(i)).bind(2, f.name).bind(3, f.province).bind(4, f.city).bind(5, f.licence);
        s.bind(6, f.address).bind(7, f.phone).bind(8, f.fax).bind(9, f.website).bind(10, f.state);
        s.bind(11, f.founded).bind(12, f.director).run();
    }
    Stmt l(db, "INSERT INTO lawyer VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 1; i < ds.lawyers.size(); ++i) {
        const Lawyer& w = ds.lawyers[i];
        l.bind(1, static_cast<long long>(i)).bind(2, w.name).bind(3, w.firm).bind(4, w.licence);
        l.bind(5, w.licenceYear).bind(6, w.education).bind(7, w.gender).bind(8, w.state).run();
    }
    // The twelve-column and eleven-column inserts here depend on bind numbers matching the schema;
    // two text columns swapped would be stored without an error.
    Stmt c(db, "INSERT INTO company VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (size_t i = 1; i < ds.companies.size(); ++i) {
        const Company& co = ds.companies[i];
        c.bind(1, static_cast<long long>(i)).bind(2, co.name).bind(3, co.province).bind(4, co.city);
        c.bind(5, co.industry).bind(6, co.code).bind(7, co.launched).bind(8, co.representative);
        c.bind(9, co.address).bind(10, co.phone).bind(11, co.website).run();
    }
    Stmt p(db, "INSERT INTO person VALUES(?, ?)");
    for (size_t i = 1; i < ds.persons.size(); ++i) p.bind(1, static_cast<long long>(i)).bind(2, ds.persons[i].name).run();
}

// Judgments with their parties and counsel, by position.
void saveJudgments(Db& db, const Dataset& ds) {
    // The three statements stay prepared side by side, so each judgment's own row and its link
    // rows go in together without compiling SQL again.
    Stmt s(db, "INSERT INTO judgment VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt p(db, "INSERT INTO judgment_party VALUES(?, ?, ?, ?, ?)");
    Stmt c(db, "INSERT INTO judgment_counsel VALUES(?, ?, ?, ?, ?)");
    for (size_t i = 0; i < ds.judgments.size(); ++i) {
        const Judgment& g = ds.judgments[i];
        // Judgments have no filler slot, so the id is one more than the index: index 0 is stored
        // as 1.
        const long long id = static_cast<long long>(i + 1);
        s.bind(1, id).bind(2, g.court).bind(3, g.judge).bind(4, g.year).bind(5, g.month).bind(6, g.day);
        s.bind(7, g.procedure).bind(8, g.docType).bind(9, g.cause).bind(10, g.seq).run();
        // A judgment's parties are a contiguous run in ds.parties. With partyBegin 10 and
        // partyCount 3, entries 10, 11 and 12 are stored at positions 0, 1 and 2. partyBegin
        // itself is not stored; loadJudgments works it out again.
        for (uint32_t k = 0; k < g.partyCount; ++k) {
            const Party& pt = ds.parties[g.partyBegin + k];
            p.bind(1, id).bind(2, k).bind(3, pt.side).bind(4, pt.kind).bind(5, pt.id).run();
        }
        // Counsel follow the same scheme, with positions starting again at 0.
        for (uint32_t k = 0; k < g.counselCount; ++k) {
            const Counsel& cs = ds.counsel[g.counselBegin + k];
            c.bind(1, id).bind(2, k).bind(3, cs.side).bind(4, cs.lawyer).bind(5, cs.firm).run();
        }
    }
}

// Article categories and tags, articles and their tags in order.
void savePosts(Db& db, const Dataset& ds) {
    // The tag flag is stored as one of two words, and loadPosts compares with "post_tag" to get it
    // back, so the two places must change together.
    Stmt t(db, "INSERT INTO blog_term VALUES(?, ?, ?)");
    for (const BlogTerm& term : ds.blogTerms) t.bind(1, term.id).bind(2, term.tag ? "post_tag" : "category").bind(3, term.name).run();
    Stmt p(db, "INSERT INTO blog_post VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    Stmt pt(db, "INSERT INTO blog_post_tag VALUES(?, ?, ?)");
    // The list order of articles is independent of their ids, so the index is stored as
    // `position`.
    for (size_t i = 0; i < ds.posts.size(); ++i) {
        const BlogPost& post = ds.posts[i];
        p.bind(1, post.id).bind(2, post.title).bind(3, post.type).bind(4, post.image).bind(5, post.date);
        p.bind(6, post.category).bind(7, post.content).bind(8, static_cast<long long>(i)).run();
        // k keeps the order of the tags. The key is (post_id, term_id), so a tag listed twice on
        // one article makes the insert throw.
        for (size_t k = 0; k < post.tags.size(); ++k)
            pt.bind(1, post.id).bind(2, post.tags[k]).bind(3, static_cast<long long>(k)).run();
    }
}

// Keys not named here, such as 'complete', are passed over, and a key that is absent leaves its
// field unchanged.
void loadMeta(Db& db, Dataset& ds) {
    Stmt q(db, "SELECT key, value FROM meta");
    while (q.step()) {
        const std::string key = q.text(0);
        if (key == "seed") ds.seed = std::stoull(q.text(1));
        if (key == "scale") ds.scale = q.text(1);
        if (key == "stats_time") ds.statsTime = std::stoll(q.text(1));
    }
}

// These loaders append, so the vectors must be empty beforehand or the entries would double.
void loadRegionsCausesAndIndustries(Db& db, Dataset& ds) {
    Stmt q(db, "SELECT id, parent, name, short_name, abbr FROM region ORDER BY id");
    while (q.step())
        ds.regions.push_back({static_cast<uint32_t>(q.integer(0)), static_cast<uint32_t>(q.integer(1)), q.text(2),
                              q.text(3), q.text(4)});
    Stmt c(db, "SELECT id, name FROM cause_category ORDER BY id");
    while (c.step()) ds.causeCategories.push_back({static_cast<uint32_t>(c.integer(0)), c.text(1)});
    // Id order matters for look-ups by position: judgmentReport reads cause n at index n - 1,
    // which holds while the ids run from 1 without gaps.
    Stmt k(db, "SELECT id, category_id, name FROM cause ORDER BY id");
    while (k.step())
        ds.causes.push_back({static_cast<uint32_t>(k.integer(0)), static_cast<uint32_t>(k.integer(1)), k.text(2)});
    // The id is not read back; the order alone gives each name its place.
    Stmt i(db, "SELECT name FROM industry ORDER BY id");
    while (i.step()) ds.industries.push_back(i.text(0));
}

void loadCourtsAndJudges(Db& db, Dataset& ds) {
    // Replaces any content with one blank entry, so that the row with id 1 lands at index 1. The
    // ids must have no gaps: with 1, 2 and 4, the last would end up at index 3 and references to
    // it would miss.
    ds.courts.assign(1, {});
    Stmt q(db, "SELECT name, level, province_id, city_id, abbr FROM court ORDER BY id");
    while (q.step())
        ds.courts.push_back({q.text(0), static_cast<uint8_t>(q.integer(1)), static_cast<uint32_t>(q.integer(2)),
                             static_cast<uint32_t>(q.integer(3)), q.text(4)});
    // Judges need the same filler, since judgments refer to them by index.
    ds.judges.assign(1, {});
    Stmt j(db, "SELECT name, court_id, gender FROM judge ORDER BY id");
    while (j.step())
        ds.judges.push_back({j.text(0), static_cast<uint32_t>(j.integer(1)), static_cast<uint8_t>(j.integer(2))});
}

// Law firms, lawyers, companies and persons.
void loadPeople(Db& db, Dataset& ds) {
    ds.firms.assign(1, {});
    // The getters' numbers follow this SELECT list, not the table: id is left out, so name is
    // column 0 here although it was bound as parameter 2.
    Stmt q(db,
           "SELECT name, province_id, city_id, licence, address, phone, fax, website, state, founded, director_id "
           "FROM lawfirm ORDER BY id");
    while (q.step()) {
        Firm f;
        f.name = q.text(0);
        f.province = static_cast<uint32_t>(q.integer(1));
        f.city = static_cast<uint32_t>(q.integer(2));
        f.licence = q.text(3);
        f.address = q.text(4);
        f.phone = q.text(5);
        f.fax = q.text(6);
        f.website = q.text(7);
        f.state = q.text(8);
        f.founded = static_cast<uint16_t>(q.integer(9));
        f.director = static_cast<uint32_t>(q.integer(10));
        ds.firms.push_back(std::move(f));
    }
    // Each of the remaining vectors gets its own blank slot 0 before its rows are appended.
    ds.lawyers.assign(1, {});
    Stmt l(db,
           "SELECT name, lawfirm_id, licence, licence_year, education, gender, state FROM lawyer ORDER BY id");
    while (l.step()) {
        Lawyer w;
        w.name = l.text(0);
        w.firm = static_cast<uint32_t>(l.integer(1));
        w.licence = l.text(2);
        w.licenceYear = static_cast<uint16_t>(l.integer(3));
        w.education = static_cast<uint8_t>(l.integer(4));
        w.gender = static_cast<uint8_t>(l.integer(5));
        w.state = static_cast<uint8_t>(l.integer(6));
        ds.lawyers.push_back(std::move(w));
    }
    ds.companies.assign(1, {});
    Stmt c(db,
           "SELECT name, province_id, city_id, industry_id, code, launched, representative, address, phone, "
           "website FROM company ORDER BY id");
    while (c.step()) {
        Company co;
        co.name = c.text(0);
        co.province = static_cast<uint32_t>(c.integer(1));
        co.city = static_cast<uint32_t>(c.integer(2));
        // Held in one byte, so industry ids above 255 would be cut off.
        co.industry = static_cast<uint8_t>(c.integer(3));
        co.code = c.text(4);
        co.launched = c.text(5);
        co.representative = c.text(6);
        co.address = c.text(7);
        co.phone = c.text(8);
        co.website = c.text(9);
        ds.companies.push_back(std::move(co));
    }
    ds.persons.assign(1, {});
    Stmt p(db, "SELECT name FROM person ORDER BY id");
    while (p.step()) ds.persons.push_back({p.text(0)});
}

// Judgments, then their parties and counsel.
void loadJudgments(Db& db, Dataset& ds) {
    // Id order puts judgment 1 at index 0; the link rows below find their judgment by that rule.
    Stmt q(db,
           "SELECT court_id, judge_id, year, month, day, procedure, doc_type, cause_id, seq FROM judgment "
           "ORDER BY id");
    while (q.step()) {
        // The braces zero the party and counsel ranges. The counts are built up by increments
        // further down, and a judgment without link rows keeps an empty range.
        Judgment g{};
        g.court = static_cast<uint32_t>(q.integer(0));
        g.judge = static_cast<uint32_t>(q.integer(1));
        g.year = static_cast<uint16_t>(q.integer(2));
        g.month = static_cast<uint8_t>(q.integer(3));
        g.day = static_cast<uint8_t>(q.integer(4));
        g.procedure = static_cast<uint8_t>(q.integer(5));
        g.docType = static_cast<uint8_t>(q.integer(6));
        g.cause = static_cast<uint8_t>(q.integer(7));
        g.seq = static_cast<uint32_t>(q.integer(8));
        ds.judgments.push_back(g);
    }
    // Both link tables are clustered by (judgment_id, position), so one
    // ordered pass fills the contiguous ranges of each judgment.
    Stmt p(db, "SELECT judgment_id, side, party_kind, party_id FROM judgment_party ORDER BY judgment_id, position");
    // No judgment has id 0, so the first row read opens a new range.
    uint32_t last = 0;
    while (p.step()) {
        const uint32_t jid = static_cast<uint32_t>(p.integer(0));
        // at() throws std::out_of_range when a link row names a judgment that was not loaded. An
        // id of 0 wraps to 4294967295 and is caught the same way.
        Judgment& g = ds.judgments.at(jid - 1);
        // A new judgment id means its run starts at the current end of ds.parties. Rows for
        // judgments 1, 1 and 3 give judgment 1 begin 0 and count 2, and judgment 3 begin 2 and
        // count 1; judgment 2 keeps count 0.
        if (jid != last) {
            g.partyBegin = static_cast<uint32_t>(ds.parties.size());
            last = jid;
        }
        ds.parties.push_back({static_cast<uint8_t>(p.integer(1)), static_cast<uint8_t>(p.integer(2)),
                              static_cast<uint32_t>(p.integer(3))});
        ++g.partyCount;
    }
    Stmt c(db,
           "SELECT judgment_id, side, lawyer_id, lawfirm_id FROM judgment_counsel ORDER BY judgment_id, position");
    // The second pass detects its own runs, so the marker goes back to the value no judgment has.
    last = 0;
    while (c.step()) {
        const uint32_t jid = static_cast<uint32_t>(c.integer(0));
        Judgment& g = ds.judgments.at(jid - 1);
        if (jid != last) {
            // Taken before the push, so it is the index the first counsel entry is about to get.
            g.counselBegin = static_cast<uint32_t>(ds.counsel.size());
            last = jid;
        }
        ds.counsel.push_back({static_cast<uint8_t>(c.integer(1)), static_cast<uint32_t>(c.integer(2)),
                              static_cast<uint32_t>(c.integer(3))});
        ++g.counselCount;
    }
}

void loadPosts(Db& db, Dataset& ds) {
    Stmt t(db, "SELECT id, taxonomy, name FROM blog_term ORDER BY id");
    while (t.step()) ds.blogTerms.push_back({static_cast<uint32_t>(t.integer(0)), t.text(1) == "post_tag", t.text(2)});
    // Sorted by the stored position, not by id, to restore the order the articles were saved in.
    Stmt p(db, "SELECT id, title, type, image, date, category_id, content FROM blog_post ORDER BY position");
    while (p.step()) {
        BlogPost post;
        post.id = static_cast<uint32_t>(p.integer(0));
        post.title = p.text(1);
        post.type = p.text(2);
        post.image = p.text(3);
        post.date = p.text(4);
        post.category = static_cast<uint32_t>(p.integer(5));
        post.content = p.text(6);
        ds.posts.push_back(std::move(post));
    }
    // Sorting by position within each article lets plain appends restore the order of its tags.
    Stmt pt(db, "SELECT post_id, term_id FROM blog_post_tag ORDER BY post_id, position");
    while (pt.step()) {
        const uint32_t pid = static_cast<uint32_t>(pt.integer(0));
        // Articles lie in list order, so an id cannot serve as an index and each tag row scans
        // them all: 120 rows over 40 articles take 4800 comparisons. A row whose article is absent
        // adds nothing.
        for (BlogPost& post : ds.posts)
            if (post.id == pid) post.tags.push_back(static_cast<uint32_t>(pt.integer(1)));
    }
}

}  // namespace

// Replaces the stored data set as one transaction, so other connections see the old rows until
// COMMIT. The member tables are not among those cleared, so accounts and tokens stay. Indexes are
// created after the rows, which on a first save is cheaper than updating them at each insert.
void saveDataset(Db& db, const Dataset& ds) {
    // Syncing is switched off for the bulk insert, giving up durability on power loss for speed.
    // SQLite does not change this setting inside a transaction, hence its place before BEGIN.
    db.exec("PRAGMA synchronous=OFF; BEGIN;");
    // A half-written data set from an interrupted start is replaced whole.
    db.exec(
        "DELETE FROM meta; DELETE FROM region; DELETE FROM cause_category; DELETE FROM cause; DELETE FROM industry;"
        "DELETE FROM court; DELETE FROM judge; DELETE FROM lawfirm; DELETE FROM lawyer; DELETE FROM company;"
        "DELETE FROM person; DELETE FROM judgment; DELETE FROM judgment_party; DELETE FROM judgment_counsel;"
        "DELETE FROM blog_term; DELETE FROM blog_post; DELETE FROM blog_post_tag;");
    // From here the order puts referenced tables before the tables that refer to them.
    saveMeta(db, ds);
    saveRegions(db, ds);
    saveCausesAndIndustries(db, ds);
    saveCourtsAndJudges(db, ds);
    savePeople(db, ds);
    saveJudgments(db, ds);
    savePosts(db, ds);
    // Indexes that serve lookups by entity (the in-memory postings mirror them).
    db.exec(
        "CREATE INDEX IF NOT EXISTS judgment_court ON judgment(court_id);"
        "CREATE INDEX IF NOT EXISTS judgment_judge ON judgment(judge_id);"
        "CREATE INDEX IF NOT EXISTS judgment_party_entity ON judgment_party(party_kind, party_id);"
        "CREATE INDEX IF NOT EXISTS judgment_counsel_lawyer ON judgment_counsel(lawyer_id);"
        "CREATE INDEX IF NOT EXISTS judgment_counsel_firm ON judgment_counsel(lawfirm_id);"
        "CREATE INDEX IF NOT EXISTS lawyer_name ON lawyer(name);"
        "CREATE INDEX IF NOT EXISTS judge_name ON judge(name);");
    // The mark commits together with the rows, so a save that stops earlier leaves no 'complete'
    // key for storedIdentity to find. Normal syncing returns only after COMMIT, once the setting
    // can change again.
    db.exec("INSERT INTO meta(key, value) VALUES('complete', '1'); COMMIT; PRAGMA synchronous=NORMAL;");
}

// Expects an empty Dataset, because several loaders append. It does not look at the 'complete'
// key; storedIdentity answers that beforehand. Judgments must come before their link rows, which
// loadJudgments sees to itself.
void loadDataset(Db& db, Dataset& ds) {
    loadMeta(db, ds);
    loadRegionsCausesAndIndustries(db, ds);
    loadCourtsAndJudges(db, ds);
    loadPeople(db, ds);
    loadJudgments(db, ds);
    loadPosts(db, ds);
}
