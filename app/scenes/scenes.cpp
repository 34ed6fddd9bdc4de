#include "scenes/scenes.h"

#include <engine/scenes.h>

#include "App.h"
#include "scenes/articles/data.h"
#include "scenes/articles/guide.h"
#include "scenes/search/home.h"

void registerScenes(App& app) {
    auto& m = engine::scenes();
    m.add("home", [&app] { return std::make_unique<HomeScene>(app); });
    for (int page = 1; page <= app.guidePages; ++page)
        m.add("guide" + std::to_string(page), [&app, page] { return std::make_unique<GuideScene>(app, page); });
    m.add("data", [&app] { return std::make_unique<DataScene>(app); });
}
