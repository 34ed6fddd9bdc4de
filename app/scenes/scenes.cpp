#include "scenes/scenes.h"

#include <engine/scenes.h>

#include "App.h"
#include "scenes/articles/data.h"
#include "scenes/articles/guide.h"
#include "scenes/profiles/listReport.h"
#include "scenes/profiles/more.h"
#include "scenes/profiles/profile.h"
#include "scenes/search/entityList.h"
#include "scenes/search/home.h"
#include "scenes/search/listMembers.h"
#include "scenes/search/search.h"

void registerScenes(App& app) {
    auto& m = engine::scenes();
    m.add("home", [&app] { return std::make_unique<HomeScene>(app); });
    m.add("search", [&app] { return std::make_unique<SearchScene>(app); });
    for (const auto& member : listMembers())
        m.add(member.scene, [&app, &member] { return std::make_unique<EntityListScene>(app, member); });
    for (int page = 1; page <= app.guidePages; ++page)
        m.add("guide" + std::to_string(page), [&app, page] { return std::make_unique<GuideScene>(app, page); });
    m.add("data", [&app] { return std::make_unique<DataScene>(app); });
    profiles::registerProfileScenes(app);
    m.add("more", [&app] { return std::make_unique<profiles::MoreScene>(app); });
    m.add("listReport", [&app] { return std::make_unique<profiles::ListReportScene>(app); });
}
