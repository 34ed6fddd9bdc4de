#include "query.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <functional>

namespace {

constexpr size_t kProfileRows = 5;     // rows of a ranked list on a profile
constexpr size_t kFullListRows = 500;  // rows of a see-all list at most

// ---- Relations ------------------------------------------------------------
//
// A relation names what a judgment relates its base entity to: its clients,
// its cause, the opposing firms... The same item enumeration serves the
// statistics (count the judgments per item) and "/search" (keep the judgments
// that hold the item), so every count equals the search total by construction.

enum class Rel { Client, Company, Person, Cause, Level, Year, Firm, Lawyer, Court, Judge };

// On an unknown word `out` keeps its old value and the result is false, which callers turn into an
// ApiError. The words for firms, lawyers, courts, judges and companies match the `key` values
// written by rankedRow, so a row's key can be passed back as relType.
bool parseRel(const std::string& word, Rel& out) {
    static const std::pair<const char*, Rel> words[] = {
        {"client", Rel::Client}, {"corporate", Rel::Company}, {"person", Rel::Person}, {"cause", Rel::Cause},
        {"level", Rel::Level},   {"year", Rel::Year},         {"lawfirm", Rel::Firm},  {"lawyer", Rel::Lawyer},
        {"court", Rel::Court},   {"judge", Rel::Judge},
    };
    for (const auto& [w, r] : words)
        if (word == w) {
            out = r;
            return true;
        }
    return false;
}

// While `any` is true, `kind` and `id` mean nothing, so code that reads them tests `any` first.
// makeBase is the way to get a Base bound to one entity.
struct Base {
    bool any = true;  // no base entity: every judgment
    Kind kind = Kind::Court;
    uint32_t id = 0;
};

// The side the base entity stands on in a judgment; -1 when it has none.
int baseSide(const Dataset& ds, const Judgment& g, const Base& b) {
    if (b.any) return -1;
    switch (b.kind) {
        case Kind::Lawyer:
            // A judgment owns a half-open slice of the shared counsel array, from counselBegin up
            // to counselBegin + counselCount. The first entry that matches decides the side.
            for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c)
                if (ds.counsel[c].lawyer == b.id) return ds.counsel[c].side;
            return -1;
        case Kind::Firm:
            for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c)
                if (ds.counsel[c].firm == b.id) return ds.counsel[c].side;
            return -1;
        case Kind::Company:
            // Company and person ids overlap as numbers, so the kind has to be 0 before the id
            // says anything about a company.
            for (uint32_t p = g.partyBegin; p < g.partyBegin + g.partyCount; ++p)
                if (ds.parties[p].kind == 0 && ds.parties[p].id == b.id) return ds.parties[p].side;
            return -1;
        // Courts and judges stand on no side. The -1 makes partyCounts and counselCounts accept
        // both sides for them.
        default: return -1;
    }
}

// Counsel bases look at their own clients and at the other side's counsel; a
// company looks at its own counsel and at the other side's parties; courts
// and judges look at everybody.
bool partyCounts(const Base& b, int side, uint8_t partySide) {
    // The negative side is handled before any comparison, because -1 would never equal a party's
    // side. For example, with a lawyer on side 0 the parties of side 0 count as clients, while for
    // a company on side 0 the parties of side 1 count.
    if (b.any || side < 0) return true;
    if (b.kind == Kind::Lawyer || b.kind == Kind::Firm) return partySide == side;
    if (b.kind == Kind::Company) return partySide != side;
    return true;
}

bool counselCounts(const Base& b, int side, uint8_t counselSide) {
    // Mirror image of partyCounts: a lawyer or firm on side 0 gets the counsel of side 1, a
    // company on side 0 gets the counsel of side 0.
    if (b.any || side < 0) return true;
    if (b.kind == Kind::Lawyer || b.kind == Kind::Firm) return counselSide != side;
    if (b.kind == Kind::Company) return counselSide == side;
    return true;
}

// Puts the party kind above the 32-bit id, so both kinds share one item space without clashing.
// Company 7 stays 7, and person 7 becomes 4294967296 + 7 = 4294967303.
uint64_t partyKey(uint8_t kind, uint32_t id) { return (uint64_t{kind} << 32) | id; }

// Calls f(item) once for every distinct item of relation r in judgment g.
template <class F>
void forItems(const Dataset& ds, const Judgment& g, const Base& b, int side, Rel r, F&& f) {
    switch (r) {
        // A judgment has exactly one value for these five relations, so neither the side nor
        // duplicates matter.
        case Rel::Cause: f(g.cause); return;
        case Rel::Level: f(g.procedure); return;
        case Rel::Year: f(g.year); return;
        case Rel::Court: f(g.court); return;
        case Rel::Judge: f(g.judge); return;
        case Rel::Client:
        case Rel::Company:
        case Rel::Person:
            for (uint32_t p = g.partyBegin; p < g.partyBegin + g.partyCount; ++p) {
                const Party& pt = ds.parties[p];
                if (!partyCounts(b, side, pt.side)) continue;
                // Client lets both party kinds through; the two narrower relations drop the other
                // kind here.
                if (r == Rel::Company && pt.kind != 0) continue;
                if (r == Rel::Person && pt.kind != 1) continue;
                // Keeps the base company out of its own list of parties. The kind test is needed
                // because a person may have the same id number.
                if (!b.any && b.kind == Kind::Company && pt.kind == 0 && pt.id == b.id) continue;
                f(partyKey(pt.kind, pt.id));  // parties are distinct within a judgment
            }
            return;
        case Rel::Firm:
        case Rel::Lawyer: {
            // Items already reported for this judgment. Two counsel entries can name one firm: if
            // lawyers 3 and 8 both work for firm 2, firm 2 is passed to `f` once, so the firm's
            // count grows by one judgment and not by two.
            uint32_t seen[16];
            size_t n = 0;
            for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c) {
                const Counsel& cs = ds.counsel[c];
                if (!counselCounts(b, side, cs.side)) continue;
                const uint32_t item = r == Rel::Firm ? cs.firm : cs.lawyer;
                // The base entity is skipped only when the relation lists its own kind, as for a
                // firm listing firms. A firm listing lawyers must not be filtered this way, since
                // a lawyer's id may equal the firm's id by chance.
                if (!b.any && ((b.kind == Kind::Firm && r == Rel::Firm) || (b.kind == Kind::Lawyer && r == Rel::Lawyer)) &&
                    item == b.id)
                    continue;
                if (std::find(seen, seen + n, item) != seen + n) continue;
                if (n < 16) seen[n++] = item;
                f(item);
            }
            return;
        }
    }
}

template <class F>
void forBaseJudgments(const Dataset& ds, const Base& b, F&& f) {
    if (b.any) {
        for (uint32_t j = 0; j < ds.judgments.size(); ++j) f(j);
        return;
    }
    // Each kind has its own postings, which give the judgment indexes of one entity as a pointer
    // range, so the cost follows the entity's own judgments and not the whole dataset.
    const Postings& p = ds.byKind[static_cast<int>(b.kind)];
    for (const uint32_t* it = p.begin(b.id); it != p.end(b.id); ++it) f(*it);
}

// Same order, newest first (a higher judgment index is a later date).
template <class F>
void forBaseJudgmentsNewestFirst(const Dataset& ds, const Base& b, F&& f) {
    if (b.any) {
        // The index is unsigned, so it is tested before it is decremented. With 3 judgments the
        // loop visits 2, 1, 0, and with none it ends at once without wrapping round.
        for (size_t j = ds.judgments.size(); j-- > 0;) f(static_cast<uint32_t>(j));
        return;
    }
    const Postings& p = ds.byKind[static_cast<int>(b.kind)];
    // The end pointer is one past the last entry, so it is moved back before it is read. An empty
    // range has begin equal to end and calls nothing. The order is newest first only as long as
    // the postings are stored in ascending order.
    for (const uint32_t* it = p.end(b.id); it != p.begin(b.id);) f(*--it);
}

struct Counted {
    uint64_t item;
    uint32_t count;
};

// Per-thread dense counters indexed by item id: no hashing in the inner loop,
// and only the touched slots are read back and cleared.
class DenseCounter {
public:
    void add(uint64_t item) {
        // Grows to at least double, so a run of rising ids does not resize each time, and new
        // slots start at zero. From an empty counter, item 5 gives 6 slots, then item 6 gives
        // max(7, 12) = 12.
        if (item >= counts_.size()) counts_.resize(std::max<size_t>(item + 1, counts_.size() * 2), 0);
        // An item is noted only when its count leaves zero, so touched_ holds it once however
        // often it is added.
        if (counts_[item]++ == 0) touched_.push_back(item);
    }
    // Moves the counts out and leaves the counter empty for the next call.
    void drain(std::vector<Counted>& out, uint64_t tag = 0) {
        // Rows come out in the order items were first seen, so callers have to rank them. The tag
        // is or-ed back in to restore high bits that were cut off before counting. The storage is
        // kept, so later calls on this thread rarely need to grow it.
        for (uint64_t item : touched_) {
            out.push_back({item | tag, counts_[item]});
            counts_[item] = 0;
        }
        touched_.clear();
    }
    // Has to be read before drain, which empties touched_.
    size_t distinct() const { return touched_.size(); }

private:
    std::vector<uint32_t> counts_;
    std::vector<uint64_t> touched_;
};

// Slots 0 and 1 hold companies and persons, slot 2 serves countItems and also the firms of
// computeRel, and slots 3 to 5 hold lawyers, courts and judges. Being thread_local they need no
// lock, but counts left undrained would leak into the next query on the same thread.
DenseCounter& counter(int slot) {
    thread_local DenseCounter counters[8];
    return counters[slot];
}

// Client items carry the party kind in the high half; counted apart.
void addClient(uint64_t item) { counter((item >> 32) == 0 ? 0 : 1).add(item & 0xFFFFFFFFu); }
// Undoes the split made by addClient: company ids come back unchanged and person ids regain bit
// 32, which gives the same values as partyKey. Without the split, a person's key used as an index
// would demand over four billion slots.
void drainClients(std::vector<Counted>& out) {
    counter(0).drain(out, 0);
    counter(1).drain(out, uint64_t{1} << 32);
}

// Walks the base's judgments once and adds each related item once per judgment, so a count is a
// number of judgments. Party relations need the split counters because their items carry the kind
// in the high half. The rows returned are unsorted.
std::vector<Counted> countItems(const Dataset& ds, const Base& b, Rel r) {
    const bool party = r == Rel::Client || r == Rel::Company || r == Rel::Person;
    forBaseJudgments(ds, b, [&](uint32_t j) {
        const Judgment& g = ds.judgments[j];
        const int side = baseSide(ds, g, b);
        forItems(ds, g, b, side, r, [&](uint64_t item) {
            if (party) addClient(item);
            else counter(2).add(item);
        });
    });
    std::vector<Counted> out;
    if (party) drainClients(out);
    else counter(2).drain(out);
    return out;
}

std::string itemName(const Dataset& ds, Rel r, uint64_t item) {
    switch (r) {
        // Causes are numbered from 1 but stored from index 0, hence the minus one. Courts, judges,
        // firms and lawyers are stored at their own id.
        case Rel::Cause: return ds.causes[item - 1].name;
        case Rel::Level: return procedureNames()[item];
        case Rel::Year: return std::to_string(item);
        case Rel::Court: return ds.courts[item].name;
        case Rel::Judge: return ds.judges[item].name;
        case Rel::Firm: return ds.firms[item].name;
        case Rel::Lawyer: return ds.lawyers[item].name;
        // Client, Company and Person all land here with a partyKey value, whose high half picks
        // the table and whose low half is the index.
        default: {
            const uint32_t id = static_cast<uint32_t>(item & 0xFFFFFFFFu);
            return (item >> 32) == 0 ? ds.companies[id].name : ds.persons[id].name;
        }
    }
}

// Ranked order: more judgments first, then the lower item; only the rows shown
// are sorted.
void rank(std::vector<Counted>& rows, size_t limit) {
    // The tie on the lower item makes this a total order over distinct items, so the result does
    // not depend on the order in which the counter was drained.
    auto better = [](const Counted& a, const Counted& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.item < b.item;
    };
    // With 3000 rows and a limit of 5, only the best five are put in order and the rest are cut
    // off. With no more rows than the limit, a plain sort does the whole job.
    if (limit < rows.size()) {
        std::partial_sort(rows.begin(), rows.begin() + static_cast<long>(limit), rows.end(), better);
        rows.resize(limit);
    } else {
        std::sort(rows.begin(), rows.end(), better);
    }
}

json rankedRow(const Dataset& ds, Rel r, const Counted& c) {
    json row = {{"name", itemName(ds, r, c.item)}, {"count", c.count}};
    // For parties this strips the kind, so a company and a person can show the same id. The `key`
    // field, set only for companies, tells them apart.
    const uint32_t id = static_cast<uint32_t>(c.item & 0xFFFFFFFFu);
    row["id"] = id;
    switch (r) {
        case Rel::Firm: row["key"] = "lawfirm"; break;
        // Rows for lawyers also carry the firm and rows for judges the court, the same context
        // findByName uses to separate people who share a name.
        case Rel::Lawyer:
            row["key"] = "lawyer";
            row["lawfirm"] = ds.firms[ds.lawyers[id].firm].name;
            break;
        case Rel::Court: row["key"] = "court"; break;
        case Rel::Judge:
            row["key"] = "judge";
            row["court"] = ds.courts[ds.judges[id].court].name;
            break;
        case Rel::Cause:
        case Rel::Level: break;
        default:
            if ((c.item >> 32) == 0) row["key"] = "corporate";  // persons are no entity: no key
            break;
    }
    return row;
}

// Takes the rows by value because rank reorders and cuts them; callers that are done with theirs
// move them in.
json topRows(const Dataset& ds, Rel r, std::vector<Counted> rows, size_t limit) {
    rank(rows, limit);
    json list = json::array();
    for (size_t i = 0; i < rows.size() && i < limit; ++i) list.push_back(rankedRow(ds, r, rows[i]));
    return list;
}

Base makeBase(Kind kind, uint32_t id) {
    Base b;
    b.any = false;
    b.kind = kind;
    b.id = id;
    return b;
}

// A missing parameter gives an empty list, which the filters read as no restriction. One bad piece
// rejects the whole list: with maxId 5, "3,0" throws on the 0.
std::vector<uint32_t> parseIdList(const Params& p, const std::string& key, uint32_t maxId) {
    std::vector<uint32_t> out;
    const std::string* v = param(p, key);
    if (!v) return out;
    for (const std::string& piece : splitComma(*v)) {
        auto n = parseInt(piece);
        // The test for less than 1 comes before the unsigned cast, which would otherwise turn a
        // negative number into a huge one. Accepted values fit the range that the callers later
        // index with.
        if (!n || *n < 1 || static_cast<unsigned long long>(*n) > maxId)
            throw ApiError("参数 " + key + " 含有无效的值：" + piece);
        out.push_back(static_cast<uint32_t>(*n));
    }
    return out;
}

bool contains(const std::vector<uint32_t>& v, uint32_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

}  // namespace

// ---- Parameter helpers ------------------------------------------------------

const std::string* param(const Params& p, const std::string& key) {
    // A repeated parameter yields its first value. The pointer refers into `p`, so it must not
    // outlive it. A parameter that is there but blank gives a pointer to an empty string, not
    // nullptr.
    auto it = p.find(key);
    if (it == p.end() || it->second.empty()) return nullptr;
    return &it->second.front();
}

// Absent and blank both come back empty, so callers cannot tell them apart. The limit is in bytes
// and is checked before trimming; a common Chinese character takes three bytes in UTF-8.
std::string paramText(const Params& p, const std::string& key, size_t maxBytes) {
    const std::string* v = param(p, key);
    if (!v) return {};
    if (v->size() > maxBytes) throw ApiError("参数 " + key + " 过长");
    return trim(*v);
}

// Missing or empty text gives the fallback, which is not checked against the bounds. Both bounds
// are inclusive, and the range test precedes the cast so that the cast cannot change the value.
int paramInt(const Params& p, const std::string& key, int fallback, int lo, int hi) {
    const std::string* v = param(p, key);
    if (!v || v->empty()) return fallback;
    auto n = parseInt(*v);
    if (!n) throw ApiError("参数 " + key + " 必须是整数");
    if (*n < lo || *n > hi)
        throw ApiError("参数 " + key + " 超出范围（" + std::to_string(lo) + "～" + std::to_string(hi) + "）");
    return static_cast<int>(*n);
}

// ---- Catalog ----------------------------------------------------------------

namespace {

// The code points of UTF-8 text, appended to `out`; false for text that is not UTF-8.
bool appendCodePoints(const std::string& text, std::vector<uint32_t>& out) {
    // Checking the whole text first lets the loop below read continuation bytes without testing
    // for the end of the string. On failure nothing has been appended.
    if (!validUtf8(text)) return false;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells the length, and 0x7F >> len masks off its marker bits. For E6 B3 95
        // the length is 3 and the mask 0x0F, so cp goes 0x6, 0x1B3, 0x6CD5, taking six bits from
        // each further byte.
        const size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t cp = len == 1 ? lead : lead & (0x7F >> len);
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return true;
}

template <class T>
void sortUnique(std::vector<T>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The keys of the keyword index: a code point, or a pair of adjacent ones.
uint64_t gramKey(uint32_t cp) { return cp; }
uint64_t gramKey(uint32_t first, uint32_t second) { return ((uint64_t{first} + 1) << 32) | second; }

// Appends the keys of every code point and adjacent pair of `text`, using `points` as scratch.
void appendGrams(const std::string& text, std::vector<uint32_t>& points, std::vector<uint64_t>& out) {
    points.clear();
    if (!appendCodePoints(text, points)) return;
    for (size_t i = 0; i < points.size(); ++i) {
        out.push_back(gramKey(points[i]));
        if (i > 0) out.push_back(gramKey(points[i - 1], points[i]));
    }
}

// The groups of an entity search's filters; a filter value's key names the group and the value.
enum class FilterGroup { Province, City, Cause, Level, Industry };
uint64_t filterKey(FilterGroup group, uint32_t value) { return (uint64_t{static_cast<uint32_t>(group)} << 32) | value; }

// The filters of an entity search; a zero mask or an empty list is no filter.
struct EntityFilters {
    // In the masks, bit number n stands for id n, so ids 2 and 5 give 4 + 32 = 36. Values within
    // one filter are alternatives, while different filters must all be met.
    uint64_t provinces = 0;
    std::vector<uint32_t> cities;
    uint64_t causes = 0;
    uint32_t levels = 0;      // courts and judges
    uint32_t industries = 0;  // companies
};

EntityFilters entityFilters(const Dataset& ds, Kind kind, const Params& p) {
    EntityFilters f;
    for (uint32_t id : parseIdList(p, "location", 100000)) {
        const Region* r = ds.region(id);
        if (!r) throw ApiError("参数 location 含有未知的地区：" + std::to_string(id));
        // A region without a parent is a province and goes into the mask; any other is kept as a
        // city id, because city ids are looked up in a list and not used as bit numbers.
        if (r->parent == 0) f.provinces |= uint64_t{1} << id;
        else f.cities.push_back(id);
    }
    for (uint32_t id : parseIdList(p, "cause", static_cast<uint32_t>(ds.causes.size()))) f.causes |= uint64_t{1} << id;
    // Court levels and industries are read only for the kinds that have them. For other kinds the
    // mask stays zero, and passes then skips that test.
    if (kind == Kind::Court || kind == Kind::Judge)
        for (uint32_t id : parseIdList(p, "courtLevel", 4)) f.levels |= 1u << id;
    if (kind == Kind::Company)
        for (uint32_t id : parseIdList(p, "business", static_cast<uint32_t>(ds.industries.size())))
            f.industries |= 1u << id;
    return f;
}

// Lawyers and judges have no city of their own here; they take that of their firm or court.
uint32_t entityCity(const Dataset& ds, Kind kind, uint32_t id) {
    switch (kind) {
        case Kind::Lawyer: return ds.firms[ds.lawyers[id].firm].city;
        case Kind::Firm: return ds.firms[id].city;
        case Kind::Court: return ds.courts[id].city;
        case Kind::Judge: return ds.courts[ds.judges[id].court].city;
        case Kind::Company: return ds.companies[id].city;
    }
    return 0;
}

bool passes(const Dataset& ds, Kind kind, uint32_t id, const EntitySummary& s, const EntityFilters& f) {
    if (f.provinces != 0 || !f.cities.empty()) {
        // Provinces and cities are alternatives: asking for province 3 and a city elsewhere keeps
        // entities located in either. The city is looked up only if the province did not already
        // match.
        const bool inside = ((f.provinces >> s.province) & 1) ||
                            (!f.cities.empty() && contains(f.cities, entityCity(ds, kind, id)));
        if (!inside) return false;
    }
    // One cause in common is enough. Asking for causes 2 and 5 keeps an entity that has only cause
    // 5.
    if (f.causes && !(s.causeMask & f.causes)) return false;
    if (f.levels && !((f.levels >> s.level) & 1)) return false;
    if (f.industries && !((f.industries >> s.industry) & 1)) return false;
    return true;
}

}  // namespace

// Builds the inverse of `ids`: with ids {3, 1, 2}, rank[3] is 0, rank[1] is 1 and rank[2] is 2.
// Slot 0 is spare because ids start at 1. `ids` must hold exactly the numbers 1 to n, and this
// must run after their final sort, or inOrder would follow stale positions.
void Catalog::SortOrder::setRanks() {
    rank.assign(ids.size() + 1, 0);
    for (uint32_t i = 0; i < ids.size(); ++i) rank[ids[i]] = i;
}

void Catalog::SortOrder::setKept(const Dataset& ds, Kind kind) {
    const size_t words = (ids.size() + 63) / 64;
    const auto keep = [&](FilterGroup group, uint32_t value, size_t place) {
        auto& bits = kept[filterKey(group, value)];
        if (bits.empty()) bits.assign(words, 0);
        bits[place / 64] |= uint64_t{1} << (place % 64);
    };
    const auto& sums = ds.summary[static_cast<int>(kind)];
    for (size_t place = 0; place < ids.size(); ++place) {
        const EntitySummary& s = sums[ids[place]];
        keep(FilterGroup::Province, s.province, place);
        keep(FilterGroup::City, entityCity(ds, kind, ids[place]), place);
        for (uint32_t c = 1; c < 64; ++c)
            if ((s.causeMask >> c) & 1) keep(FilterGroup::Cause, c, place);
        keep(FilterGroup::Level, s.level, place);
        keep(FilterGroup::Industry, s.industry, place);
    }
}

Catalog::Catalog(const Dataset& ds) : ds_(ds) {
    std::vector<uint32_t> points;
    std::vector<uint64_t> grams;
    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        const size_t n = ds.entityCount(kind);
        for (uint32_t id = 1; id <= n; ++id) byName_[k].emplace(ds.entityName(kind, id), id);
        auto& order = byLawsuit_[k].ids;
        order.resize(n);
        for (uint32_t i = 0; i < n; ++i) order[i] = i + 1;
        const auto& sums = ds.summary[k];
        std::stable_sort(order.begin(), order.end(),
                         [&](uint32_t a, uint32_t b) { return sums[a].lawsuit > sums[b].lawsuit; });
        byLawsuit_[k].setRanks();
        byLawsuit_[k].setKept(ds, kind);
        for (uint32_t place = 0; place < n; ++place) {
            const uint32_t id = order[place];
            grams.clear();
            appendGrams(ds.entityName(kind, id), points, grams);
            if (kind == Kind::Lawyer) appendGrams(ds.firms[ds.lawyers[id].firm].name, points, grams);
            sortUnique(grams);
            for (uint64_t g : grams) byGram_[k][g].push_back(place);
        }
    }
    for (uint32_t id = 1; id < ds.persons.size(); ++id) personByName_.emplace(ds.persons[id].name, id);
    lawyersByYears_.ids = byLawsuit_[static_cast<int>(Kind::Lawyer)].ids;
    std::stable_sort(lawyersByYears_.ids.begin(), lawyersByYears_.ids.end(), [&](uint32_t a, uint32_t b) {
        return ds.lawyers[a].licenceYear < ds.lawyers[b].licenceYear;
    });
    firmsByYears_.ids = byLawsuit_[static_cast<int>(Kind::Firm)].ids;
    std::stable_sort(firmsByYears_.ids.begin(), firmsByYears_.ids.end(),
                     [&](uint32_t a, uint32_t b) { return ds.firms[a].founded < ds.firms[b].founded; });
    firmsBySize_.ids = byLawsuit_[static_cast<int>(Kind::Firm)].ids;
    std::stable_sort(firmsBySize_.ids.begin(), firmsBySize_.ids.end(),
                     [&](uint32_t a, uint32_t b) { return ds.firmLawyerCount[a] > ds.firmLawyerCount[b]; });
    lawyersByYears_.setRanks();
    firmsByYears_.setRanks();
    firmsBySize_.setRanks();
    lawyersByYears_.setKept(ds, Kind::Lawyer);
    firmsByYears_.setKept(ds, Kind::Firm);
    firmsBySize_.setKept(ds, Kind::Firm);

    for (const Region& r : ds.regions)
        optionText_.province.push_back(r.parent == 0 ? jsonText({{"id", r.id}, {"name", r.name}}) : "");
    optionText_.cause.resize(ds.causes.size() + 1);
    for (const Cause& c : ds.causes) optionText_.cause[c.id] = jsonText({{"name", c.name}, {"value", std::to_string(c.id)}});
    for (const CauseCategory& cat : ds.causeCategories) optionText_.category.push_back(jsonText(json(cat.name)));
    optionText_.level.resize(5);
    for (uint32_t l = 1; l <= 4; ++l) optionText_.level[l] = jsonText({{"id", l}, {"name", courtLevelNames()[l]}});
    optionText_.industry.resize(ds.industries.size() + 1);
    for (uint32_t i = 1; i <= ds.industries.size(); ++i)
        optionText_.industry[i] = jsonText({{"name", ds.industries[i - 1]}, {"value", std::to_string(i)}});
    for (int k = 0; k < kKinds; ++k) {
        for (uint32_t id = 1; id < ds.summary[k].size(); ++id) allFacets_[k].add(ds.summary[k][id]);
        allFiltersText_[k] = filtersText(static_cast<Kind>(k), allFacets_[k]);
        rowText_[k].resize(ds.summary[k].size());
        rowWritten_[k] = std::make_unique<std::once_flag[]>(ds.summary[k].size());
    }

    if (!ds.judgments.empty()) {
        yearStart_.assign(ds.maxYear - ds.minYear + 2, 0);
        for (uint32_t y = ds.minYear; y <= ds.maxYear + 1; ++y)
            yearStart_[y - ds.minYear] = static_cast<uint32_t>(
                std::partition_point(ds.judgments.begin(), ds.judgments.end(), [&](const Judgment& g) { return g.year < y; }) -
                ds.judgments.begin());
    }
}

std::optional<Catalog::Candidates> Catalog::keywordCandidates(Kind kind, const std::string& keyword) const {
    std::vector<uint32_t> points;
    if (!appendCodePoints(keyword, points)) return std::nullopt;
    // A keyword's text holds it only if it holds each adjacent pair of it
    // (or, for a single code point, that code point): byte search in UTF-8
    // finds whole code points only.
    std::vector<uint64_t> keys;
    if (points.size() == 1) keys.push_back(gramKey(points[0]));
    for (size_t i = 1; i < points.size(); ++i) keys.push_back(gramKey(points[i - 1], points[i]));
    sortUnique(keys);
    const auto& index = byGram_[static_cast<int>(kind)];
    std::vector<const std::vector<uint32_t>*> lists;
    for (uint64_t key : keys) {
        auto it = index.find(key);
        if (it == index.end()) return Candidates{};
        lists.push_back(&it->second);
    }
    std::sort(lists.begin(), lists.end(), [](auto* a, auto* b) { return a->size() < b->size(); });
    std::vector<uint32_t> places = *lists.front(), next;
    for (size_t i = 1; i < lists.size() && !places.empty(); ++i) {
        next.clear();
        std::set_intersection(places.begin(), places.end(), lists[i]->begin(), lists[i]->end(), std::back_inserter(next));
        places.swap(next);
    }
    Candidates out;
    out.exact = points.size() <= 2;
    const std::vector<uint32_t>& ids = byLawsuit_[static_cast<int>(kind)].ids;
    for (uint32_t& place : places) place = ids[place];
    out.ids = std::move(places);
    return out;
}

template <class Holds>
std::vector<uint32_t> Catalog::inOrder(Kind kind, Candidates candidates, const SortOrder& order, Holds&& holds) const {
    std::vector<uint32_t>& ids = candidates.ids;
    if (!candidates.exact) ids.erase(std::remove_if(ids.begin(), ids.end(), [&](uint32_t id) { return !holds(id); }), ids.end());
    // The candidates come in the order of the judgment count already.
    if (&order != &byLawsuit_[static_cast<int>(kind)])
        std::sort(ids.begin(), ids.end(), [&](uint32_t a, uint32_t b) { return order.rank[a] < order.rank[b]; });
    return std::move(ids);
}

std::optional<uint32_t> Catalog::findByName(Kind kind, const std::string& name, const std::string& context) const {
    // Several entities may share a name. The one with the most lawsuits wins, and the lower id on
    // a tie, so the choice does not depend on how the index stores equal names.
    auto [lo, hi] = byName_[static_cast<int>(kind)].equal_range(name);
    std::optional<uint32_t> best;
    for (auto it = lo; it != hi; ++it) {
        const uint32_t id = it->second;
        // An empty context means no narrowing, and kinds other than lawyers and judges ignore it.
        if (!context.empty()) {
            // A lawyer is narrowed by the firm's name, a judge by the court's.
            if (kind == Kind::Lawyer && ds_.firms[ds_.lawyers[id].firm].name != context) continue;
            if (kind == Kind::Judge && ds_.courts[ds_.judges[id].court].name != context) continue;
        }
        const auto& sums = ds_.summary[static_cast<int>(kind)];
        if (!best || sums[id].lawsuit > sums[*best].lawsuit || (sums[id].lawsuit == sums[*best].lawsuit && id < *best))
            best = id;
    }
    return best;
}

uint32_t Catalog::resolve(Kind kind, const std::string& idText) const {
    if (idText.empty()) throw ApiError("缺少参数 id");
    if (idText.size() > 200 || !validUtf8(idText)) throw ApiError("无效的 id");
    // Text that parses as an integer is taken as an id and is never tried as a name. With 10
    // entities, "12" throws even if something is named "12".
    if (auto n = parseInt(idText)) {
        if (*n >= 1 && static_cast<unsigned long long>(*n) <= ds_.entityCount(kind)) return static_cast<uint32_t>(*n);
        throw ApiError("未找到 id 为 " + idText + " 的记录");
    }
    if (auto id = findByName(kind, idText, "")) return *id;
    throw ApiError("未找到名为“" + idText + "”的记录");
}

// A zero in topCauses marks an unused slot. Cause ids start at 1 while the table starts at 0,
// hence c - 1.
json Catalog::causeTags(const EntitySummary& s) const {
    json tags = json::array();
    for (uint8_t c : s.topCauses)
        if (c) tags.push_back({{"name", ds_.causes[c - 1].name}});
    return tags;
}

// One row of an entity search. The `cause` field is left out when the first top cause is zero, so
// readers of the json cannot count on it.
json Catalog::listRow(Kind kind, uint32_t id) const {
    const EntitySummary& s = ds_.summary[static_cast<int>(kind)][id];
    json row = {{"id", id}, {"name", ds_.entityName(kind, id)}, {"lawsuit", s.lawsuit}};
    if (s.topCauses[0]) row["cause"] = causeTags(s);
    switch (kind) {
        case Kind::Lawyer: {
            const Lawyer& l = ds_.lawyers[id];
            row["office"] = ds_.firms[l.firm].name;
            // Years of practice are worked out from the reference year: 2010 against a reference
            // year of 2020 gives 10.
            row["practiceYear"] = referenceYear() - l.licenceYear;
            break;
        }
        case Kind::Firm: {
            const Firm& f = ds_.firms[id];
            row["address"] = f.address;
            row["lawyer"] = ds_.firmLawyerCount[id];
            row["practiceYear"] = referenceYear() - f.founded;
            break;
        }
        case Kind::Court: break;
        case Kind::Judge: row["court"] = ds_.courts[ds_.judges[id].court].name; break;
        case Kind::Company: {
            const Company& c = ds_.companies[id];
            row["type"] = ds_.industries[c.industry - 1];
            row["address"] = c.address;
            break;
        }
    }
    return row;
}


// Returns a reference to an order built in the constructor, so choosing a sort costs nothing per
// request. Each key is accepted only for the kinds that have such an order; others throw.
const Catalog::SortOrder& Catalog::sortOrder(Kind kind, const std::string& sidx) const {
    if (sidx == "value.count") return byLawsuit_[static_cast<int>(kind)];
    if (sidx == "practiceYear" && kind == Kind::Lawyer) return lawyersByYears_;
    if (sidx == "practiceYear" && kind == Kind::Firm) return firmsByYears_;
    if (sidx == "lawyer" && kind == Kind::Firm) return firmsBySize_;
    throw ApiError("不支持的排序方式：" + sidx);
}

// A byte search is enough for valid UTF-8, since no character's bytes can begin in the middle of
// another's. The match is case-sensitive. keywordCandidates must cover at least the names accepted
// here.
bool Catalog::nameHolds(Kind kind, uint32_t id, const std::string& keyword) const {
    if (ds_.entityName(kind, id).find(keyword) != std::string::npos) return true;
    return kind == Kind::Lawyer && ds_.firms[ds_.lawyers[id].firm].name.find(keyword) != std::string::npos;
}

const std::string& Catalog::rowText(Kind kind, uint32_t id) const {
    const int k = static_cast<int>(kind);
    std::call_once(rowWritten_[k][id], [&] { rowText_[k][id] = jsonText(listRow(kind, id)); });
    return rowText_[k][id];
}

// What the keyword found, before any filter: the options a filter offers.
void Catalog::Facets::add(const EntitySummary& s) {
    provinces |= uint64_t{1} << s.province;
    causes |= s.causeMask;
    levels |= 1u << s.level;
    if (s.industry) industries |= 1u << s.industry;
}

namespace {

// Appends the texts of `items` whose bit is set, comma-separated, in a JSON array.
template <class Bit>
void appendArray(std::string& out, const std::vector<std::string>& items, Bit&& bit) {
    out += '[';
    bool first = true;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].empty() || !bit(i)) continue;
        if (!first) out += ',';
        out += items[i];
        first = false;
    }
    out += ']';
}

}  // namespace

// The keys in the order jsonText writes them (sorted): business or cause,
// courtLevel, location.
std::string Catalog::filtersText(Kind kind, const Facets& facets) const {
    const OptionTexts& o = optionText_;
    std::string out = "{";
    if (kind == Kind::Company) {
        out += "\"business\":";
        appendArray(out, o.industry, [&](size_t i) { return (facets.industries >> i) & 1; });
    } else {
        out += "\"cause\":[";
        bool firstCategory = true;
        for (size_t c = 0; c < ds_.causeCategories.size(); ++c) {
            std::string items;
            for (const Cause& cause : ds_.causes)
                if (cause.category == ds_.causeCategories[c].id && ((facets.causes >> cause.id) & 1)) {
                    if (!items.empty()) items += ',';
                    items += o.cause[cause.id];
                }
            if (items.empty()) continue;
            if (!firstCategory) out += ',';
            out += "{\"list\":[" + items + "],\"name\":" + o.category[c] + '}';
            firstCategory = false;
        }
        out += ']';
    }
    if (kind == Kind::Court || kind == Kind::Judge) {
        out += ",\"courtLevel\":";
        appendArray(out, o.level, [&](size_t l) { return (facets.levels >> l) & 1; });
    }
    out += ",\"location\":";
    appendArray(out, o.province, [&](size_t i) { return (facets.provinces >> ds_.regions[i].id) & 1; });
    out += '}';
    return out;
}

json Catalog::entitySearch(Kind kind, const Params& p) const { return json::parse(entitySearchText(kind, p)); }

std::string Catalog::entitySearchText(Kind kind, const Params& p) const {
    const std::string t = paramText(p, "t");
    const int page = paramInt(p, "page", 1, 1, 100000);
    const int count = paramInt(p, "count", 10, 1, 100);
    std::string sidx = paramText(p, "sidx");
    if (sidx.empty()) sidx = "value.count";
    const SortOrder& order = sortOrder(kind, sidx);
    const EntityFilters filters = entityFilters(ds_, kind, p);
    const bool filtered =
        filters.provinces || !filters.cities.empty() || filters.causes || filters.levels || filters.industries;

    // With a keyword, the index names the few ids worth checking.
    std::optional<std::vector<uint32_t>> found;
    if (!t.empty())
        if (auto candidates = keywordCandidates(kind, t))
            found = inOrder(kind, std::move(*candidates), order, [&](uint32_t id) { return nameHolds(kind, id, t); });
    const std::vector<uint32_t>& ids = found ? *found : order.ids;
    const bool checkNames = !found && !t.empty();  // a keyword that is not UTF-8: every name is checked

    const int k = static_cast<int>(kind);
    const auto& sums = ds_.summary[k];
    // The options are those of every entity once what was found holds them
    // all (always, without a keyword): the rest cannot add any.
    Facets facets;
    bool allOptions = t.empty();
    const auto addFacets = [&](const EntitySummary& s) {
        if (allOptions) return;
        facets.add(s);
        allOptions = facets == allFacets_[k];
    };
    size_t total = 0;
    const size_t offset = static_cast<size_t>(page - 1) * static_cast<size_t>(count);
    std::string rows;
    size_t shown = 0;
    const auto addRow = [&](uint32_t id) {
        if (shown++) rows += ',';
        rows += rowText(kind, id);
    };
    if (filtered && t.empty()) {
        // Without a keyword the filters read the order's bitsets: each group
        // keeps the union of its values' places, the groups the intersection.
        const size_t words = (ids.size() + 63) / 64;
        std::vector<uint64_t> keptPlaces(words, ~uint64_t{0}), group(words, 0);
        const auto add = [&](FilterGroup g, uint32_t value) {
            auto it = order.kept.find(filterKey(g, value));
            if (it == order.kept.end()) return;
            for (size_t w = 0; w < words; ++w) group[w] |= it->second[w];
        };
        const auto narrow = [&] {
            for (size_t w = 0; w < words; ++w) keptPlaces[w] &= group[w];
            std::fill(group.begin(), group.end(), 0);
        };
        if (filters.provinces || !filters.cities.empty()) {
            for (uint32_t r = 0; r < 64; ++r)
                if ((filters.provinces >> r) & 1) add(FilterGroup::Province, r);
            for (uint32_t c : filters.cities) add(FilterGroup::City, c);
            narrow();
        }
        const std::pair<FilterGroup, uint64_t> masks[] = {{FilterGroup::Cause, filters.causes},
                                                          {FilterGroup::Level, filters.levels},
                                                          {FilterGroup::Industry, filters.industries}};
        for (const auto& [g, mask] : masks) {
            if (!mask) continue;
            for (uint32_t v = 0; v < 64; ++v)
                if ((mask >> v) & 1) add(g, v);
            narrow();
        }
        for (size_t w = 0; w < words; ++w) {
            uint64_t bits = keptPlaces[w];
            const auto n = static_cast<size_t>(std::popcount(bits));
            if (shown == static_cast<size_t>(count) || total + n <= offset) {
                total += n;
                continue;
            }
            for (; bits; bits &= bits - 1, ++total)
                if (total >= offset && shown < static_cast<size_t>(count))
                    addRow(ids[w * 64 + static_cast<size_t>(std::countr_zero(bits))]);
        }
    } else if (!filtered && !checkNames) {
        // Every id found is listed: the page is a slice.
        total = ids.size();
        for (size_t i = 0; i < ids.size() && !allOptions; ++i) addFacets(sums[ids[i]]);
        for (size_t i = offset; i < ids.size() && shown < static_cast<size_t>(count); ++i) addRow(ids[i]);
    } else {
        for (uint32_t id : ids) {
            if (checkNames && !nameHolds(kind, id, t)) continue;
            const EntitySummary& s = sums[id];
            addFacets(s);
            if (!passes(ds_, kind, id, s, filters)) continue;
            if (total >= offset && shown < static_cast<size_t>(count)) addRow(id);
            ++total;
        }
    }
    // The keys in the order jsonText writes them (sorted).
    std::string out = "{\"count\":" + std::to_string(count) + ",\"filters\":";
    out += allOptions ? allFiltersText_[k] : filtersText(kind, facets);
    out += ",\"list\":[";
    out += rows;
    out += "],\"page\":" + std::to_string(page) + ",\"total\":" + std::to_string(total) + "}";
    return out;
}

json Catalog::autocomplete(Kind kind, const Params& p) const {
    const std::string term = paramText(p, "term");
    json out = json::array();
    if (term.empty()) return out;
    const SortOrder& order = byLawsuit_[static_cast<int>(kind)];
    const auto nameHoldsTerm = [&](uint32_t id) { return ds_.entityName(kind, id).find(term) != std::string::npos; };
    std::optional<std::vector<uint32_t>> found;
    if (auto candidates = keywordCandidates(kind, term)) {
        candidates->exact = candidates->exact && kind != Kind::Lawyer;  // a lawyer's candidates include its firm's name
        found = inOrder(kind, std::move(*candidates), order, nameHoldsTerm);
    }
    for (uint32_t id : found ? *found : order.ids) {
        if (!found && !nameHoldsTerm(id)) continue;
        const std::string& name = ds_.entityName(kind, id);
        json row = {{"label", name}};
        switch (kind) {
            case Kind::Lawyer: row["desc"] = ds_.firms[ds_.lawyers[id].firm].name; break;
            case Kind::Firm: row["desc"] = ds_.region(ds_.firms[id].city)->name; break;
            case Kind::Court: row["desc"] = courtLevelNames()[ds_.courts[id].level]; break;
            case Kind::Judge: row["desc"] = ds_.courts[ds_.judges[id].court].name; break;
            case Kind::Company: row["desc"] = ds_.industries[ds_.companies[id].industry - 1]; break;
        }
        out.push_back(row);
        if (out.size() == 10) break;
    }
    return out;
}

// Matches the exact name, unlike the searches. A judge's court may also arrive in the `lawfirm`
// parameter, used when `court` is blank. Without any context the namesake with the most lawsuits
// is returned.
json Catalog::lookupId(Kind kind, const Params& p) const {
    const std::string name = paramText(p, "name");
    if (name.empty()) throw ApiError("缺少参数 name");
    std::string context;
    if (kind == Kind::Lawyer) context = paramText(p, "lawfirm");
    if (kind == Kind::Judge) {
        context = paramText(p, "court");
        if (context.empty()) context = paramText(p, "lawfirm");
    }
    if (auto id = findByName(kind, name, context)) return *id;
    throw ApiError("未找到“" + name + "”");
}

json Catalog::info(Kind kind, const std::string& idText) const {
    const uint32_t id = resolve(kind, idText);
    const EntitySummary& s = ds_.summary[static_cast<int>(kind)][id];
    json r = {{"id", id}, {"name", ds_.entityName(kind, id)}, {"lawsuit", s.lawsuit}};
    switch (kind) {
        case Kind::Lawyer: {
            const Lawyer& l = ds_.lawyers[id];
            r["no"] = l.licence;
            r["office"] = ds_.firms[l.firm].name;
            r["officeId"] = l.firm;
            r["practiceYear"] = referenceYear() - l.licenceYear;
            r["education"] = educationNames()[l.education];
            r["gender"] = l.gender ? "女" : "男";
            r["state"] = lawyerStates()[l.state];
            break;
        }
        case Kind::Firm: {
            const Firm& f = ds_.firms[id];
            r["no"] = f.licence;
            r["address"] = f.address;
            r["phone"] = f.phone;
            r["fax"] = f.fax;
            r["website"] = f.website;
            r["practiceYear"] = referenceYear() - f.founded;
            r["lawyer"] = ds_.firmLawyerCount[id];
            r["state"] = f.state;
            // Director 0 means none is recorded, and the field is then an empty string.
            r["director"] = f.director ? ds_.lawyers[f.director].name : "";
            break;
        }
        case Kind::Court: {
            const Court& c = ds_.courts[id];
            r["level"] = courtLevelNames()[c.level];
            r["province"] = ds_.region(c.province)->name;
            break;
        }
        case Kind::Judge: {
            const Judge& j = ds_.judges[id];
            r["court"] = ds_.courts[j.court].name;
            r["courtId"] = j.court;
            break;
        }
        case Kind::Company: {
            const Company& c = ds_.companies[id];
            // Companies without a code also lack the launch date in the answer, so both fields are
            // optional for readers.
            if (!c.code.empty()) {
                r["code"] = c.code;
                r["launched"] = c.launched;
            }
            r["address"] = c.address;
            r["phone"] = c.phone;
            r["website"] = c.website;
            r["representative"] = c.representative;
            r["type"] = ds_.industries[c.industry - 1];
            break;
        }
    }
    return r;
}

// Returns the profile as text, computed at the first request and then shared. Callers hold a
// shared_ptr, so they can read the text after the lock is released.
std::shared_ptr<const std::string> Catalog::relText(Kind kind, const std::string& idText) const {
    const uint32_t id = resolve(kind, idText);
    // The kind goes into the high half, so lawyer 5 and firm 5 get separate cache entries.
    const uint64_t key = (uint64_t{static_cast<uint32_t>(kind)} << 32) | id;
    {
        // The inner scope releases the lock before the computation. relMutex_ is locked again
        // further down, and a std::mutex must not be locked twice by one thread.
        std::lock_guard<std::mutex> lock(relMutex_);
        if (auto it = relCache_.find(key); it != relCache_.end()) return it->second;
    }
    // Computed outside the lock, so a slow entity holds nobody else up; when
    // two threads compute the same one at once, both get the same answer and
    // the first one kept stays.
    auto text = std::make_shared<const std::string>(jsonText(computeRel(kind, id)));
    std::lock_guard<std::mutex> lock(relMutex_);
    return relCache_.emplace(key, std::move(text)).first->second;
}

// Parses a fresh value on each call, so a caller may change the result without touching the cached
// text.
json Catalog::rel(Kind kind, const std::string& idText) const { return json::parse(*relText(kind, idText)); }

json Catalog::computeRel(Kind kind, uint32_t id) const {
    const Base b = makeBase(kind, id);
    const Dataset& ds = ds_;

    // One pass over the entity's judgments fills every block.
    uint32_t causes[64] = {0}, levels[5] = {0};
    std::map<uint32_t, uint32_t> years;
    // A court or judge has no list of courts, and only lawyers and firms get a list of judges. The
    // unwanted counters stay empty and drain to nothing.
    const bool wantCourts = kind != Kind::Court && kind != Kind::Judge;
    const bool wantJudges = kind == Kind::Lawyer || kind == Kind::Firm;
    // Every block needs a slot of its own because all are filled during the same pass; addClient
    // already uses slots 0 and 1.
    DenseCounter &firms = counter(2), &lawyers = counter(3), &courts = counter(4), &judges = counter(5);
    forBaseJudgments(ds, b, [&](uint32_t j) {
        const Judgment& g = ds.judgments[j];
        const int side = baseSide(ds, g, b);
        ++causes[g.cause];
        ++levels[g.procedure];
        ++years[g.year];
        forItems(ds, g, b, side, Rel::Client, addClient);
        forItems(ds, g, b, side, Rel::Firm, [&](uint64_t item) { firms.add(item); });
        forItems(ds, g, b, side, Rel::Lawyer, [&](uint64_t item) { lawyers.add(item); });
        if (wantCourts) courts.add(g.court);
        if (wantJudges) judges.add(g.judge);
    });
    // These are numbers of different companies and persons, not of judgments, and have to be taken
    // before drainClients empties the counters.
    const uint32_t companyCount = static_cast<uint32_t>(counter(0).distinct());
    const uint32_t personCount = static_cast<uint32_t>(counter(1).distinct());
    std::vector<Counted> clientRows, firmRows, lawyerRows, courtRows, judgeRows;
    drainClients(clientRows);
    firms.drain(firmRows);
    lawyers.drain(lawyerRows);
    courts.drain(courtRows);
    judges.drain(judgeRows);

    json out = json::object();
    {
        out["clientData"] = {{"corporate", companyCount}, {"person", personCount},
                             {"list", topRows(ds, Rel::Client, std::move(clientRows), kProfileRows)}};
    }
    {
        json categ = json::array();
        for (const CauseCategory& cat : ds.causeCategories) {
            // A category's figure is the sum over its causes: 3 and 4 judgments under two causes
            // give 7.
            uint32_t n = 0;
            for (const Cause& c : ds.causes)
                if (c.category == cat.id) n += causes[c.id];
            if (n) categ.push_back({{"name", cat.name}, {"count", n}, {"key", std::to_string(cat.id)}});
        }
        std::vector<Counted> rows;
        for (uint32_t c = 1; c < 64; ++c)
            if (causes[c]) rows.push_back({c, causes[c]});
        out["causeData"] = {{"categ", categ}, {"list", topRows(ds, Rel::Cause, rows, kProfileRows)}};
    }
    {
        json list = json::array();
        for (uint32_t l = 1; l <= 4; ++l)
            if (levels[l]) list.push_back({{"name", procedureNames()[l]}, {"count", levels[l]}, {"id", l}});
        out["levelData"] = {{"list", list}};
    }
    {
        json list = json::array();
        // The first and last year can only be read from a map that has entries. Gaps are filled so
        // the series has no holes: judgments in 2015 and 2018 alone also give 2016 and 2017 with
        // count 0.
        if (!years.empty())
            for (uint32_t y = years.begin()->first; y <= years.rbegin()->first; ++y) {
                auto it = years.find(y);
                list.push_back({{"year", std::to_string(y)}, {"count", it == years.end() ? 0 : it->second}});
            }
        out["yearlyData"] = {{"list", list}};
    }
    out["lawfirmData"] = {{"list", topRows(ds, Rel::Firm, std::move(firmRows), kProfileRows)}};
    out["lawyerData"] = {{"list", topRows(ds, Rel::Lawyer, std::move(lawyerRows), kProfileRows)}};
    if (wantCourts) {
        uint32_t byLevel[5] = {0};
        // Sums judgments per court level over all courts, so it must run before courtRows is moved
        // into topRows, which keeps only the first few.
        for (const Counted& c : courtRows) byLevel[ds.courts[c.item].level] += c.count;
        json categ = json::array();
        for (uint32_t l = 1; l <= 4; ++l)
            if (byLevel[l]) categ.push_back({{"name", courtLevelNames()[l]}, {"count", byLevel[l]}, {"key", std::to_string(l)}});
        out["courtData"] = {{"categ", categ}, {"list", topRows(ds, Rel::Court, std::move(courtRows), kProfileRows)}};
    }
    if (wantJudges) out["judgeData"] = {{"list", topRows(ds, Rel::Judge, std::move(judgeRows), kProfileRows)}};
    out["time"] = ds.statsTime;
    return out;
}

// The longer form of one profile list, counted on each call by countItems and not cached.
json Catalog::fullList(Kind kind, const std::string& idText, const std::string& type, const Params& p) const {
    const uint32_t id = resolve(kind, idText);
    Rel r;
    // Companies and persons are reached as `client` with a narrowing key, so their own words are
    // refused, as are years and levels.
    if (!parseRel(type, r) || r == Rel::Year || r == Rel::Level || r == Rel::Company || r == Rel::Person)
        throw ApiError("不支持的列表类型：" + type);
    // A court may list its judges but not courts, and a judge may list neither.
    if ((r == Rel::Court && (kind == Kind::Court || kind == Kind::Judge)) || (r == Rel::Judge && kind == Kind::Judge))
        throw ApiError("该类型不提供此列表：" + type);
    const std::string key = paramText(p, "key");
    // All items are counted, then narrowed, and only then cut to the row limit. Cutting first
    // could lose rows of the wanted group that rank below others.
    std::vector<Counted> rows = countItems(ds_, makeBase(kind, id), r);
    if (!key.empty()) {
        // Narrowing: a client kind, a cause category or a court level.
        std::function<bool(uint64_t)> keep;
        if (r == Rel::Client && (key == "corporate" || key == "person")) {
            const uint64_t want = key == "corporate" ? 0 : 1;
            keep = [want](uint64_t item) { return (item >> 32) == want; };
        } else if (r == Rel::Cause) {
            auto n = parseInt(key);
            if (!n || *n < 1 || static_cast<size_t>(*n) > ds_.causeCategories.size())
                throw ApiError("未知的案由类别：" + key);
            // The category number is captured by value after it has been checked, so the predicate
            // can read it without another test.
            keep = [this, n](uint64_t item) { return ds_.causes[item - 1].category == static_cast<uint32_t>(*n); };
        } else if (r == Rel::Court) {
            auto n = parseInt(key);
            if (!n || *n < 1 || *n > 4) throw ApiError("未知的法院层级：" + key);
            keep = [this, n](uint64_t item) { return ds_.courts[item].level == *n; };
        } else {
            throw ApiError("参数 key 不适用于此列表：" + key);
        }
        rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Counted& c) { return !keep(c.item); }),
                   rows.end());
    }
    return {{"list", topRows(ds_, r, std::move(rows), kFullListRows)}};
}

// Builds the citation from year, court abbreviation, procedure and a number padded to five digits:
// year 2015, procedure 1 and number 42 give （2015）, the abbreviation, then 民初字第00042号.
std::string Catalog::caseNumber(uint32_t index) const {
    const Judgment& g = ds_.judgments[index];
    static const char* middles[] = {"", "民初字", "民终字", "民再字", "执字"};
    char buf[128];
    // snprintf stops at the buffer's size, terminator included, however long the abbreviation is.
    std::snprintf(buf, sizeof buf, "（%u）%s%s第%05u号", g.year, ds_.courts[g.court].abbr.c_str(), middles[g.procedure],
                  g.seq);
    return buf;
}

std::string Catalog::judgmentTitle(uint32_t index) const {
    const Judgment& g = ds_.judgments[index];
    std::string sides[2];
    int counts[2] = {0, 0};
    for (uint32_t p = g.partyBegin; p < g.partyBegin + g.partyCount; ++p) {
        const Party& pt = ds_.parties[p];
        // The count is tested before it grows, so only the first party of each side gives its
        // name, and later ones only cause 等 to be added. With A and B against C the title begins
        // A等与C. Sides must be 0 or 1 to fit the arrays.
        if (counts[pt.side]++ == 0) sides[pt.side] = pt.kind == 0 ? ds_.companies[pt.id].name : ds_.persons[pt.id].name;
    }
    std::string title = sides[0] + (counts[0] > 1 ? "等" : "") + "与" + sides[1] + (counts[1] > 1 ? "等" : "") +
                        ds_.causes[g.cause - 1].name;
    // Enforcement, procedure 4, reads 执行 with no 民事 after it; other procedures use their own name
    // followed by 民事.
    title += g.procedure == 4 ? "执行" : procedureNames()[g.procedure];
    title += g.procedure == 4 ? "" : "民事";
    title += docTypeNames()[g.docType];
    return title;
}

namespace {

// The relation a judgment search keeps: judgments that hold the item, named by
// its id or else by its name.
struct RelFilter {
    bool on = false;
    Rel r = Rel::Cause;
    uint64_t wanted = 0;
    // When this is empty the item number in `wanted` decides, otherwise the name does.
    std::string wantedName;
};

// No relType leaves the filter off. If both are given, relId wins and `rel` is not read.
RelFilter relFilter(const Params& p) {
    RelFilter f;
    const std::string relType = paramText(p, "relType");
    if (relType.empty()) return f;
    if (!parseRel(relType, f.r)) throw ApiError("未知的 relType：" + relType);
    f.on = true;
    const std::string relId = paramText(p, "relId");
    if (!relId.empty()) {
        auto n = parseInt(relId);
        if (!n || *n < 1) throw ApiError("无效的 relId：" + relId);
        f.wanted = static_cast<uint64_t>(*n);
        if (f.r == Rel::Company) f.wanted = partyKey(0, static_cast<uint32_t>(*n));
        // forItems reports parties as partyKey values, so a plain id must be given its kind before
        // it can match. A client id is read as a person: relId 7 becomes 4294967303. Company ids
        // come with relType corporate.
        if (f.r == Rel::Person || f.r == Rel::Client) f.wanted = partyKey(1, static_cast<uint32_t>(*n));
    } else {
        f.wantedName = paramText(p, "rel");
        if (f.wantedName.empty()) throw ApiError("缺少参数 relId 或 rel");
    }
    return f;
}

// Uses the same baseSide and forItems as countItems, so a judgment is kept exactly when it would
// have been counted for that item.
bool holdsRelated(const Dataset& ds, const Judgment& g, const Base& b, const RelFilter& f) {
    const int side = baseSide(ds, g, b);
    bool hit = false;
    forItems(ds, g, b, side, f.r, [&](uint64_t item) {
        // forItems cannot be stopped halfway, so after a hit the remaining items are passed over
        // without a comparison that could reset it.
        if (hit) return;
        hit = f.wantedName.empty() ? item == f.wanted : itemName(ds, f.r, item) == f.wantedName;
    });
    return hit;
}

// The filter groups of a judgment search, in the order of their keys.
enum Group { GYear, GType, GInstance, GCourt, GCause, GNone };
// Indexed by Group, so the order must follow the enum. GNone has no entry and must not be used as
// an index.
const char* const kGroupKeys[] = {"year", "typeList", "instance", "courtList", "causeList"};

struct GroupFilters {
    std::vector<uint32_t> values[5];  // by Group; empty: no filter

    // The group a judgment fails; GNone when it passes all, and -1 when it fails more than one.
    int failedGroup(const Judgment& g) const {
        // Listed in the order of Group, because `k` indexes both this array and `values`.
        // groupValue has to map the groups to the same fields.
        const uint32_t of[5] = {g.year, g.docType, g.procedure, g.court, g.cause};
        int failed = GNone;
        for (int k = 0; k < 5; ++k)
            if (!values[k].empty() && !contains(values[k], of[k])) {
                // Failing only the year returns GYear, which lets the judgment still count among
                // the year choices. Failing year and court returns -1, which matches no facet, so
                // it counts nowhere.
                if (failed != GNone) return -1;
                failed = k;
            }
        return failed;
    }
};

GroupFilters groupFilters(const Dataset& ds, const Params& p) {
    GroupFilters f;
    f.values[GYear] = parseIdList(p, "year", 3000);
    f.values[GType] = parseIdList(p, "typeList", 4);
    f.values[GInstance] = parseIdList(p, "instance", 4);
    // Slot 0 of the courts is not a court, so the highest id is one less than the size. Causes are
    // stored without such a slot, and their size is the highest id.
    f.values[GCourt] = parseIdList(p, "courtList", static_cast<uint32_t>(ds.courts.size() - 1));
    f.values[GCause] = parseIdList(p, "causeList", static_cast<uint32_t>(ds.causes.size()));
    return f;
}

// The group whose options the answer carries: `filter`, else the years.
Group facetGroup(const std::string& filter) {
    // The year group stands in when no filter is named, so an ordinary listing also carries the
    // year choices.
    if (filter.empty()) return GYear;
    for (int k = 0; k < 5; ++k)
        if (filter == kGroupKeys[k]) return static_cast<Group>(k);
    throw ApiError("未知的过滤分组：" + filter);
}

uint32_t groupValue(const Judgment& g, Group group) {
    switch (group) {
        case GYear: return g.year;
        case GType: return g.docType;
        case GInstance: return g.procedure;
        case GCourt: return g.court;
        case GCause: return g.cause;
        default: return 0;
    }
}

// One more than the largest value of a group.
size_t groupValueCount(const Dataset& ds, Group group) {
    switch (group) {
        case GYear: return ds.maxYear + 1;
        case GType: return docTypeNames().size();
        case GInstance: return procedureNames().size();
        case GCourt: return ds.courts.size();
        case GCause: return 64;
        default: return 1;
    }
}

// The posting lists of the entities a relation names, when it names them by
// id and they have any (a person, a cause, a level or a year has none).
const Postings* relationPostings(const Dataset& ds, const RelFilter& f) {
    if (!f.on || !f.wantedName.empty()) return nullptr;
    switch (f.r) {
        case Rel::Firm: return &ds.byKind[static_cast<int>(Kind::Firm)];
        case Rel::Lawyer: return &ds.byKind[static_cast<int>(Kind::Lawyer)];
        case Rel::Court: return &ds.byKind[static_cast<int>(Kind::Court)];
        case Rel::Judge: return &ds.byKind[static_cast<int>(Kind::Judge)];
        case Rel::Company: return &ds.byKind[static_cast<int>(Kind::Company)];
        default: return nullptr;
    }
}

// One option of a group, {"count","name","value"}, appended as JSON text.
void appendOption(std::string& out, const std::string& name, uint32_t value, uint32_t n) {
    out += "{\"count\":" + std::to_string(n) + ",\"name\":";
    appendJsonString(out, name);
    out += ",\"value\":\"" + std::to_string(value) + "\"}";
}

// A titled list of options, {"list","name"}; none when there are no options.
void appendOptionList(std::string& out, const std::string& title, const std::string& options) {
    if (options.empty()) return;
    if (out.back() != '[') out += ',';
    out += "{\"list\":[" + options + "],\"name\":";
    appendJsonString(out, title);
    out += '}';
}

// The options of one group with their counts, as a JSON array: years newest
// first, courts by level and then by count, causes by category.
void appendGroupOptions(std::string& out, const Dataset& ds, Group group, const std::map<uint32_t, uint32_t>& counts) {
    out += '[';
    const auto plain = [&](const std::vector<std::string>& names) {
        for (const auto& [v, n] : counts) {
            if (out.back() != '[') out += ',';
            appendOption(out, names[v], v, n);
        }
    };
    switch (group) {
        case GYear:
            for (auto it = counts.rbegin(); it != counts.rend(); ++it) {
                if (out.back() != '[') out += ',';
                appendOption(out, std::to_string(it->first), it->first, it->second);
            }
            break;
        case GType: plain(docTypeNames()); break;
        case GInstance: plain(procedureNames()); break;
        case GCourt:
            for (uint32_t level = 1; level <= 4; ++level) {
                std::vector<std::pair<uint32_t, uint32_t>> items;
                for (const auto& [v, n] : counts)
                    if (ds.courts[v].level == level) items.emplace_back(v, n);
                std::stable_sort(items.begin(), items.end(), [](auto& a, auto& b) { return a.second > b.second; });
                std::string opts;
                for (const auto& [v, n] : items) {
                    if (!opts.empty()) opts += ',';
                    appendOption(opts, ds.courts[v].name, v, n);
                }
                appendOptionList(out, courtLevelNames()[level], opts);
            }
            break;
        case GCause:
            for (const CauseCategory& cat : ds.causeCategories) {
                std::string opts;
                for (const auto& [v, n] : counts)
                    if (ds.causes[v - 1].category == cat.id) {
                        if (!opts.empty()) opts += ',';
                        appendOption(opts, ds.causes[v - 1].name, v, n);
                    }
                appendOptionList(out, cat.name, opts);
            }
            break;
        default: break;
    }
    out += ']';
}

}  // namespace

// The keys in the order jsonText writes them (sorted).
void Catalog::appendJudgmentRow(std::string& out, uint32_t index) const {
    const Judgment& g = ds_.judgments[index];
    out += "{\"cause\":";
    appendJsonString(out, ds_.causes[g.cause - 1].name);
    out += ",\"court\":";
    appendJsonString(out, ds_.courts[g.court].name);
    out += ",\"identifier\":";
    appendJsonString(out, judgmentIdentifier(index + 1));
    out += ",\"instance\":";
    appendJsonString(out, procedureNames()[g.procedure]);
    out += ",\"no\":";
    appendJsonString(out, caseNumber(index));
    out += ",\"title\":";
    appendJsonString(out, judgmentTitle(index));
    out += ",\"type\":";
    appendJsonString(out, docTypeNames()[g.docType]);
    out += ",\"year\":" + std::to_string(g.year) + "}";
}

json Catalog::judgmentSearch(const Params& p) const { return json::parse(judgmentSearchText(p)); }

std::string Catalog::judgmentSearchText(const Params& p) const {
    const int page = paramInt(p, "page", 1, 1, 100000);
    const int count = paramInt(p, "count", 10, 1, 100);
    const std::string baseType = paramText(p, "baseType");
    Base b;
    if (!baseType.empty()) {
        Kind kind;
        if (!parseKind(baseType, kind)) throw ApiError("未知的 baseType：" + baseType);
        const std::string* idText = param(p, "id");
        if (!idText) throw ApiError("缺少参数 id");
        b = makeBase(kind, resolve(kind, *idText));
    }
    const RelFilter related = relFilter(p);
    const GroupFilters groups = groupFilters(ds_, p);
    const std::string filter = paramText(p, "filter");
    const Group facet = facetGroup(filter);
    const bool listing = filter.empty();

    std::map<uint32_t, uint32_t> facetCounts;
    size_t total = 0;
    const size_t offset = static_cast<size_t>(page - 1) * static_cast<size_t>(count);
    std::string rows;
    size_t shown = 0;
    const auto addRow = [&](uint32_t j) {
        if (shown++) rows += ',';
        appendJudgmentRow(rows, j);
    };
    bool onlyYears = !related.on && facet == GYear;
    for (int k = GType; k < GNone; ++k) onlyYears = onlyYears && groups.values[k].empty();
    if (onlyYears && !yearStart_.empty()) {
        // No filter but the years, whose options are the year counts: each
        // year's judgments are one range of the base's ascending postings,
        // found by binary search, and the page is read from the newest range down.
        const uint32_t* first = nullptr;  // the base's postings; none: every judgment
        size_t size = ds_.judgments.size();
        if (!b.any) {
            const Postings& post = ds_.byKind[static_cast<int>(b.kind)];
            first = post.begin(b.id);
            size = post.count(b.id);
        }
        const auto at = [&](size_t i) { return first ? first[i] : static_cast<uint32_t>(i); };
        const auto from = [&](uint32_t judgment) {
            return first ? static_cast<size_t>(std::lower_bound(first, first + size, judgment) - first) : judgment;
        };
        const std::vector<uint32_t>& wanted = groups.values[GYear];
        for (uint32_t y = ds_.maxYear + 1; y-- > ds_.minYear;) {
            const size_t lo = from(yearStart_[y - ds_.minYear]), hi = from(yearStart_[y + 1 - ds_.minYear]);
            if (lo == hi) continue;
            facetCounts[y] = static_cast<uint32_t>(hi - lo);
            if (!wanted.empty() && !contains(wanted, y)) continue;
            if (listing && total + (hi - lo) > offset)
                for (size_t i = hi - (offset > total ? offset - total : 0); i-- > lo && shown < static_cast<size_t>(count);)
                    addRow(at(i));
            total += hi - lo;
        }
    } else {
        // Counted by value first: the values of a group are small numbers.
        std::vector<uint32_t> byValue(groupValueCount(ds_, facet), 0);
        const auto visit = [&](uint32_t j) {
            const Judgment& g = ds_.judgments[j];
            if (related.on && !holdsRelated(ds_, g, b, related)) return;
            // A facet counts the judgments that pass every other group's filter.
            const int failed = groups.failedGroup(g);
            if (failed == GNone || failed == facet) ++byValue[groupValue(g, facet)];
            if (failed != GNone) return;
            if (listing && total >= offset && shown < static_cast<size_t>(count)) addRow(j);
            ++total;
        };
        // A relation to an entity named by id holds only in the judgments of
        // that entity: the walk takes the judgments the base shares with it.
        if (const Postings* other = relationPostings(ds_, related)) {
            const uint32_t id = static_cast<uint32_t>(related.wanted & 0xFFFFFFFFu);
            std::vector<uint32_t> shared;
            if (id < other->offsets.size() - 1) {
                if (b.any) {
                    shared.assign(other->begin(id), other->end(id));
                } else {
                    const Postings& own = ds_.byKind[static_cast<int>(b.kind)];
                    std::set_intersection(own.begin(b.id), own.end(b.id), other->begin(id), other->end(id),
                                          std::back_inserter(shared));
                }
            }
            for (size_t i = shared.size(); i-- > 0;) visit(shared[i]);
        } else {
            forBaseJudgmentsNewestFirst(ds_, b, visit);
        }
        for (uint32_t v = 0; v < byValue.size(); ++v)
            if (byValue[v]) facetCounts.emplace(v, byValue[v]);
    }

    // The keys in the order jsonText writes them (sorted).
    std::string out = "{";
    if (listing) out += "\"count\":" + std::to_string(count) + ",";
    out += "\"filters\":{\"" + std::string(kGroupKeys[facet]) + "\":";
    appendGroupOptions(out, ds_, facet, facetCounts);
    out += "}";
    if (listing) out += ",\"list\":[" + rows + "],\"page\":" + std::to_string(page);
    out += ",\"total\":" + std::to_string(total) + "}";
    return out;
}
