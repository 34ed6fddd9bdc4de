/*
 * Describes the five entity lists as plain records, built once and then only read. Facts shared
 * with the rest of the app come from the entity kinds table through fromKind, and buildMembers
 * adds what is particular to each list. Screens look their record up by scene name with
 * listMember.
 */
#include "scenes/search/listMembers.h"

#include "shell/entityKinds.h"

namespace {

const FilterGroup kRegions{"location", "地区", FilterKind::Chips};
const FilterGroup kCourtLevels{"courtLevel", "法院层级", FilterKind::Chips};
const FilterGroup kCauses{"cause", "案由", FilterKind::CauseTree};
const FilterGroup kIndustries{"business", "行业", FilterKind::Industries};

const SortOption kByLawsuits{"依诉讼排序", "value.count"};
const StatColumn kLawsuits{"诉讼", "lawsuit"};

// The facts the entity kinds table holds: screens, the service's word and
// the texts made from the kind's noun.
void fromKind(ListMember& member, const char* key) {
    // The key has to be in the entity kinds table, because the result is dereferenced without a
    // null test.
    const shell::EntityKind& kind = *shell::entityKind(key);
    member.scene = kind.listScene;
    member.kind = kind.key;
    member.profileScene = kind.profileScene;
    member.failureMessage = std::string("查询") + kind.noun + "列表失败";
    member.failureTitle = std::string("查询") + kind.noun + "列表";
}

std::vector<ListMember> buildMembers() {
    // All five elements exist from the start, so the references taken below stay valid; growing
    // the vector in between would invalidate them.
    std::vector<ListMember> m(5);

    ListMember& lawyer = m[0];
    fromKind(lawyer, "lawyer");
    lawyer.pageOperation = "listLawyers";
    // In each member the filter keys name the same parameters, in the same order, as the keys of
    // its filterGroups. A new filter needs an entry in both.
    lawyer.filterKeys = {"location", "cause"};
    lawyer.sortTypes = {kByLawsuits, {"依经验排序", "practiceYear"}};
    // The unit must start with a three-byte measure word, because emptyText() cuts three bytes
    // off: this one gives "没有找到相关律师".
    lawyer.titleUnit = "位律师";
    lawyer.titleWidthFactor = 0.66;
    lawyer.subLines = {"office"};
    lawyer.statistics = {{"经验", "practiceYear"}, kLawsuits};
    lawyer.columnDivisor = 2;
    lawyer.filterGroups = {kRegions, kCauses};

    ListMember& firm = m[1];
    fromKind(firm, "lawfirm");
    firm.pageOperation = "listFirms";
    firm.filterKeys = {"location", "cause"};
    // The order matters: the first option is the default, so firms start out sorted by "lawyer"
    // and not by lawsuits.
    firm.sortTypes = {{"依人数排序", "lawyer"}, {"依设立排序", "practiceYear"}, kByLawsuits};
    firm.titleUnit = "家律所";
    firm.titleWidthFactor = 0.66;
    firm.subLines = {"address"};
    firm.statistics = {{"人数", "lawyer"}, {"设立", "practiceYear"}, kLawsuits};
    firm.columnDivisor = 3;
    firm.filterGroups = {kRegions, kCauses};

    ListMember& court = m[2];
    fromKind(court, "court");
    court.pageOperation = "listCourts";
    court.filterKeys = {"location", "courtLevel", "cause"};
    court.sortTypes = {kByLawsuits};
    court.sortBar = false;
    // Separate from sortBar: judges and corporates have no sort bar either, yet keep sendsSidx at
    // its default of true.
    court.sendsSidx = false;
    court.titleUnit = "个法院";
    court.titleWidthFactor = 0.75;
    court.statistics = {kLawsuits};
    // There is a single statistic, but the divisor of 2 gives its column only half of the free
    // width.
    court.columnDivisor = 2;
    court.filterGroups = {kRegions, kCourtLevels, kCauses};

    ListMember& judge = m[3];
    fromKind(judge, "judge");
    judge.pageOperation = "listJudges";
    judge.filterKeys = {"location", "courtLevel", "cause"};
    judge.sortTypes = {kByLawsuits};
    judge.sortBar = false;
    judge.titleUnit = "位法官";
    judge.titleWidthFactor = 0.75;
    judge.subLines = {"court"};
    judge.statistics = {kLawsuits};
    judge.columnDivisor = 2;
    judge.filterGroups = {kRegions, kCourtLevels, kCauses};

    ListMember& corporate = m[4];
    fromKind(corporate, "corporate");
    corporate.pageOperation = "listCorporates";
    corporate.filterKeys = {"location", "business"};
    corporate.sortTypes = {kByLawsuits};
    corporate.sortBar = false;
    corporate.titleUnit = "家公司和机构";
    corporate.titleWidthFactor = 0.75;
    corporate.subLines = {"type", "address"};
    // With no allowance a tag's text may reach the title's right edge exactly; with the default of
    // 2 it wraps 2 units earlier.
    corporate.tags = {.padding = 1, .wrapAllowance = 0};
    corporate.statistics = {kLawsuits};
    corporate.columnDivisor = 1;
    corporate.filterGroups = {kRegions, kIndustries};
    return m;
}

}  // namespace

const std::vector<ListMember>& listMembers() {
    // Built on the first call and kept until the program ends, so the pointers listMember returns
    // stay valid.
    static const std::vector<ListMember> members = buildMembers();
    return members;
}

const ListMember* listMember(const std::string& scene) {
    for (const auto& m : listMembers())
        if (m.scene == scene) return &m;
    return nullptr;
}
