// The five profile kinds: header lines, status figures, section order and
// titles, and how each is looked up by name.
#include "scenes/profiles/profile.h"

#include "shell/entityKinds.h"

namespace profiles {

namespace {

using Link = HeaderLine::Link;

// The facts the entity kinds table holds: the screen, the service's word,
// the header icon and the noun of the failure messages.
ProfileKind fromKind(const char* key) {
    // The lookup result is dereferenced at once, so a key passed here must be one the entity kinds
    // table holds.
    const shell::EntityKind& k = *shell::entityKind(key);
    ProfileKind kind;
    kind.scene = k.profileScene;
    kind.baseType = k.key;
    kind.icon = k.profileIcon;
    kind.noun = k.noun;
    return kind;
}

std::vector<ProfileKind> makeKinds() {
    std::vector<ProfileKind> kinds;

    ProfileKind lawyer = fromKind("lawyer");
    lawyer.nameSuffix = " 律师";
    lawyer.subLines = {{.field = "no", .prefix = "执业证号 "}, {.field = "office"}};
    // Each entry gives label, icons, response field, unit and the value shown before an answer. A
    // non-empty unit makes fillProfile read the field as a count, so "lawsuit" 120 becomes "120"
    // with "件" beside it, while "education" is shown as text. The two gender icons must stay in
    // the order male, female, because setFigure picks them by index.
    lawyer.figures = {
        {"诉讼", {"assets/icon_profile_judge_b.png"}, "lawsuit", "件", "0"},
        {"经验", {"assets/icon_profile_bag_b.png"}, "practiceYear", "年", "0"},
        {"最高学历", {"assets/icon_profile_grad_b.png"}, "education", "", "0"},
        {"性别", {"assets/icon_profile_men_b.png", "assets/icon_profile_female_b.png"}, "gender", "", ""},
        {"执业状态", {"assets/icon_profile_lawyer_b.png"}, "state", "", ""},
    };
    lawyer.sections = {{"clientData", "客户", true},     {"causeData", "案由"},       {"levelData", "审理程序"},
                       {"yearlyData", "年度"},           {"lawfirmData", "对手律所"}, {"lawyerData", "对手律师"},
                       {"courtData", "法院"},            {"judgeData", "承办法官"}};
    // The copy is taken here, so a change to sections must come above this line to reach the twin.
    lawyer.twinSections = lawyer.sections;
    lawyer.twinSections[0].needsRows = false;  // the twin draws an empty client list too
    lawyer.lookupKeys = {"lawfirm"};
    lawyer.callLink = true;
    kinds.push_back(lawyer);

    ProfileKind firm = fromKind("lawfirm");
    firm.subLines = {{.field = "no", .prefix = "执业证号 "},
                     {.field = "address"},
                     {.field = "phone", .link = Link::Phone},
                     {.field = "fax"},
                     {.field = "website", .link = Link::Web}};
    firm.figures = {
        {"诉讼", {"assets/icon_profile_judge_g.png"}, "lawsuit", "件", "0"},
        {"设立", {"assets/icon_profile_bag_g.png"}, "practiceYear", "年", "0"},
        {"律师", {"assets/icon_profile_people_g.png"}, "lawyer", "位", "0"},
        {"职业状态", {"assets/icon_profile_grad_g.png"}, "state", "", ""},
        {"负责人", {"assets/icon_profile_lawyer_g.png"}, "director", "", ""},
    };
    // No twinSections follow, so sectionOrder falls back to this list for the twin scene too; the
    // same holds for the court below.
    firm.sections = {{"clientData", "客户"},  {"causeData", "案由"},         {"levelData", "审理程序"},
                     {"yearlyData", "年度"},  {"lawfirmData", "对手律所"},   {"lawyerData", "对手律师"},
                     {"courtData", "法院"},   {"judgeData", "承办法官"}};
    kinds.push_back(firm);

    ProfileKind court = fromKind("court");
    court.bandPadding = 36;
    court.figures = {{"诉讼", {"assets/icon_profile_judge_b.png"}, "lawsuit", "件", "0"}};
    court.sections = {{"causeData", "案由"},        {"levelData", "审理程序"},   {"yearlyData", "年度"},
                      {"lawfirmData", "相关律所"},  {"lawyerData", "相关律师"},  {"clientData", "涉案当事人"}};
    kinds.push_back(court);

    ProfileKind judge = fromKind("judge");
    judge.nameSuffix = " 法官";
    // fillProfile then keeps " 法官" in the entity name handed to other screens: a judge arrives
    // there as "X 法官", a lawyer as plain "X".
    judge.entityNameHasSuffix = true;
    judge.subLines = {{.field = "court"}};
    judge.figures = {{"诉讼", {"assets/icon_profile_judge_y.png"}, "lawsuit", "件", "0"}};
    judge.sections = {{"causeData", "案由"},              {"levelData", "审理程序"},
                      {"yearlyData", "年度"},             {"lawfirmData", "相关律所", true},
                      {"lawyerData", "相关律师", true},   {"clientData", "涉案当事人", true}};
    judge.twinSections = judge.sections;
    for (auto& s : judge.twinSections) s.needsRows = false;
    judge.lookupKeys = {"court"};
    // lookUp copies only lookupKeys into its query and then tests the query for this key, so it
    // must be listed there as well; otherwise no judge could be looked up by name.
    judge.requiredKey = "court";
    kinds.push_back(judge);

    ProfileKind corporate = fromKind("corporate");
    corporate.wrapName = true;
    // With prefixNeedsValue a company without a code keeps an empty line instead of the bare
    // prefix.
    corporate.subLines = {{.field = "code", .prefix = "股票代码 ", .prefixNeedsValue = true},
                          {.field = "address"},
                          {.field = "phone", .link = Link::Phone},
                          {.field = "website", .link = Link::Web}};
    corporate.figures = {
        {"上市时间", {"assets/icon_profile_date_o.png"}, "launched", "", ""},
        {"法定代表人", {"assets/icon_profile_lawyer_o.png"}, "representative", "", ""},
        {"行业", {"assets/icon_profile_corporate.png"}, "type", "", "", true},
    };
    corporate.sections = {{"causeData", "案由"},     {"lawfirmData", "委托律所"}, {"lawyerData", "委托律师"},
                          {"levelData", "审理程序"}, {"courtData", "法院"},       {"yearlyData", "年度"},
                          {"clientData", "对方当事人"}};
    // The twin has its own order and leaves out levelData, so it draws no procedure pie.
    corporate.twinSections = {{"lawyerData", "委托律师"}, {"lawfirmData", "委托律所"}, {"causeData", "案由"},
                              {"courtData", "法院"},       {"yearlyData", "年度"},       {"clientData", "对方当事人"}};
    kinds.push_back(corporate);

    return kinds;
}

}  // namespace

const std::vector<ProfileKind>& profileKinds() {
    // Built on the first call and constant afterwards. profileKindOf and registerProfileScenes
    // keep pointers to its elements, which stay valid because the vector never grows or moves.
    static const std::vector<ProfileKind> kinds = makeKinds();
    return kinds;
}

const ProfileKind* profileKindOf(const std::string& screen) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The prefix has five characters: "temp_x" and "x" both find the kind whose scene is "x".
    const std::string main = screen.rfind("temp_", 0) == 0 ? screen.substr(5) : screen;
    for (const auto& k : profileKinds())
        if (k.scene == main) return &k;
    return nullptr;
}

}  // namespace profiles
