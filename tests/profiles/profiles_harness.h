// The shell tests' runtime and scripted transport, with the app's screens
// registered, answers by path, and taps on drawn objects.
#pragma once
#include <engine/display.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <nlohmann/json.hpp>

#include "app_harness.h"
#include "scenes/profiles/listReport.h"
#include "scenes/profiles/more.h"
#include "scenes/profiles/profile.h"
#include "scenes/scenes.h"

using nlohmann::json;

// Every text object under `g` showing exactly `text`, in drawing order.
inline void collectTexts(const engine::Group& g, const std::string& text, std::vector<std::shared_ptr<engine::Text>>& out) {
    // Walks depth first, so the order of the results is the drawing order that the tests' index
    // arguments count on. A child that is neither a text nor a group is passed over.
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

// Fixture for tests that drive whole screens: a test opens a scene, answers the requests it sent
// by path, and then taps drawn objects or reads the navigation history.
class ScreenTest : public AppTest {
protected:
    void SetUp() override {
        // The runtime is cleared before the base fixture sets up, so nothing drawn or scheduled by
        // an earlier test remains. The scenes are registered last because registration works on
        // `app`.
        testRuntime().reset();
        AppTest::SetUp();
        registerScenes(*app);
        registerShellScenes(*app);
    }
    void TearDown() override { testRuntime().reset(); }

    static std::map<std::string, std::string> jsonHeaders() { return {{"Content-Type", "application/json"}}; }
    // Answers the open request whose address contains `part`.
    bool answerPath(const std::string& part, const json& body, int status = 200) {
        // Takes the first match in sending order. If requests from an earlier load are still open,
        // a short `part` may answer one of those, so tests either clear `pending` or use a longer
        // path.
        for (auto it = http->pending.begin(); it != http->pending.end(); ++it) {
            if (it->request.url.find(part) == std::string::npos) continue;
            // The request is moved out and erased before its callback runs. The callback may send
            // new requests, as the answer to an id lookup does, and that would change `pending`
            // under the iterator.
            auto p = std::move(*it);
            http->pending.erase(it);
            engine::HttpResponse r;
            r.status = status;
            r.body = body.dump();
            r.headers = jsonHeaders();
            p.done(r);
            return true;
        }
        // Reports a failure without stopping the test; the caller gets false.
        ADD_FAILURE() << "no open request for " << part;
        return false;
    }
    static json ok(json response) { return {{"success", true}, {"response", std::move(response)}}; }
    // Without an error text the lastError key is left out altogether, which is the case where a
    // screen falls back to its own message.
    static json failed(const std::string& lastError = {}) {
        json r{{"success", false}};
        if (!lastError.empty()) r["lastError"] = lastError;
        return r;
    }
    std::vector<std::string> sentPaths() const {
        std::vector<std::string> out;
        // Cuts the server address by length, so it relies on the sent addresses starting with
        // serverApiUrl.
        for (const auto& r : http->sent) out.push_back(r.url.substr(app->serverApiUrl.size()));
        return out;
    }
    // Long enough for a scene's slide to finish; after 100 it is still running.
    void settle() { step(1200); }
    void open(const std::string& scene, json params) {
        app->forwardTo(scene, engine::Table::make(std::move(params)));
        settle();
    }
    // A touch released in place at the centre of `o` (scrolled into view first
    // when it lies in a scroll view that is given).
    void tap(const engine::ObjectPtr& o, engine::ScrollView* scroll = nullptr) {
        // ASSERT leaves just this method; the calling test goes on.
        ASSERT_TRUE(o);
        engine::Bounds b = o->contentBounds();
        const double H = engine::device().contentHeight;
        // A target within 40 of the top or bottom edge is scrolled until its top is at 150. With
        // its top at 700 the shift is 550, so an offset of 0 becomes -550: offsets go negative as
        // the content moves up. The bounds are read again because the scroll moved the object.
        if (scroll && (b.yMin < 40 || b.yMax > H - 40)) {
            const double shift = b.yMin - 150;
            scroll->scrollTo(0, scroll->contentOffset().y - shift);
            step(100);
            b = o->contentBounds();
        }
        const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
        // Both events use the same point, so the scroll view has no movement to take for a drag.
        testRuntime().touch(0, x, y);
        testRuntime().touch(2, x, y);
        step(50);
    }
    // Refers to the newest history entry, so read it after the navigation under test and don't
    // keep the reference across the next one.
    const engine::Params& topParams() const { return app->history.back().params; }
};
