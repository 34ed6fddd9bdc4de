// The five entity kinds of the directory, written once: the word the service
// uses for each in paths, ranked rows and baseType; its list and profile
// screens; its texts, icons and home colour. The service index, the keyword
// history, navigation, the charts, the list members, the profile kinds and
// home read it.
#pragma once
#include <engine/types.h>

#include <array>
#include <string>

namespace shell {

struct EntityKind {
    const char* key;           // the service's word: "lawyer", "lawfirm", ...
    const char* listScene;     // "listLawyer"
    const char* profileScene;  // "lawyer", "firm", ...
    const char* noun;          // "律师": list titles and failure messages
    const char* homeTitle;     // "找律师"
    const char* homeHint;      // the search category's hint
    const char* homeIcon;      // the category icon on home and in the search overlay
    const char* profileIcon;   // the header icon of the profile
    int homePosition;          // 0-based row on home
};

// In the service's order.
inline constexpr std::array<EntityKind, 5> kEntityKinds{{
    {"lawyer", "listLawyer", "lawyer", "律师", "找律师", "查查TA靠不靠谱", "assets/type_lawyer.png",
     "assets/icon_type_lawyer.png", 1},
    {"lawfirm", "listFirm", "firm", "律所", "找律所", "律所实力有多强？", "assets/type_lawfirm.png",
     "assets/icon_type_lawfirm.png", 0},
    {"court", "listCourt", "court", "法院", "找法院", "看看法院如何裁判", "assets/type_court.png",
     "assets/icon_type_court.png", 2},
    {"judge", "listJudge", "judge", "法官", "找法官", "法官如何判案？", "assets/type_judge.png",
     "assets/icon_type_judge.png", 3},
    {"corporate", "listCorporate", "corporate", "公司", "找公司", "公司有什么诉讼历史？",
     "assets/type_corporate.png", "assets/icon_type_corporate.png", 4},
}};

// The kind of a service word ("lawfirm"); null for others.
const EntityKind* entityKind(const std::string& key);
// The kind whose profile screen is `scene` ("firm"); null for others.
const EntityKind* entityKindOfProfile(const std::string& scene);

}  // namespace shell
