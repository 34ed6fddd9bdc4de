/*
 * Derives the lookup structures of the data set and translates its codes into words and back.
 * buildIndexes needs the entity, party, counsel and judgment vectors filled; it first builds the
 * posting lists, then reads them to summarise each entity. The identifier functions at the end
 * need no data set: they turn a judgment id into text and back by arithmetic alone.
 */
#include "model.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "util.h"

// The order must follow the numeric values of Kind. parseKind searches this same table, so the two
// directions cannot drift apart.
const char* kindWord(Kind k) {
    static const char* words[] = {"lawyer", "lawfirm", "court", "judge", "corporate"};
    return words[static_cast<int>(k)];
}

// Leaves out untouched when the word is unknown.
bool parseKind(const std::string& word, Kind& out) {
    for (int i = 0; i < kKinds; ++i) {
        if (word == kindWord(static_cast<Kind>(i))) {
            out = static_cast<Kind>(i);
            return true;
        }
    }
    return false;
}

// The empty first entry lets the stored codes 1..4 serve directly as indexes.
const std::vector<std::string>& procedureNames() {
    static const std::vector<std::string> v = {"", "一审", "二审", "再审", "执行"};
    return v;
}
const std::vector<std::string>& docTypeNames() {
    static const std::vector<std::string> v = {"", "判决书", "裁定书", "调解书", "决定书"};
    return v;
}
const std::vector<std::string>& courtLevelNames() {
    static const std::vector<std::string> v = {"", "最高人民法院", "高级人民法院", "中级人民法院", "基层人民法院"};
    return v;
}
// Counted from 0, so there is no empty entry here or in lawyerStates().
const std::vector<std::string>& educationNames() {
    static const std::vector<std::string> v = {"大专", "本科", "硕士", "博士"};
    return v;
}
const std::vector<std::string>& lawyerStates() {
    static const std::vector<std::string> v = {"执业", "暂停执业", "注销"};
    return v;
}

// Leaves out the unused slot 0. Each vector must already hold that slot, as the unsigned
// subtraction would wrap on an empty one.
size_t Dataset::entityCount(Kind k) const {
    switch (k) {
        case Kind::Lawyer: return lawyers.size() - 1;
        case Kind::Firm: return firms.size() - 1;
        case Kind::Court: return courts.size() - 1;
        case Kind::Judge: return judges.size() - 1;
        case Kind::Company: return companies.size() - 1;
    }
    return 0;
}

// The id is not checked and must lie within 1..entityCount(k).
const std::string& Dataset::entityName(Kind k, uint32_t id) const {
    switch (k) {
        case Kind::Lawyer: return lawyers[id].name;
        case Kind::Firm: return firms[id].name;
        case Kind::Court: return courts[id].name;
        case Kind::Judge: return judges[id].name;
        case Kind::Company: return companies[id].name;
    }
    // The function returns a reference, so the fallback must outlive the call.
    static const std::string empty;
    return empty;
}

const Region* Dataset::region(uint32_t id) const {
    // Regions are few and stored in id order; binary search by id.
    auto it = std::lower_bound(regions.begin(), regions.end(), id,
                               [](const Region& r, uint32_t v) { return r.id < v; });
    // lower_bound stops at the first id not below the wanted one: with regions 1 and 3, a search
    // for 2 lands on 3 and must be refused.
    if (it == regions.end() || it->id != id) return nullptr;
    return &*it;
}

namespace {

// Builds id -> judgment postings with a counting pass and a fill pass.
template <class Each>
Postings buildPostings(size_t entities, size_t judgmentCount, Each each) {
    Postings p;
    // Counts go one slot past the id, so the running sum turns them into start positions. If
    // judgments 0, 1 and 2 belong to entities 1, 2 and 1, offsets become 0, 0, 2, 3 and items 0,
    // 2, 1: entity 1 owns items 0 and 1, entity 2 owns item 2.
    p.offsets.assign(entities + 2, 0);
    for (uint32_t j = 0; j < judgmentCount; ++j) each(j, [&](uint32_t id) { ++p.offsets[id + 1]; });
    for (size_t i = 1; i < p.offsets.size(); ++i) p.offsets[i] += p.offsets[i - 1];
    p.items.resize(p.offsets.back());
    // Holds the next free slot of each id, so offsets stay intact. Judgments are visited in
    // ascending order, which leaves each list sorted; the callback must report the same ids in
    // both passes.
    std::vector<uint32_t> cursor(p.offsets.begin(), p.offsets.end() - 1);
    for (uint32_t j = 0; j < judgmentCount; ++j) each(j, [&](uint32_t id) { p.items[cursor[id]++] = j; });
    return p;
}

}  // namespace

// Every derived member is assigned afresh, so a repeated call does not add to old counts.
void Dataset::buildIndexes() {
    const size_t n = judgments.size();
    byKind[static_cast<int>(Kind::Court)] =
        buildPostings(courts.size() - 1, n, [&](uint32_t j, auto add) { add(judgments[j].court); });
    byKind[static_cast<int>(Kind::Judge)] =
        buildPostings(judges.size() - 1, n, [&](uint32_t j, auto add) { add(judgments[j].judge); });
    byKind[static_cast<int>(Kind::Lawyer)] = buildPostings(lawyers.size() - 1, n, [&](uint32_t j, auto add) {
        const Judgment& g = judgments[j];
        for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c) add(counsel[c].lawyer);
    });
    byKind[static_cast<int>(Kind::Firm)] = buildPostings(firms.size() - 1, n, [&](uint32_t j, auto add) {
        // A firm is listed once per judgment even when two of its lawyers appear.
        const Judgment& g = judgments[j];
        for (uint32_t c = g.counselBegin; c < g.counselBegin + g.counselCount; ++c) {
            bool seen = false;
            // Looks only at earlier counsel of the same judgment: for firms 4, 7, 4 the third
            // entry is skipped.
            for (uint32_t d = g.counselBegin; d < c; ++d) seen |= counsel[d].firm == counsel[c].firm;
            if (!seen) add(counsel[c].firm);
        }
    });
    byKind[static_cast<int>(Kind::Company)] = buildPostings(companies.size() - 1, n, [&](uint32_t j, auto add) {
        const Judgment& g = judgments[j];
        // Persons have their own id range and would be counted as companies without the kind test;
        // they are counted below instead.
        for (uint32_t p = g.partyBegin; p < g.partyBegin + g.partyCount; ++p)
            if (parties[p].kind == 0) add(parties[p].id);
    });

    personLawsuit.assign(persons.size(), 0);
    for (const Party& p : parties)
        if (p.kind == 1) ++personLawsuit[p.id];

    firmLawyerCount.assign(firms.size(), 0);
    for (size_t i = 1; i < lawyers.size(); ++i) ++firmLawyerCount[lawyers[i].firm];

    // Without judgments these stay 9999 and 0, a range that holds no year.
    minYear = 9999;
    maxYear = 0;
    for (const Judgment& g : judgments) {
        minYear = std::min<uint32_t>(minYear, g.year);
        maxYear = std::max<uint32_t>(maxYear, g.year);
    }

    for (int k = 0; k < kKinds; ++k) {
        const Kind kind = static_cast<Kind>(k);
        const size_t count = entityCount(kind);
        auto& sums = summary[k];
        sums.assign(count + 1, EntitySummary{});
        const Postings& post = byKind[k];
        uint32_t causeCounts[64];
        for (uint32_t id = 1; id <= count; ++id) {
            EntitySummary& s = sums[id];
            s.lawsuit = static_cast<uint32_t>(post.count(id));
            std::fill(std::begin(causeCounts), std::end(causeCounts), 0u);
            for (const uint32_t* it = post.begin(id); it != post.end(id); ++it) {
                const uint8_t c = judgments[*it].cause;
                ++causeCounts[c];
                // Cause ids must stay below 64, the size of both the mask and causeCounts. The
                // 64-bit one is needed, as shifting a plain int would fail for higher ids.
                s.causeMask |= uint64_t{1} << c;
            }
            // The three most frequent causes, ties broken by the lower id.
            for (int slot = 0; slot < 3; ++slot) {
                // Slot 0 belongs to no cause and starts the search with a count of 0. If causes 3,
                // 7 and 9 occur 5, 5 and 2 times, the slots become 3, 7, 9; clearing each winner
                // lets the next one through, and unused slots stay 0.
                uint32_t best = 0;
                for (uint32_t c = 1; c < 64; ++c)
                    if (causeCounts[c] > causeCounts[best]) best = c;
                if (causeCounts[best] == 0) break;
                s.topCauses[slot] = static_cast<uint8_t>(best);
                causeCounts[best] = 0;
            }
            // Lawyers have no province of their own and take their firm's; judges take province
            // and level from their court.
            switch (kind) {
                case Kind::Lawyer: s.province = firms[lawyers[id].firm].province; break;
                case Kind::Firm: s.province = firms[id].province; break;
                case Kind::Court:
                    s.province = courts[id].province;
                    s.level = courts[id].level;
                    break;
                case Kind::Judge:
                    s.province = courts[judges[id].court].province;
                    s.level = courts[judges[id].court].level;
                    break;
                case Kind::Company:
                    s.province = companies[id].province;
                    s.industry = companies[id].industry;
                    break;
            }
        }
    }
}

// The identifier is the id multiplied by an odd constant modulo 2^32 and mixed
// with a fixed key, followed by a 16-bit check: opaque, unique and reversible
// without a lookup table.
namespace {
constexpr uint32_t kMul = 0x2C1B3C6Du;
constexpr uint32_t kKey = 0x5F3A9E17u;
uint32_t inverseOdd(uint32_t a) {
    uint32_t x = a;  // Newton iteration for the inverse modulo 2^32
    // For odd a the start value is right in its lowest 3 bits, and each round doubles that: 6, 12,
    // 24, 48, so five rounds more than cover 32 bits.
    for (int i = 0; i < 5; ++i) x *= 2 - a * x;
    return x;
}
uint16_t check16(uint32_t id) { return static_cast<uint16_t>(mix64(id ^ 0xA5A5u) & 0xFFFF); }
}  // namespace

// Zero padding fixes the length at 8 + 4 characters, which the parser relies on. Id 1 gives
// 2c1b3c6d, and the key turns it into 7321a27a, followed by the check.
std::string judgmentIdentifier(uint32_t id) {
    const uint32_t code = (id * kMul) ^ kKey;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08x%04x", code, check16(id));
    return buf;
}

bool parseJudgmentIdentifier(const std::string& text, uint32_t& id) {
    if (text.size() != 12) return false;
    // Capitals are refused, so an id has one spelling only. It also keeps stoul from throwing or
    // accepting a sign or blanks.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    const uint32_t code = static_cast<uint32_t>(std::stoul(text.substr(0, 8), nullptr, 16));
    const uint32_t check = static_cast<uint32_t>(std::stoul(text.substr(8), nullptr, 16));
    // Undoes the steps in reverse order, first the key and then the multiplication. A matching
    // check does not show that such a judgment exists, so the caller must still compare the id
    // with the number of judgments.
    const uint32_t candidate = (code ^ kKey) * inverseOdd(kMul);
    if (check16(candidate) != check) return false;
    id = candidate;
    return true;
}
