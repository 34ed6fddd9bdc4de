// The five entity lists as data: everything in which listLawyer, listFirm,
// listCourt, listJudge and listCorporate differ. One screen class
// (EntityListScene) reads it.
#pragma once
#include <string>
#include <vector>

struct SortOption {
    std::string name;  // shown
    std::string id;    // sent as `sidx`
};

// A statistics column of a row: the label over the record's field.
struct StatColumn {
    std::string label, field;
};

// The cause tags under a row's title.
struct TagStyle {
    double padding = 2;         // the box reaches this far beyond the text on every side
    double wrapAllowance = 2;   // a tag wraps when its text's right edge + this passes the title's
};

enum class FilterKind { Chips, CauseTree, Industries };

// A group of the filter panel: its header, the `filters` group it is drawn
// from and the search parameter it writes.
struct FilterGroup {
    std::string key;    // "location", "courtLevel", "cause", "business"
    std::string title;  // "地区", ...
    FilterKind kind;
};

struct ListMember {
    std::string scene;         // "listLawyer"
    std::string kind;          // entity kind in the endpoint: "/lawyer/search"
    std::string profileScene;  // opened by a row tap
    // The name of the page fetch in the debug output ("listLawyers").
    std::string pageOperation;
    std::vector<std::string> filterKeys;  // sent joined with ","
    std::vector<SortOption> sortTypes;    // the first is the default
    bool sortBar = true;
    bool sendsSidx = true;
    std::string titleUnit;                // "共找到" N titleUnit
    std::string failureMessage, failureTitle;
    double titleWidthFactor = 0.66;       // of (row width - 20)
    std::vector<std::string> subLines;    // record fields under the title, each when present
    TagStyle tags;
    std::vector<StatColumn> statistics;   // right to left
    double columnDivisor = 2;             // column width = free width / this
    std::vector<FilterGroup> filterGroups;

    std::string resultTitle(const std::string& total) const { return "共找到" + total + titleUnit; }
    // The line under the title of a search that found nothing: the title's
    // unit after its measure word ("位律师" -> "律师", "家公司和机构" ->
    // "公司和机构"), a single CJK character of three bytes.
    std::string emptyText() const { return "没有找到相关" + titleUnit.substr(3); }
};

const std::vector<ListMember>& listMembers();
// The member of a list screen, or null.
const ListMember* listMember(const std::string& scene);
