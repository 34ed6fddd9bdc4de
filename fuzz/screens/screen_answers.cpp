// Every screen's answer handler fed with arbitrary answers: the first byte
// picks the call (a list page, a profile, a see-all list, the case reports
// with their filter groups, the article list and post, a judgment, the member
// screens, suggestions, the account tab, the captcha session, the calls of the
// member screens: sign-in, account check, code requests, verification, finish,
// recovery, logout), the second its status and content type, the rest is the
// body. The last group of calls routes the input to one call on a screen's
// way (the article categories or tags and a tap on the first of them; the
// sign-in's token or member record; the sign-up's code request, verification,
// finish and record; the recovery's code request): the calls before and
// beside it get answers that let the screen go on. The second byte's high
// bits make the answer a redirect (301, 302, 303, 308) whose Location is the
// service's own origin or another one. Each answer runs through callApi's
// edge into the real screen on the headless runtime, its rows are drawn, and
// any alert it raised is dismissed. A handler that let an exception escape
// (ApiClient::handlerFaults) counts as a crash.
#include <engine/clock.h>
#include <engine/display.h>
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
#include <string_view>
#include <vector>

#include "../check.h"
#include "../../tests/support/held_transport.h"
#include "App.h"
#include "scenes/articles/listRecommend.h"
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
void fillRegisterAccount() {
    auto& s = memberScreen<member::RegisterScene>("register");
    s.afterHide();  // no countdown running: the request goes out
    fill(s, {"a@b.cn", "1234"});
    s.requestCode();
}
void verifyRegisterCode() {
    auto& s = memberScreen<member::RegisterScene>("register");
    if (!s.fields()[2]->input) harness->app->inputs().reCreateInput({s.fields()[2]});
    s.setFieldText(2, "604113");
    s.termsBox().setState(true);
    s.verify();
}
void finishSetting() {
    auto& s = memberScreen<member::SettingScene>("setting");
    fill(s, {"abcdefgh", "abcdefgh"});
    s.finish();
}
void signIn() {
    auto& s = memberScreen<member::LoginScene>("login");
    fill(s, {"demo@example.com", "demo12345"});
    s.signIn();
}
void sendForget() {
    auto& s = memberScreen<member::ForgetScene>("forget");
    fill(s, {"a@b.cn", "1234"});
    s.send();
}
void sendVerify() {
    auto& s = memberScreen<member::VerifyScene>("verify");
    fill(s, {"271828", "1234"});
    s.send();
}
const std::vector<std::function<void()>>& memberActions() {
    static const std::vector<std::function<void()>> a = {
        signIn,
        [] { memberScreen<member::RegisterScene>("register").checkAccount("a@b.cn"); },
        fillRegisterAccount,
        [] {
            auto& s = memberScreen<member::RegisterScene>("register");
            harness->app->inputs().reCreateInput({s.fields()[2]});
            fill(s, {"a@b.cn", "1234", "604113"});
            s.termsBox().setState(true);
            s.verify();
        },
        finishSetting,
        sendForget,
        sendVerify,
        [] { memberScreen<member::AccountScene>("account").logout(); },
    };
    return a;
}

// What one input answers: its status, content type and body, and whether it
// comes as a redirect, to the request's own origin or to another.
struct Answer {
    int status = 200;
    bool json = true;
    bool redirect = false;
    bool sameOrigin = false;
    std::string body;
};

Answer answerOf(const std::uint8_t* data, std::size_t size) {
    Answer a;
    const int statuses[] = {200, 200, 200, 200, 500, 403, 404, 502};
    const int redirects[] = {301, 302, 303, 308};
    a.status = statuses[data[1] & 7];
    a.json = (data[1] & 8) == 0;
    a.redirect = (data[1] & 0x10) != 0;
    if (a.redirect) a.status = redirects[(data[1] >> 5) & 3];
    a.sameOrigin = (data[1] & 0x80) != 0;
    a.body.assign(reinterpret_cast<const char*>(data + 2), size - 2);
    return a;
}

// "scheme://host:port" of an address.
std::string originOf(const std::string& url) {
    const auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    return url.substr(0, url.find('/', scheme + 3));
}

// The address's path, without its query or fragment.
std::string pathOf(const std::string& url) {
    const auto scheme = url.find("://");
    const auto from = scheme == std::string::npos ? 0 : url.find('/', scheme + 3);
    if (from == std::string::npos) return "/";
    return url.substr(from, url.find_first_of("?#", from) - from);
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

engine::HttpResponse responseOf(const Answer& a, const engine::HttpRequest& request) {
    engine::HttpResponse r;
    r.status = a.status;
    r.body = a.body;
    if (a.json) r.headers["Content-Type"] = "application/json;charset=UTF-8";
    if (a.redirect) {
        // What a transport hands on when it does not follow: a sign-in page
        // elsewhere, or the same call again on the service's own origin.
        r.headers["Location"] = a.sameOrigin ? originOf(request.url) + pathOf(request.url) + "?again=1"
                                             : std::string("https://login.elsewhere.example/sso?back=app");
        r.headers["Set-Cookie"] = "JSESSIONID=r3d1r3ct; Path=/; HttpOnly";
    }
    return r;
}

// The calls on a screen's way to the one under test, answered so that the
// screen goes on. Matched by the end of the path (and the method, when given).
struct Canned {
    const char* method;  // nullptr: any
    const char* path;
    Answer answer;
};
const std::vector<Canned>& canned() {
    static const std::string posts =
        R"({"success":true,"response":[{"id":101,"postTitle":"标题","abstractImage":"2016/05/a.jpg"}]})";
    static const std::vector<Canned> c = {
        {nullptr, "/token", {.json = false, .body = "t0k3n"}},  // DELETE /token: its body is not read
        {nullptr, "/me", {.body = R"({"name":"演示","account":"a@b.cn","authority":{"report":true,"data":false}})"}},
        {nullptr, "/signup/check", {.body = R"({"account":"a@b.cn","available":true})"}},
        {nullptr, "/signup/account", {.json = false, .body = "77"}},
        {nullptr, "/signup/account/verify", {.json = false, .body = "t0k3n"}},
        {nullptr, "/signup/account/finish", {.body = R"({"result":"ok"})"}},
        {"GET", "/password", {.json = false, .body = "77"}},
        {"POST", "/password", {.body = R"({"result":"ok"})"}},
        {nullptr, "/captcha/verify/5555", {.body = R"({"result":"ok"})"}},
        {nullptr, "/captcha.png", {.status = 404, .body = "{}"}},  // no picture file to show
        {nullptr, "/blog/valid_categs",
         {.body = R"({"success":true,"response":[{"id":1,"name":"法律评论"},{"id":2,"name":"行业动态"}]})"}},
        {nullptr, "/blog/top_tags", {.body = R"({"success":true,"response":[{"id":7,"name":"合同"},{"id":8,"name":"劳动"}]})"}},
        {nullptr, "/blog/posts", {.body = posts}},
        {nullptr, "/blog/search", {.body = posts}},
    };
    return c;
}
const Canned* cannedFor(const engine::HttpRequest& request) {
    const std::string path = pathOf(request.url);
    for (const auto& c : canned())
        if ((!c.method || request.method == c.method) && endsWith(path, c.path)) return &c;
    return nullptr;
}

// Which call gets the input; every other one its canned answer (or the input
// when it has none). No route: every call gets the input.
struct Route {
    const char* method = nullptr;
    const char* path = nullptr;
    bool takes(const engine::HttpRequest& request) const {
        return path && (!method || request.method == method) && endsWith(pathOf(request.url), path);
    }
};

void answerAll(const Answer& input, const Route& route = {}) {
    // An answer may lead to further calls (an id lookup, then the profile):
    // they are answered too, a bounded number of times.
    for (int round = 0; round < 4 && !harness->http->pending.empty(); ++round) {
        std::deque<HeldTransport::Pending> now;
        now.swap(harness->http->pending);
        for (auto& p : now) {
            const Canned* c = route.path && !route.takes(p.request) ? cannedFor(p.request) : nullptr;
            p.done(responseOf(c ? c->answer : input, p.request));
        }
    }
}

void dismissAlerts() {
    for (int i = 0; i < 8 && engine::alertShowing(); ++i) engine::pressAlertButton(0);
}

// A tap on the middle of an object on screen, as a finger gives it.
void tapOn(const engine::DisplayObject& o) {
    const auto b = o.contentBounds();
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    harness->runtime->touch(0, x, y);
    harness->runtime->step(34);
    harness->runtime->touch(2, x, y);
    harness->runtime->step(34);
}

ListRecommendScene& articleList() {
    auto* scene = dynamic_cast<ListRecommendScene*>(engine::scenes().scene("listRecommend"));
    FUZZ_CHECK(scene != nullptr, "screen listRecommend not built");
    return *scene;
}
// Through its tab, as a person comes to it: its three calls go out.
void showArticleList() {
    harness->app->navigator().forwardTo("listRecommend", nullptr, {.effect = "fade", .time = 300});
    harness->runtime->step(400);
}

// One call of a screen's way gets the input: the way's steps run one after
// the other, each step's calls answered before the next.
struct Way {
    Route route;
    std::vector<std::function<void()>> steps;
};
const std::vector<Way>& ways() {
    static const std::vector<Way> w = {
        // The categories, then a tap on the first after "全部" (a new list with its id).
        {{nullptr, "/blog/valid_categs"},
         {showArticleList,
          [] {
              auto& bar = articleList().categoryBar();
              if (bar.entries().size() > 1) bar.tap(1);
          }}},
        // The tags, then the search panel opened and its first chip tapped.
        {{nullptr, "/blog/top_tags"},
         {showArticleList,
          [] {
              auto& s = articleList();
              if (s.searchPanel().chips().empty()) return;
              s.togglePanel();
              harness->runtime->step(700);  // the slide ends
              const auto& chip = s.searchPanel().chips().front();
              if (chip.frame) tapOn(*chip.frame);
              harness->runtime->step(700);  // the panel slides shut, then the new list
          }}},
        {{nullptr, "/token"}, {signIn}},             // the token; its record follows
        {{nullptr, "/me"}, {signIn}},                // a good token, then the record
        {{nullptr, "/signup/account"}, {fillRegisterAccount, verifyRegisterCode}},  // the member id sent back
        {{nullptr, "/signup/account/verify"}, {fillRegisterAccount, verifyRegisterCode}},  // the token, then setting
        {{nullptr, "/signup/account/finish"}, {fillRegisterAccount, verifyRegisterCode, finishSetting}},
        {{nullptr, "/me"}, {fillRegisterAccount, verifyRegisterCode, finishSetting}},  // the record after the finish
        // The recovery's member id, then the reset sent with it from verify.
        {{"GET", "/password"}, {sendForget, sendVerify}},
    };
    return w;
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
    const std::size_t plain = targets().size() + 3 + memberActions().size();
    const std::size_t which = data[0] % (plain + ways().size());
    const Answer input = answerOf(data, size);
    Route route;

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
    } else if (which < plain) {
        h.app->session().storeToken("t0k3n");
        memberActions()[which - targets().size() - 3]();
    } else {
        const Way& way = ways()[which - plain];
        route = way.route;
        h.app->session().storeToken("t0k3n");
        for (std::size_t i = 0; i + 1 < way.steps.size(); ++i) {
            way.steps[i]();
            answerAll(input, route);
            h.runtime->step(600);  // a screen the answer opened has slid in
            dismissAlerts();
        }
        way.steps.back()();
    }
    answerAll(input, route);
    h.runtime->step(34);  // a frame: rows coming into view are drawn from the answer
    dismissAlerts();
    // An answer may have moved the app (the account tab): back home, quietly.
    if (h.app->navigator().getCurrentSceneName() != "home") {
        h.app->navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
        h.runtime->step(1200);
    }
    answerAll(input, route);
    dismissAlerts();
    h.http->pending.clear();
    h.http->sent.clear();  // the record of requests would grow run after run
    FUZZ_CHECK(h.app->api().handlerFaults() == 0, "an answer handler threw on input of %zu bytes", size);
    return 0;
}
