/*
 * Fills the scene manager with a factory for each screen, so a scene is built when its factory
 * runs and not at registration. Most names are fixed, while the entity lists and the guide pages
 * take theirs from data, and the profile scenes are added by a helper of their own. These names
 * are what the rest of the app passes to the navigator, so a renamed scene has to be renamed at
 * its callers too.
 */
#include "scenes/scenes.h"

#include <engine/scenes.h>

#include "shell/environment.h"
#include "scenes/articles/article.h"
#include "scenes/articles/article2.h"
#include "scenes/articles/data.h"
#include "scenes/articles/guide.h"
#include "scenes/articles/listRecommend.h"
#include "scenes/member/account.h"
#include "scenes/member/login.h"
#include "scenes/member/recovery.h"
#include "scenes/member/register.h"
#include "scenes/member/setting.h"
#include "scenes/profiles/listReport.h"
#include "scenes/profiles/more.h"
#include "scenes/profiles/profile.h"
#include "scenes/profiles/report.h"
#include "scenes/search/entityList.h"
#include "scenes/search/home.h"
#include "scenes/search/listMembers.h"
#include "scenes/search/search.h"

// The factories capture `services` by value, so they do not depend on the caller's object after
// this returns.
void registerScenes(const shell::Services& services) {
    auto& m = engine::scenes();
    m.add("home", [services] { return std::make_unique<HomeScene>(services); });
    m.add("search", [services] { return std::make_unique<SearchScene>(services); });
    // Here `member` is captured by reference, so the list behind listMembers() has to outlive the
    // factories.
    for (const auto& member : listMembers())
        m.add(member.scene, [services, &member] { return std::make_unique<EntityListScene>(services, member); });
    // Three guide pages give "guide1" to "guide3", and zero gives none. `page` is captured by
    // value because the loop goes on changing it.
    for (int page = 1; page <= services.env.guidePages; ++page)
        m.add("guide" + std::to_string(page), [services, page] { return std::make_unique<GuideScene>(services, page); });
    m.add("data", [services] { return std::make_unique<DataScene>(services); });
    m.add("listRecommend", [services] { return std::make_unique<ListRecommendScene>(services); });
    m.add("article", [services] { return std::make_unique<ArticleScene>(services); });
    m.add("article2", [services] { return std::make_unique<Article2Scene>(services); });
    profiles::registerProfileScenes(services);
    m.add("more", [services] { return std::make_unique<profiles::MoreScene>(services); });
    m.add("listReport", [services] { return std::make_unique<profiles::ListReportScene>(services); });
    m.add("report", [services] { return std::make_unique<profiles::ReportScene>(services); });
    m.add("login", [services] { return std::make_unique<member::LoginScene>(services); });
    m.add("register", [services] { return std::make_unique<member::RegisterScene>(services); });
    m.add("setting", [services] { return std::make_unique<member::SettingScene>(services); });
    m.add("forget", [services] { return std::make_unique<member::ForgetScene>(services); });
    m.add("verify", [services] { return std::make_unique<member::VerifyScene>(services); });
    m.add("account", [services] { return std::make_unique<member::AccountScene>(services); });
}
