// The sample data set held in memory while the service runs. It is generated
// from the seed (generate.cpp), stored in SQLite (storage.cpp) and rebuilt from
// there on later starts; the posting lists and per-entity aggregates below are
// derived after either path, so both give the same answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class Kind { Lawyer = 0, Firm = 1, Court = 2, Judge = 3, Company = 4 };
constexpr int kKinds = 5;
const char* kindWord(Kind k);  // "lawyer", "lawfirm", "court", "judge", "corporate"
bool parseKind(const std::string& word, Kind& out);

struct Region {
    uint32_t id;
    uint32_t parent;  // 0 for a province
    std::string name;
    std::string shortName;
    std::string abbr;  // provinces only
};

struct CauseCategory {
    uint32_t id;
    std::string name;
};

struct Cause {
    uint32_t id;  // 1..63, so a set of causes fits a 64-bit mask
    uint32_t category;
    std::string name;
};

struct Court {
    std::string name;
    uint8_t level;  // 1 supreme, 2 high, 3 intermediate, 4 basic
    uint32_t province;
    uint32_t city;  // 0 for the supreme and high courts
    std::string abbr;  // short form used in case numbers
};

struct Judge {
    std::string name;
    uint32_t court;
    uint8_t gender;  // 0 male, 1 female
};

struct Firm {
    std::string name;
    uint32_t province, city;
    std::string licence, address, phone, fax, website, state;
    uint16_t founded;
    uint32_t director;  // lawyer id, 0 when unknown
};

struct Lawyer {
    std::string name;
    uint32_t firm;
    std::string licence;
    uint16_t licenceYear;
    uint8_t education;  // index into educationNames()
    uint8_t gender;
    uint8_t state;      // index into lawyerStates()
};

struct Company {
    std::string name;
    uint32_t province, city;
    uint8_t industry;
    std::string code;      // stock code, empty when not listed
    std::string launched;  // listing date, empty when not listed
    std::string representative, address, phone, website;
};

struct Person {
    std::string name;
};

// One party of a judgment. kind 0 = company, 1 = person.
struct Party {
    uint8_t side;  // 0 plaintiff / appellant side, 1 defendant / appellee side
    uint8_t kind;
    uint32_t id;
};

struct Counsel {
    uint8_t side;
    uint32_t lawyer;
    uint32_t firm;
};

struct Judgment {
    uint32_t court, judge;
    uint16_t year;
    uint8_t month, day;
    uint8_t procedure;  // 1..4, procedureNames()
    uint8_t docType;    // 1..4, docTypeNames()
    uint8_t cause;
    uint32_t seq;       // running number inside the case number
    uint32_t partyBegin;
    uint8_t partyCount;
    uint32_t counselBegin;
    uint8_t counselCount;
};

struct BlogTerm {
    uint32_t id;
    bool tag;
    std::string name;
};

struct BlogPost {
    uint32_t id;
    std::string title, type, image, date;
    uint32_t category;
    std::vector<uint32_t> tags;
    std::string content;
};

// Compressed posting lists: entity id -> judgment indexes in ascending order.
struct Postings {
    std::vector<uint32_t> offsets;  // size = entities + 2 (ids are 1-based)
    std::vector<uint32_t> items;
    size_t count(uint32_t id) const { return offsets[id + 1] - offsets[id]; }
    const uint32_t* begin(uint32_t id) const { return items.data() + offsets[id]; }
    const uint32_t* end(uint32_t id) const { return items.data() + offsets[id + 1]; }
};

// What every listed entity needs for list rows, sorting and filters.
struct EntitySummary {
    uint32_t lawsuit = 0;
    uint64_t causeMask = 0;
    uint8_t topCauses[3] = {0, 0, 0};
    uint32_t province = 0;
    uint8_t level = 0;     // court level (courts and judges)
    uint8_t industry = 0;  // companies, 1-based; 0 none
};

struct Dataset {
    uint64_t seed = 0;
    std::string scale;
    int64_t statsTime = 0;  // milliseconds; the moment the statistics describe

    std::vector<Region> regions;  // index = position; find by id via regionIndex
    std::vector<CauseCategory> causeCategories;
    std::vector<Cause> causes;           // causes[id - 1]
    std::vector<std::string> industries;  // industries[id - 1]

    // Entities: index 0 is unused so that an id is its own index.
    std::vector<Court> courts;
    std::vector<Judge> judges;
    std::vector<Firm> firms;
    std::vector<Lawyer> lawyers;
    std::vector<Company> companies;
    std::vector<Person> persons;

    // Judgments sorted by date: index + 1 is the id, so a later index is newer.
    std::vector<Judgment> judgments;
    std::vector<Party> parties;
    std::vector<Counsel> counsel;

    std::vector<BlogTerm> blogTerms;
    std::vector<BlogPost> posts;  // newest first

    // Derived after loading (buildIndexes).
    Postings byKind[kKinds];
    std::vector<EntitySummary> summary[kKinds];
    std::vector<uint32_t> firmLawyerCount;
    std::vector<uint32_t> personLawsuit;
    uint32_t minYear = 0, maxYear = 0;

    size_t entityCount(Kind k) const;
    const std::string& entityName(Kind k, uint32_t id) const;
    const Region* region(uint32_t id) const;
    void buildIndexes();
};

const std::vector<std::string>& procedureNames();  // index 1..4
const std::vector<std::string>& docTypeNames();    // index 1..4
const std::vector<std::string>& courtLevelNames(); // index 1..4
const std::vector<std::string>& educationNames();
const std::vector<std::string>& lawyerStates();

// Judgment identifiers are opaque 12-character texts derived from the id.
std::string judgmentIdentifier(uint32_t id);
bool parseJudgmentIdentifier(const std::string& text, uint32_t& id);
