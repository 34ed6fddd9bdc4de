// Figures of the member screens:
//
//   member_bench [ROUNDS]   (QT_QPA_PLATFORM=offscreen, default 15 rounds)
//
// 1. Sign-in: from the tap on "登录" (a touch released on the button) to the
//    account screen on display with its rows filled, against a demo service
//    on loopback; and, in the same round, the two round trips alone ("/token"
//    then "/me" with the token, sent straight through the engine's HTTP
//    transport). Prints min/median/max of both, the ratio of the medians and
//    the app's own share of the median.
// 2. For each member screen with fields: the time from the end of its slide
//    (the scene manager's transition over) to its native fields existing,
//    against one frame at 30 frames a second (33.3 ms).
#include <engine/automation/flow.h>
#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "App.h"
#include "scenes/member/account.h"
#include "scenes/member/login.h"
#include "scenes/scenes.h"
#include "shell/navigator.h"
#include "support/demo_figures.h"

namespace {

using bench::Clock;
using bench::Figures;
using bench::msSince;

template <class Pred>
bool runUntil(engine::Runtime& rt, Pred done, double timeoutMs = 10000) {
    const auto t0 = Clock::now();
    while (!done()) {
        if (msSince(t0) > timeoutMs) return false;
        rt.processEvents(0);
    }
    return true;
}

// "/token" then "/me", each sent when the answer before it arrived.
double twoRoundTrips(engine::Runtime& rt, const std::string& memberBase) {
    bool finished = false;
    const auto t0 = Clock::now();
    engine::HttpRequest token;
    token.url = memberBase + "/token?account=" + engine::url::encode("demo@example.com") + "&password=demo12345";
    engine::http().send(token, [&](const engine::HttpResponse& r) {
        engine::HttpRequest me;
        me.url = memberBase + "/me?token=" + engine::url::encode(r.body);
        engine::http().send(me, [&](const engine::HttpResponse&) { finished = true; });
    });
    runUntil(rt, [&] { return finished; });
    return msSince(t0);
}

double signInFromTheTap(engine::Runtime& rt, App& app) {
    app.navigator().forwardTo("login", nullptr, {.effect = "fade", .time = 300});
    runUntil(rt, [] { return engine::scenes().currentName() == "login" && !engine::scenes().transitioning(); });
    runUntil(rt, [] { return !engine::activityIndicatorShown(); });
    auto& login = *dynamic_cast<member::LoginScene*>(engine::scenes().scene("login"));
    login.setFieldText(0, "demo@example.com");
    login.setFieldText(1, "demo12345");
    std::shared_ptr<engine::DisplayObject> button;
    for (const auto& c : login.view().children())
        if (c->kind() == "button") button = c;
    const auto b = button->contentBounds();
    const double x = (b.xMin + b.xMax) / 2, y = (b.yMin + b.yMax) / 2;
    const auto t0 = Clock::now();
    rt.touch(0, x, y);
    rt.touch(2, x, y);
    auto* account = dynamic_cast<member::AccountScene*>(engine::scenes().scene("account"));
    const bool shown = runUntil(rt, [&] {
        account = dynamic_cast<member::AccountScene*>(engine::scenes().scene("account"));
        return engine::scenes().currentName() == "account" && account && !account->nameText().empty();
    });
    const double ms = msSince(t0);
    if (!shown) {
        fprintf(stderr, "the account screen did not show\n");
        std::exit(1);
    }
    // Back to a resting state: the fade and the indicator's second.
    runUntil(rt, [] { return !engine::scenes().transitioning() && !engine::activityIndicatorShown(); });
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    engine::RuntimeOptions o;
    o.headless = true;
    o.memoryKeychain = true;
    engine::Runtime rt(argc, argv, o);

    engine::DemoService service;
    const std::string origin = bench::startDemoService(service);
    if (origin.empty()) return 1;
    {
        App app(App::Options{.origin = origin});
        shell::registerShellScenes(app.services());
        registerScenes(app.services());
        engine::files::write(engine::files::documentsPath("guide"), "true");
        app.start();
        runUntil(rt, [] { return engine::scenes().currentName() == "home" && !engine::scenes().transitioning(); });

        Figures trips, signIn, share;
        twoRoundTrips(rt, app.env().memberApiUrl);  // warm: connections, the service's caches
        signInFromTheTap(rt, app);
        for (int i = 0; i < rounds; ++i) {
            // Alternately first, so both see the same machine load.
            if (i % 2 == 0) trips.v.push_back(twoRoundTrips(rt, app.env().memberApiUrl));
            signIn.v.push_back(signInFromTheTap(rt, app));
            if (i % 2 == 1) trips.v.push_back(twoRoundTrips(rt, app.env().memberApiUrl));
        }
        printf("sign-in, %d rounds, demo service on loopback\n", rounds);
        trips.print("the two round trips (/token, /me)");
        signIn.print("tap on 登录 to the account screen shown");
        const double ratio = signIn.median() / trips.median();
        printf("ratio of the medians %.3f (target <= 1.2), the app's own share %.1f %% (target <= 20 %%)\n", ratio,
               100.0 * (1 - 1 / ratio));

        printf("\nslide end to the fields, %d rounds (one frame: 33.3 ms)\n", rounds);
        for (const char* scene : {"login", "register", "setting", "forget", "verify"}) {
            Figures gap;
            for (int i = 0; i < rounds; ++i) {
                app.navigator().forwardTo("home", nullptr, {.effect = "fade", .time = 300});
                runUntil(rt, [] { return !engine::scenes().transitioning(); });
                app.navigator().forwardTo(scene, engine::Table::make({{"account", "a@b.cn"}, {"memberid", "1"}}));
                runUntil(rt, [&] { return engine::scenes().currentName() == scene && engine::scenes().transitioning(); });
                runUntil(rt, [] { return !engine::scenes().transitioning(); });
                const auto end = Clock::now();
                auto* form = dynamic_cast<member::MemberFormScene*>(engine::scenes().scene(scene));
                runUntil(rt, [&] { return form->fields()[0]->input != nullptr; });
                gap.v.push_back(msSince(end));
                runUntil(rt, [] { return !engine::activityIndicatorShown(); });
            }
            gap.print(scene);
        }
    }
    service.stop();
    return 0;
}
