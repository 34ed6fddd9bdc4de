// The shell's test runtime and scripted transport, with the app started on
// home and helpers to answer searches and to touch the screen.
#pragma once
#include <engine/automation/inspect.h>
#include <engine/clock.h>
#include <engine/display.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include "app_harness.h"
#include "scenes/scenes.h"
#include "scenes/search/entityList.h"
#include "scenes/search/listMembers.h"
#include "shell/inputs.h"

// A screen that stands in for the profiles and records its parameters.
class ProbeScene : public engine::Scene {
public:
    void beforeShow(const engine::Params& params) override { last = params; }
    engine::Params last;
};

class SearchTest : public AppTest {
protected:
    void SetUp() override {
        testRuntime().reset();  // no screen, timer or field of an earlier case
        AppTest::SetUp();
        registerShellScenes(*app);
        registerScenes(*app);
        for (const auto& m : listMembers())
            if (!engine::scenes().known(m.profileScene))
                engine::scenes().add(m.profileScene, [] { return std::make_unique<ProbeScene>(); });
    }
    void TearDown() override {
        app.reset();
        testRuntime().reset();
    }

    void startHome() {
        engine::files::write(engine::files::documentsPath("guide"), "true");
        app->start();
        step(3100);
        settle();
    }
    void settle() { step(1200); }

    static std::map<std::string, std::string> jsonHeaders() { return {{"Content-Type", "application/json;charset=UTF-8"}}; }
    // Answers the oldest open request and lets the activity indicator, which
    // takes every touch, go away.
    void answerJson(const nlohmann::json& body) {
        http->answer(200, body.dump(), jsonHeaders());
        step(1100);
    }
    // A search answer of `rows` records numbered from `first`.
    static nlohmann::json searchPage(int rows, int first = 0, nlohmann::json filters = nullptr, int total = 42) {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < rows; ++i)
            list.push_back({{"id", first + i}, {"name", "名" + std::to_string(first + i)}, {"lawsuit", 3}});
        nlohmann::json response = {{"total", total}, {"list", list}};
        if (!filters.is_null()) response["filters"] = filters;
        return {{"success", true}, {"response", response}};
    }
    // The query of a sent request as a table of decoded texts.
    static nlohmann::json queryOf(const engine::HttpRequest& r) { return App::parseQueryString(r.url); }
    std::string pathOf(const engine::HttpRequest& r) const {
        std::string u = r.url.substr(0, r.url.find('?'));
        return u.substr(app->serverApiUrl.size());
    }

    // Opens a list screen as home's submit does and answers nothing yet.
    EntityListScene& openList(const ListMember& m, const std::string& keyword = "") {
        auto params = engine::Table::make({{"t", keyword}});
        for (const auto& key : m.filterKeys) params->set(key, nlohmann::json::array());
        app->forwardTo(m.scene, params);
        step(600);
        return *dynamic_cast<EntityListScene*>(engine::scenes().scene(m.scene));
    }

    // A finger dragging the list upwards: a short list hits its end at once.
    // The list's visible box on screen (its content reaches beyond it).
    static engine::Bounds listBox(const EntityListScene& s) { return s.table()->child(0)->contentBounds(); }
    void dragList(const EntityListScene& s) {
        const engine::Bounds b = listBox(s);
        const double x = (b.xMin + b.xMax) / 2, y = b.yMin + b.height() * 0.8;
        auto& rt = testRuntime();
        rt.touch(0, x, y);
        for (int i = 1; i <= 6; ++i) {
            rt.touch(1, x, y - 40.0 * i);
            step(20);
        }
        rt.touch(2, x, y - 240);
        step(400);
    }
    void tapAt(double x, double y) {
        testRuntime().touch(0, x, y);
        testRuntime().touch(2, x, y);
        step(40);
    }
    void tap(const engine::ObjectPtr& o) {
        const engine::Bounds b = o->contentBounds();
        tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Taps the topmost visible object showing this text or label.
    bool tapLabel(const std::string& text) {
        std::vector<nlohmann::json> all;
        std::function<void(const nlohmann::json&, bool)> walk = [&](const nlohmann::json& n, bool shown) {
            const bool visible = shown && n.value("visible", true) && n.value("alpha", 1.0) > 0.001;
            if (visible && (n.value("text", "") == text || n.value("label", "") == text)) all.push_back(n);
            if (n.contains("children"))
                for (const auto& c : n["children"]) walk(c, visible);
        };
        const nlohmann::json tree = engine::dumpTree();
        if (tree.is_array()) for (const auto& n : tree) walk(n, true);
        else walk(tree, true);
        if (all.empty()) return false;
        const auto& n = all.back();
        tapAt(n["x"].get<double>() + n["width"].get<double>() / 2, n["y"].get<double>() + n["height"].get<double>() / 2);
        return true;
    }
    std::size_t requestsTo(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : http->sent) n += pathOf(r) == path;
        return n;
    }
};
