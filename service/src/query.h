// The data service's answers, computed from the in-memory data set. Every
// function returns the `response` payload or throws ApiError, whose text the
// HTTP layer puts into `lastError` of a status-200 envelope.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "model.h"
#include "util.h"

struct ApiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Query parameters as received: a key given twice keeps both values.
using Params = std::map<std::string, std::vector<std::string>>;

class Catalog {
public:
    explicit Catalog(const Dataset& ds);

    json entitySearch(Kind kind, const Params& p) const;
    // The same answer as JSON text, written from kept pieces: what is sent.
    std::string entitySearchText(Kind kind, const Params& p) const;
    json autocomplete(Kind kind, const Params& p) const;
    json lookupId(Kind kind, const Params& p) const;
    json info(Kind kind, const std::string& idText) const;
    json rel(Kind kind, const std::string& idText) const;
    // The same answer as JSON text (jsonText of rel): what is kept.
    std::shared_ptr<const std::string> relText(Kind kind, const std::string& idText) const;
    json fullList(Kind kind, const std::string& idText, const std::string& type, const Params& p) const;
    json judgmentSearch(const Params& p) const;
    std::string judgmentSearchText(const Params& p) const;

    // Resolves a path or query id: digits name the id, any other text is
    // taken as the entity's exact name. Throws ApiError when nothing matches.
    uint32_t resolve(Kind kind, const std::string& idText) const;
    std::optional<uint32_t> findByName(Kind kind, const std::string& name, const std::string& context) const;

    std::string judgmentTitle(uint32_t index) const;
    std::string caseNumber(uint32_t index) const;
    const Dataset& data() const { return ds_; }
    int referenceYear() const { return 2016; }

private:
    const Dataset& ds_;
    // Entity ids by exact name; several entities may share a name.
    std::unordered_multimap<std::string, uint32_t> byName_[kKinds];
    std::unordered_map<std::string, uint32_t> personByName_;
    // Entity ids in the order of a sort option, and each id's place in it.
    // With, per filter value, a bitset over the places of the order: the
    // entities that a filter on that value keeps (filterKey names the value).
    struct SortOrder {
        std::vector<uint32_t> ids;
        std::vector<uint32_t> rank;  // rank[id] = position of id in ids
        std::unordered_map<uint64_t, std::vector<uint64_t>> kept;
        void setRanks();
        void setKept(const Dataset& ds, Kind kind);
    };
    SortOrder byLawsuit_[kKinds];
    SortOrder lawyersByYears_, firmsByYears_, firmsBySize_;
    // The keyword index: per kind, for each code point and each pair of
    // adjacent code points, the places in byLawsuit_ (ascending) of the ids
    // whose searchable text holds it. A lawyer's searchable text is its name
    // and its firm's name (pairs are taken inside each), everybody else's its name.
    std::unordered_map<uint64_t, std::vector<uint32_t>> byGram_[kKinds];
    // The text of each filter option (jsonText of the option), kept at the
    // start, from which filtersText writes the options of an entity search.
    struct OptionTexts {
        std::vector<std::string> province;  // by position in ds.regions
        std::vector<std::string> cause;     // by cause id
        std::vector<std::string> category;  // category names, by position
        std::vector<std::string> level;     // by court level
        std::vector<std::string> industry;  // by industry id
    };
    OptionTexts optionText_;
    // The options an entity search offers: those of what its keyword found.
    struct Facets {
        uint64_t provinces = 0, causes = 0;
        uint32_t levels = 0, industries = 0;
        void add(const EntitySummary& s);
        bool operator==(const Facets&) const = default;
    };
    std::string filtersText(Kind kind, const Facets& facets) const;
    // The options of every entity of a kind, and their text: those of a
    // search without keyword.
    Facets allFacets_[kKinds];
    std::string allFiltersText_[kKinds];
    // Every entity's list row as JSON text (jsonText of listRow), by kind and
    // id, written on its first request and kept.
    mutable std::vector<std::string> rowText_[kKinds];
    std::unique_ptr<std::once_flag[]> rowWritten_[kKinds];
    const std::string& rowText(Kind kind, uint32_t id) const;
    // First judgment index of each year from minYear to maxYear + 1: the
    // judgments are sorted by date, so a year's judgments are one range.
    std::vector<uint32_t> yearStart_;
    // Statistics answers by kind and id, computed on their first request and
    // kept: the data set does not change once loaded.
    // Only the text is kept: a parsed tree takes several times its size.
    mutable std::mutex relMutex_;
    mutable std::unordered_map<uint64_t, std::shared_ptr<const std::string>> relCache_;

    json listRow(Kind kind, uint32_t id) const;
    // The ids in the order of a sort option; throws ApiError for an unknown one.
    const SortOrder& sortOrder(Kind kind, const std::string& sidx) const;
    // The ids whose searchable text holds the keyword's code point (a keyword
    // of one) or every pair of its adjacent code points, in the order of the
    // judgment count: exactly the ids whose text holds a keyword of one or two
    // code points, a superset for a longer one. None when the keyword is not
    // UTF-8 text (the caller then scans every id).
    struct Candidates {
        std::vector<uint32_t> ids;
        bool exact = true;
    };
    std::optional<Candidates> keywordCandidates(Kind kind, const std::string& keyword) const;
    // The candidates that pass `holds` (unless exact), in the order of `order`.
    template <class Holds>
    std::vector<uint32_t> inOrder(Kind kind, Candidates candidates, const SortOrder& order, Holds&& holds) const;
    json computeRel(Kind kind, uint32_t id) const;
    // The entity's name, or a lawyer's firm's name, holds the keyword.
    bool nameHolds(Kind kind, uint32_t id, const std::string& keyword) const;
    json causeTags(const EntitySummary& s) const;
    // A judgment's row of a judgment list as JSON text, appended to `out`.
    void appendJudgmentRow(std::string& out, uint32_t index) const;
};

// Strict parameter helpers shared with the HTTP layer.
const std::string* param(const Params& p, const std::string& key);
std::string paramText(const Params& p, const std::string& key, size_t maxBytes = 200);
int paramInt(const Params& p, const std::string& key, int fallback, int lo, int hi);
