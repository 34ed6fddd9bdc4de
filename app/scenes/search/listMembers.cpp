#include "scenes/search/listMembers.h"

namespace {

const FilterGroup kRegions{"location", "地区", FilterKind::Chips};
const FilterGroup kCourtLevels{"courtLevel", "法院层级", FilterKind::Chips};
const FilterGroup kCauses{"cause", "案由", FilterKind::CauseTree};
const FilterGroup kIndustries{"business", "行业", FilterKind::Industries};

const SortOption kByLawsuits{"依诉讼排序", "value.count"};
const StatColumn kLawsuits{"诉讼", "lawsuit"};

std::vector<ListMember> buildMembers() {
    std::vector<ListMember> m(5);

    ListMember& lawyer = m[0];
    lawyer.scene = "listLawyer";
    lawyer.kind = "lawyer";
    lawyer.profileScene = "lawyer";
    lawyer.pageOperation = "listLawyers";
    lawyer.newSearchOperation = "listLawyersNew";
    lawyer.filterKeys = {"location", "cause"};
    lawyer.sortTypes = {kByLawsuits, {"依经验排序", "practiceYear"}};
    lawyer.titleUnit = "位律师";
    lawyer.noun = "律师";
    lawyer.failureMessage = "查询律师列表失败";
    lawyer.failureTitle = "查询律师列表";
    lawyer.titleWidthFactor = 0.66;
    lawyer.subLines = {"office"};
    lawyer.statistics = {{"经验", "practiceYear"}, kLawsuits};
    lawyer.columnDivisor = 2;
    lawyer.filterGroups = {kRegions, kCauses};

    ListMember& firm = m[1];
    firm.scene = "listFirm";
    firm.kind = "lawfirm";
    firm.profileScene = "firm";
    firm.pageOperation = "listFirms";
    firm.newSearchOperation = "listFirmsNew";
    firm.filterKeys = {"location", "cause"};
    firm.sortTypes = {{"依人数排序", "lawyer"}, {"依设立排序", "practiceYear"}, kByLawsuits};
    firm.titleUnit = "家律所";
    firm.noun = "律所";
    firm.failureMessage = "查询律所列表失败";
    firm.failureTitle = "查询律所列表";
    firm.titleWidthFactor = 0.66;
    firm.subLines = {"address"};
    firm.statistics = {{"人数", "lawyer"}, {"设立", "practiceYear"}, kLawsuits};
    firm.columnDivisor = 3;
    firm.filterGroups = {kRegions, kCauses};

    ListMember& court = m[2];
    court.scene = "listCourt";
    court.kind = "court";
    court.profileScene = "court";
    court.pageOperation = "listCourts";
    court.newSearchOperation = "listCourtsNew";
    court.filterKeys = {"location", "courtLevel", "cause"};
    court.sortTypes = {kByLawsuits};
    court.sortBar = false;
    court.sendsSidx = false;
    court.titleUnit = "个法院";
    court.noun = "法院";
    court.failureMessage = "查询法院列表失败";
    court.failureTitle = "查询法院列表";
    court.titleWidthFactor = 0.75;
    court.statistics = {kLawsuits};
    court.columnDivisor = 2;
    court.filterGroups = {kRegions, kCourtLevels, kCauses};

    ListMember& judge = m[3];
    judge.scene = "listJudge";
    judge.kind = "judge";
    judge.profileScene = "judge";
    judge.pageOperation = "listJudges";
    judge.newSearchOperation = "listJudgesNew";
    judge.filterKeys = {"location", "courtLevel", "cause"};
    judge.sortTypes = {kByLawsuits};
    judge.sortBar = false;
    judge.titleUnit = "位法官";
    judge.noun = "法官";
    judge.failureMessage = "查询法官列表失败";
    judge.failureTitle = "查询法官列表";
    judge.titleWidthFactor = 0.75;
    judge.subLines = {"court"};
    judge.statistics = {kLawsuits};
    judge.columnDivisor = 2;
    judge.filterGroups = {kRegions, kCourtLevels, kCauses};

    ListMember& corporate = m[4];
    corporate.scene = "listCorporate";
    corporate.kind = "corporate";
    corporate.profileScene = "corporate";
    corporate.pageOperation = "listCorporates";
    corporate.newSearchOperation = "listCorporatesNew";
    corporate.filterKeys = {"location", "business"};
    corporate.sortTypes = {kByLawsuits};
    corporate.sortBar = false;
    corporate.titleUnit = "家公司和机构";
    corporate.noun = "公司和机构";
    corporate.failureMessage = "查询公司列表失败";
    corporate.failureTitle = "查询公司列表";
    corporate.titleWidthFactor = 0.75;
    corporate.subLines = {"type", "address"};
    corporate.tags = {.padding = 1, .wrapAllowance = 0};
    corporate.statistics = {kLawsuits};
    corporate.columnDivisor = 1;
    corporate.filterGroups = {kRegions, kIndustries};
    return m;
}

}  // namespace

const std::vector<ListMember>& listMembers() {
    static const std::vector<ListMember> members = buildMembers();
    return members;
}

const ListMember* listMember(const std::string& scene) {
    for (const auto& m : listMembers())
        if (m.scene == scene) return &m;
    return nullptr;
}
