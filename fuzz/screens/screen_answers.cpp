// Every screen's answer handler fed with arbitrary answers: the first byte
// picks the call (a list page, a profile, a see-all list, the case reports
// with their filter groups, the article list and post, a judgment, the member
// screens, suggestions, the account tab, the captcha session, the calls of the
// member screens: sign-in, account check, code requests, verification, finish,
// recovery, logout), the second its status
// and content type, the rest is the body. Each answer runs through callApi's
// edge into the real screen on the headless runtime, its rows are drawn, and
// any alert it raised is dismissed. A handler that let an exception escape
// (ApiClient::handlerFaults) counts as a crash.
#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../check.h"
#include "../../tests/support/held_transport.h"
#include "App.h"
#include "scenes/member/account.h"
#include "scenes/member/login.h"
#include "scenes/member/recovery.h"
#include "scenes/member/register.h"
#include "scenes/member/setting.h"
#include "scenes/scenes.h"
#include "shell/inputs.h"

namespace {

struct Harness {
    std::unique_ptr<engine::Runtime> runtime;
    HeldTransport* http = nullptr;
    std::unique_ptr<App> app;
    shell::InputPtr suggestField;
};

Harness* harness = nullptr;

// The screens whose lifecycle loads from their parameters, with parameters
// that make each ask for its answer.
using nlohmann::json;

struct Target {
    const char* scene;
    json params;
};
const std::vector<Target>& targets() {
    static const std::vector<Target> t = {
        {"listLawyer", {{"t", "张"}}},
        {"listFirm", {{"t", "所"}}},
        {"listCourt", {{"t", "法院"}}},
        {"listJudge", {{"t", "王"}}},
        {"listCorporate", {{"t", "公司"}}},
        {"lawyer", {{"id", 1}}},
        {"firm", {{"id", 2}}},
        {"court", {{"id", 3}}},
        {"judge", {{"name", "王法官"}, {"court", "东湖法院"}}},
        {"corporate", {{"name", "甲公司"}}},
        {"temp_lawyer", {{"id", 4}}},
        {"more", {{"id", 1}, {"baseType", "lawyer"}, {"type", "cause"}, {"relType", "cause"}, {"name", "张三"}}},
        {"listReport", {{"id", 1}, {"baseType", "lawyer"}, {"rel", "合同纠纷"}, {"relType", "cause"}, {"name", "张三"}}},
        // Its categories, page and tags all get the answer; rows draw their pictures.
        {"listRecommend", nlohmann::json::object()},
        // The post is written into its page file and shown; its web view loads it.
        {"article2", {{"id", 101}}},
        {"report", {{"id", "a1"}}},
        {"login", json::object()},
        {"register", json::object()},
        {"setting", {{"account", "a@b.cn"}}},
        {"forget", json::object()},
        {"verify", {{"memberid", "77"}}},
        {"account", {{"name", "甲"}, {"account", "a@b.cn"}, {"authority", {{"report", true}}}}},
    };
    return t;
}

// The member screens' buttons, each with its fields filled so that the
// checks pass and the call goes out.
template <class S>
S& memberScreen(const char* name) {
    auto* scene = dynamic_cast<S*>(engine::scenes().scene(name));
    FUZZ_CHECK(scene != nullptr, "screen %s not built", name);
    return *scene;
}
void fill(member::MemberFormScene& form, std::vector<std::string> texts) {
    for (std::size_t i = 0; i < texts.size(); ++i) form.setFieldText(i, texts[i]);
}
const std::vector<std::function<void()>>& memberActions() {
    static const std::vector<std::function<void()>> a = {
        [] {
            auto& s = memberScreen<member::LoginScene>("login");
            fill(s, {"demo@example.com", "demo12345"});
            s.signIn();
        },
        [] { memberScreen<member::RegisterScene>("register").checkAccount("a@b.cn"); },
        [] {
            auto& s = memberScreen<member::RegisterScene>("register");
            s.afterHide();  // no countdown running: the request goes out
            fill(s, {"a@b.cn", "1234"});
            s.requestCode();
        },
        [] {
            auto& s = memberScreen<member::RegisterScene>("register");
            harness->app->inputs().reCreateInput({s.fields()[2]});
            fill(s, {"a@b.cn", "1234", "604113"});
            s.termsBox().setState(true);
            s.verify();
        },
        [] {
            auto& s = memberScreen<member::SettingScene>("setting");
            fill(s, {"abcdefgh", "abcdefgh"});
            s.finish();
        },
        [] {
            auto& s = memberScreen<member::ForgetScene>("forget");
            fill(s, {"a@b.cn", "1234"});
            s.send();
        },
        [] {
            auto& s = memberScreen<member::VerifyScene>("verify");
            fill(s, {"271828", "1234"});
            s.send();
        },
        [] { memberScreen<member::AccountScene>("account").logout(); },
    };
    return a;
}

void answerAll(const std::string& body, int status, bool json) {
    // An answer may lead to further calls (an id lookup, then the profile):
    // they get the same body, a bounded number of times.
    for (int round = 0; round < 4 && !harness->http->pending.empty(); ++round) {
        std::deque<HeldTransport::Pending> now;
        now.swap(harness->http->pending);
        for (auto& p : now) {
            engine::HttpResponse r;
            r.status = status;
            r.body = body;
            if (json) r.headers["Content-Type"] = "application/json;charset=UTF-8";
            p.done(r);
        }
    }
}

void dismissAlerts() {
    for (int i = 0; i < 8 && engine::alertShowing(); ++i) engine::pressAlertButton(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Lives until the process ends, like the test runtime: destroying it
    // from an exit handler would outlive the engine's own statics.
    harness = new Harness;
    Harness& h = *harness;
    engine::RuntimeOptions o;
    o.headless = true;
    o.steppedClock = true;
    o.memoryKeychain = true;
    char dir[] = "/tmp/fuzz_screens_docs_XXXXXX";
    o.documentsDir = mkdtemp(dir);
    h.runtime = std::make_unique<engine::Runtime>(*argc, *argv, o);
    auto t = std::make_unique<HeldTransport>();
    h.http = t.get();
    engine::setHttpTransport(std::move(t));
    h.app = std::make_unique<App>(App::Options{.origin = "http://127.0.0.1:8600"});
    shell::registerShellScenes(h.app->services());
    registerScenes(h.app->services());
    engine::files::write(engine::files::documentsPath("guide"), "true");
    h.app->start();
    h.runtime->step(3100);
    // Builds every screen once, the way a user reaches it.
    for (const auto& target : targets()) {
        h.app->navigator().forwardTo(target.scene, engine::Table::make(target.params));
        h.runtime->step(1200);  // the slide ends before the next one starts
        h.http->pending.clear();
    }
    h.app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
    h.runtime->step(1200);
    h.suggestField = std::make_shared<shell::InputInfo>();
    h.suggestField->x = 160;
    h.suggestField->y = 100;
    h.suggestField->width = 200;
    h.suggestField->hint = "suggest";
    h.suggestField->autocomplete = "lawyer";
    h.app->inputs().createInput(h.suggestField);
    h.http->pending.clear();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    Harness& h = *harness;
    const std::size_t kinds = targets().size() + 3 + memberActions().size();
    const std::size_t which = data[0] % kinds;
    const int statuses[] = {200, 200, 200, 200, 500, 403, 404, 502};
    const int status = statuses[data[1] & 7];
    const bool json = (data[1] & 8) == 0;
    const std::string body(reinterpret_cast<const char*>(data + 2), size - 2);

    if (which < targets().size()) {
        const Target& target = targets()[which];
        engine::Scene* scene = engine::scenes().scene(target.scene);
        FUZZ_CHECK(scene != nullptr, "screen %s not built", target.scene);
        auto params = engine::Table::make(target.params);
        scene->beforeShow(params);
        scene->afterShow(params);
    } else if (which == targets().size()) {
        auto& field = h.suggestField->input;
        if (field) {
            h.app->inputs().putText(*field, "张");
            h.app->inputs().setAutocomplete(true, "lawyer", std::string("张"), field);
        }
    } else if (which == targets().size() + 1) {
        h.app->session().storeToken("t0k3n");
        h.app->navigator().openAccount();
    } else if (which == targets().size() + 2) {
        h.app->captcha().createCaptcha(engine::scenes().scene("home")->viewPtr(), 160, 200);
    } else {
        h.app->session().storeToken("t0k3n");
        memberActions()[which - targets().size() - 3]();
    }
    answerAll(body, status, json);
    h.runtime->step(34);  // a frame: rows coming into view are drawn from the answer
    dismissAlerts();
    // An answer may have moved the app (the account tab): back home, quietly.
    if (h.app->navigator().getCurrentSceneName() != "home") {
        h.app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
        h.runtime->step(1200);
    }
    answerAll(body, status, json);
    dismissAlerts();
    h.http->pending.clear();
    h.http->sent.clear();  // the record of requests would grow run after run
    FUZZ_CHECK(h.app->api().handlerFaults() == 0, "an answer handler threw on input of %zu bytes", size);
    return 0;
}
