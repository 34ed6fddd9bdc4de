// The app-level tests' one fixture: a headless runtime with a stepped clock
// and a memory keychain, one per test process; an HTTP transport whose
// answers the test scripts; an App on them (AppTest); the app's screens
// registered with helpers to answer searches and touch the screen
// (SearchTest, for the directory search); answers by path and taps on drawn
// objects (ScreenTest, for the profiles).
#pragma once
#include <engine/automation/inspect.h>
#include <engine/clock.h>
#include <engine/display.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <string>
#include <memory>

#include "App.h"
#include "held_transport.h"
#include "program_runtime.h"
#include "scenes/profiles/listReport.h"
#include "scenes/profiles/more.h"
#include "scenes/profiles/profile.h"
#include "scenes/scenes.h"
#include "scenes/search/entityList.h"
#include "scenes/search/listMembers.h"
#include "shell/helpers.h"
#include "shell/inputs.h"

inline engine::Runtime& testRuntime() {
    static int argc = 1;
    static char name[] = "shell_tests";
    static char* argv[] = {name, nullptr};
    return programRuntime([] {
        engine::RuntimeOptions o;
        o.headless = true;
        o.steppedClock = true;
        o.memoryKeychain = true;
        static std::string docs = [] {
            char dir[] = "/tmp/shell_tests_docs_XXXXXX";
            return std::string(mkdtemp(dir));
        }();
        o.documentsDir = docs;
        return std::make_unique<engine::Runtime>(argc, argv, o);
    });
}

class ScriptedTransport : public HeldTransport {
public:
    // Answers the oldest request still open.
    void answer(int status, std::string body, std::map<std::string, std::string> headers = {}) {
        engine::HttpResponse r;
        r.status = status;
        r.body = std::move(body);
        r.headers = std::move(headers);
        deliver(r);
    }
    void fail(const std::string& message = "Connection refused") {
        engine::HttpResponse r;
        r.isError = true;
        r.errorMessage = message;
        deliver(r);
    }
    void deliver(const engine::HttpResponse& r) {
        ASSERT_FALSE(pending.empty());
        Pending p = std::move(pending.front());
        pending.pop_front();
        p.done(r);
    }
};

// An App on the test runtime, talking to a scripted transport.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No screen, timer or field of an earlier case's App: a screen the
        // scene manager kept would still point at that App's services.
        testRuntime().reset();
        auto t = std::make_unique<ScriptedTransport>();
        http = t.get();
        engine::setHttpTransport(std::move(t));
        app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    }
    void step(double ms) { testRuntime().step(ms); }
    // Long enough for any slide, the indicator's second and a settled list.
    void settle() { step(1200); }
    // A finger dragging 240 units upwards from (x, y), in six moves.
    void dragUp(double x, double y) {
        auto& rt = testRuntime();
        rt.touch(0, x, y);
        for (int i = 1; i <= 6; ++i) {
            rt.touch(1, x, y - 40.0 * i);
            step(20);
        }
        rt.touch(2, x, y - 240);
        step(400);
    }
    // Every screen of the app, the shell's popup included.
    void registerAllScenes() {
        shell::registerShellScenes(app->services());
        registerScenes(app->services());
    }
    // Onboarding done, the app started and settled on home.
    void startHome() {
        engine::files::write(engine::files::documentsPath("guide"), "true");
        app->start();
        step(3100);
        settle();
    }

    ScriptedTransport* http = nullptr;
    std::unique_ptr<App> app;
};

// ---- the directory search -------------------------------------------------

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
        registerAllScenes();
        for (const auto& m : listMembers())
            if (!engine::scenes().known(m.profileScene))
                engine::scenes().add(m.profileScene, [] { return std::make_unique<ProbeScene>(); });
    }
    void TearDown() override {
        app.reset();
        testRuntime().reset();
    }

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
    static nlohmann::json queryOf(const engine::HttpRequest& r) { return shell::parseQueryString(r.url); }
    std::string pathOf(const engine::HttpRequest& r) const {
        std::string u = r.url.substr(0, r.url.find('?'));
        return u.substr(app->env().serverApiUrl.size());
    }

    // Opens a list screen as home's submit does and answers nothing yet.
    EntityListScene& openList(const ListMember& m, const std::string& keyword = "") {
        auto params = engine::Table::make({{"t", keyword}});
        for (const auto& key : m.filterKeys) params->set(key, nlohmann::json::array());
        app->navigator().forwardTo(m.scene, params);
        step(600);
        return *dynamic_cast<EntityListScene*>(engine::scenes().scene(m.scene));
    }

    // A finger dragging the list upwards: a short list hits its end at once.
    // The list's visible box on screen (its content reaches beyond it).
    static engine::Bounds listBox(const EntityListScene& s) { return s.table()->child(0)->contentBounds(); }
    void dragList(const EntityListScene& s) {
        const engine::Bounds b = listBox(s);
        dragUp((b.xMin + b.xMax) / 2, b.yMin + b.height() * 0.8);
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

// ---- the profiles --------------------------------------------------------------

using nlohmann::json;

// Every text object under `g` showing exactly `text`, in drawing order.
inline void collectTexts(const engine::Group& g, const std::string& text, std::vector<std::shared_ptr<engine::Text>>& out) {
    for (const auto& c : g.children()) {
        if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) {
            if (t->text() == text) out.push_back(t);
        } else if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) {
            collectTexts(*sub, text, out);
        }
    }
}
inline std::vector<std::shared_ptr<engine::Text>> textsIn(const engine::Group& g, const std::string& text) {
    std::vector<std::shared_ptr<engine::Text>> out;
    collectTexts(g, text, out);
    return out;
}
// Every text of a group, in drawing order.
inline void allTexts(const engine::Group& g, std::vector<std::shared_ptr<engine::Text>>& out) {
    for (const auto& c : g.children()) {
        if (auto t = std::dynamic_pointer_cast<engine::Text>(c)) out.push_back(t);
        else if (auto sub = std::dynamic_pointer_cast<engine::Group>(c)) allTexts(*sub, out);
    }
}

class ScreenTest : public AppTest {
protected:
    void SetUp() override {
        testRuntime().reset();
        AppTest::SetUp();
        registerAllScenes();
    }
    void TearDown() override { testRuntime().reset(); }

    static std::map<std::string, std::string> jsonHeaders() { return {{"Content-Type", "application/json"}}; }
    // Answers the open request whose address contains `part`.
    bool answerPath(const std::string& part, const json& body, int status = 200) {
        for (auto it = http->pending.begin(); it != http->pending.end(); ++it) {
            if (it->request.url.find(part) == std::string::npos) continue;
            auto p = std::move(*it);
            http->pending.erase(it);
            engine::HttpResponse r;
            r.status = status;
            r.body = body.dump();
            r.headers = jsonHeaders();
            p.done(r);
            return true;
        }
        ADD_FAILURE() << "no open request for " << part;
        return false;
    }
    static json ok(json response) { return {{"success", true}, {"response", std::move(response)}}; }
    static json failed(const std::string& lastError = {}) {
        json r{{"success", false}};
        if (!lastError.empty()) r["lastError"] = lastError;
        return r;
    }
    std::vector<std::string> sentPaths() const {
        std::vector<std::string> out;
        for (const auto& r : http->sent) out.push_back(r.url.substr(app->env().serverApiUrl.size()));
        return out;
    }
    void open(const std::string& scene, json params) {
        app->navigator().forwardTo(scene, engine::Table::make(std::move(params)));
        settle();
    }
    // A touch released in place at the centre of `o` (scrolled into view first
    // when it lies in a scroll view that is given).
    void tap(const engine::ObjectPtr& o, engine::ScrollView* scroll = nullptr) {
        ASSERT_TRUE(o);
        engine::Bounds b = o->contentBounds();
        const double H = engine::device().contentHeight;
        if (scroll && (b.yMin < 40 || b.yMax > H - 40)) {
            const double shift = b.yMin - 150;
            scroll->scrollTo(0, scroll->contentOffset().y - shift);
            step(100);
            b = o->contentBounds();
        }
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        testRuntime().touch(0, x, y);
        testRuntime().touch(2, x, y);
        step(50);
    }
    const engine::Params& topParams() const { return app->navigator().history().back().params; }
};
