// Web views taken down while their page is still loading: the page's queued
// signals arrive after the object is gone and must reach nothing.
#include "engine_fixture.h"

#include "automation/flow_driver.h"

#include <engine/automation/flow.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <thread>

#include <fstream>
#include <optional>
#include <sstream>

using namespace engine;

TEST_F(EngineTest, AWebViewRemovedWhileLoadingIgnoresItsPageLateSignals) {
    const std::string page = files::tempPath("late.html");
    std::ofstream(page) << "<html><body><p>第一页</p></body></html>";
    for (int i = 0; i < 3; ++i) {
        auto gone = WebView::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480});
        int calls = 0;
        gone->onLoaded([&calls](const std::string&) { ++calls; });
        gone->requestFile(page);
        rt().processEvents(i * 20);
        const int beforeRemoval = calls;  // a quick page may have loaded already
        gone->removeSelf();
        gone.reset();
        // Events handled without a running event loop, as between frames of
        // a stepped clock: the page's late signals come in before its view goes.
        for (int k = 0; k < 100; ++k) {
            rt().processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(calls, beforeRemoval);
    }
    // A view that stays loads the same page to the end.
    auto kept = WebView::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480});
    bool loaded = false;
    kept->onLoaded([&loaded](const std::string&) { loaded = true; });
    kept->requestFile(page);
    QElapsedTimer t;
    t.start();
    while ((!loaded || kept->loading()) && t.elapsed() < 20000) rt().processEvents(20);
    EXPECT_TRUE(loaded);
    EXPECT_NE(kept->pageText().find("第一页"), std::string::npos);
}

TEST_F(EngineTest, RemovedWebViewsAreDeletedBetweenSteppedFrames) {
    auto liveViews = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (w->inherits("QWebEngineView")) ++n;  // the web engine is not linked
        return n;
    };
    rt().processEvents();
    const int before = liveViews();
    // A screen that builds its web view on every show and drops it on hide,
    // here as soon as its page has loaded: the page's text is still on its
    // way, and comes back while the page is being destroyed.
    const std::string page = files::tempPath("dropped.html");
    std::ofstream(page) << "<html><body><p>一页</p></body></html>";
    for (int i = 0; i < 5; ++i) {
        auto view = WebView::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480});
        bool loaded = false;
        view->onLoaded([&loaded](const std::string&) { loaded = true; });
        view->requestFile(page);
        QElapsedTimer t;
        t.start();
        while (!loaded && t.elapsed() < 20000) rt().processEvents(5);
        view->removeSelf();
        view.reset();
        rt().step(100);
    }
    EXPECT_EQ(liveViews(), before) << "each removed view (and its renderer) must go, not pile up";
}

TEST_F(EngineTest, APageLaysOutInContentUnits) {
    // The page measures its own width in CSS pixels; a view as wide as the
    // screen must give it the screen's width in content units, as its style
    // sheet's sizes are meant against (not the view's device pixels).
    const std::string page = files::tempPath("width.html");
    std::ofstream(page) << "<html><body style='margin:0'><p id='w'></p>"
                           "<script>document.getElementById('w').textContent = 'width=' + window.innerWidth;</script>"
                           "</body></html>";
    const double width = device().contentWidth;
    auto view = WebView::make(nullptr, {.x = width / 2, .y = 240, .width = width, .height = 480});
    bool loaded = false;
    view->onLoaded([&loaded](const std::string&) { loaded = true; });
    view->requestFile(page);
    QElapsedTimer t;
    t.start();
    while ((!loaded || view->loading()) && t.elapsed() < 20000) rt().processEvents(20);
    ASSERT_TRUE(loaded);
    // The web engine applies the zoom once a page's navigation has committed,
    // on its way to a renderer that may already be running the page's
    // scripts: a script that measures while the page comes in can see the
    // width before the zoom (under load or the sanitizers it does, the first
    // time and again). Loaded again, the page measures the zoom then in
    // effect; it must come to the screen's width in content units within
    // the deadline, and never does without the zoom.
    const std::string wanted = "width=" + std::to_string(int(width));
    std::string measured = view->pageText();
    QElapsedTimer total;
    total.start();
    while (measured.find(wanted) == std::string::npos && total.elapsed() < 30000) {
        loaded = false;
        view->requestFile(page);
        t.restart();
        while ((!loaded || view->loading()) && t.elapsed() < 20000) rt().processEvents(20);
        ASSERT_TRUE(loaded);
        measured = view->pageText();
    }
    EXPECT_NE(measured.find(wanted), std::string::npos) << measured;
}

namespace {

// Loads `page` into `view` and waits for its text.
bool loadAndWait(Runtime& runtime, WebView& view, const std::string& page) {
    bool loaded = false;
    view.onLoaded([&loaded](const std::string&) { loaded = true; });
    view.requestFile(page);
    QElapsedTimer t;
    t.start();
    while ((!loaded || view.loading()) && t.elapsed() < 20000) runtime.processEvents(20);
    view.onLoaded({});
    return loaded && !view.loading();
}

}  // namespace

// A page written from text the app was sent: its scripts stay off and it
// cannot pull in another local file, while its links still reach the app,
// which decides whether the view follows them.
TEST_F(EngineTest, AnUntrustedPageRunsNoScriptReadsNoFileAndLeavesLinksToTheApp) {
    const std::string secret = files::tempPath("other.html");
    std::ofstream(secret) << "<html><body>机密内容</body></html>";
    const std::string page = files::tempPath("untrusted.html");
    std::ofstream(page) << "<html><body><p id='s'>原文</p>"
                           "<script>document.getElementById('s').textContent='脚本已运行';</script>"
                           "<iframe src='file://" << secret << "'></iframe>"
                           "<a href='https://site.example/lawyer?id=7'>律师甲</a>"
                           "<a href='file://" << secret << "'>另一页</a></body></html>";
    setWebAllowedPrefixes({"https://site.example/"});
    auto view = WebView::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480, .untrustedPage = true});
    std::vector<WebRequestEvent> seen;
    bool followLawyer = false;
    view->onRequest([&seen](const WebRequestEvent& e) { seen.push_back(e); });
    view->setFollowPolicy([&followLawyer](const WebRequestEvent& e) {
        return e.url.find("/lawyer") == std::string::npos || followLawyer;
    });
    ASSERT_TRUE(loadAndWait(rt(), *view, page));
    EXPECT_NE(view->pageText().find("原文"), std::string::npos) << view->pageText();
    EXPECT_EQ(view->pageText().find("脚本已运行"), std::string::npos);
    // The frame inside the page is told apart from the page itself.
    for (const auto& e : seen) {
        if (e.url.find("other.html") != std::string::npos) {
            EXPECT_FALSE(e.mainFrame) << e.url;
        }
    }

    auto click = [this, &view](const std::string& text) {
        std::optional<bool> found;
        view->clickLink(text, [&found](bool f) { found = f; });
        QElapsedTimer t;
        t.start();
        while (!found && t.elapsed() < 10000) rt().processEvents(20);
        // The request comes after the click.
        for (int i = 0; i < 30; ++i) rt().processEvents(10);
        return found.value_or(false);
    };
    seen.clear();
    EXPECT_FALSE(click("没有这个链接"));
    ASSERT_TRUE(click("律师甲"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().url, "https://site.example/lawyer?id=7");
    EXPECT_EQ(seen.back().type, "link");
    EXPECT_TRUE(seen.back().mainFrame);
    EXPECT_NE(view->pageText().find("原文"), std::string::npos) << "a link the app took over leaves the page in place";
    EXPECT_EQ(view->url().find("untrusted.html") != std::string::npos, true) << view->url();
}

// The app may leave the screen from inside the report: the view is gone
// before the report returns, and nothing of it is touched after.
TEST_F(EngineTest, AWebViewRemovedFromItsOwnRequestReportIsNotAskedFurther) {
    const std::string page = files::tempPath("leave.html");
    std::ofstream(page) << "<html><body><a href='https://site.example/judge?name=x'>法官乙</a></body></html>";
    setWebAllowedPrefixes({"https://site.example/"});
    auto view = WebView::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480, .untrustedPage = true});
    ASSERT_TRUE(loadAndWait(rt(), *view, page));
    bool asked = false, reported = false;
    view->setFollowPolicy([&asked](const WebRequestEvent&) { asked = true; return true; });
    view->onRequest([&view, &reported](const WebRequestEvent&) {
        reported = true;
        view->removeSelf();
        view.reset();
    });
    std::optional<bool> found;
    view->clickLink("法官乙", [&found](bool f) { found = f; });
    QElapsedTimer t;
    t.start();
    while (!reported && t.elapsed() < 10000) rt().processEvents(20);
    rt().step(100);
    EXPECT_TRUE(reported);
    EXPECT_FALSE(asked);
}

// A page's text quoted by a failed `expect web-text` keeps to its one answer
// line: the page cannot write answers of its own into `--flow -`.
TEST_F(EngineTest, AFailedWebTextQuotesThePageOnOneLine) {
    const std::string page = files::tempPath("lines.html");
    std::ofstream(page) << "<html><body><p>第一段</p><p>ok</p><p>fail: 页面写的</p></body></html>";
    std::shared_ptr<WebView> view;
    detail::FlowSession flow(rt(), FlowOptions{"-", {}}, [&view, &page](bool) {
        view = WebView::make(&stage(), {.x = 160, .y = 240, .width = 320, .height = 480});
        view->requestFile(page);
    });
    std::istringstream in("launch\nexpect web-text \"第一段\"\nexpect web-text \"不在页上\"\n");
    std::ostringstream out;
    EXPECT_EQ(detail::runFlowSteps(flow, in, out), 1);
    std::vector<std::string> lines;
    std::istringstream answers(out.str());
    for (std::string l; std::getline(answers, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u) << out.str();
    EXPECT_EQ(lines[0], "ok");
    EXPECT_EQ(lines[1], "ok");
    EXPECT_EQ(lines[2].rfind("fail: expected a page with \"不在页上\"; the page shows: 第一段\\n", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find("\\nok\\n"), std::string::npos) << lines[2];
    view.reset();
}

namespace engine::detail {
bool webLoading();
}

TEST_F(EngineTest, AViewReadiedAheadTakesTheNextPageAndAnotherIsReadiedAfterIt) {
    auto liveViews = [] {
        int n = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (w->inherits("QWebEngineView")) ++n;
        return n;
    };
    // Steps the app as idle frames until `views` web views exist and none has
    // loaded anything for a second and a half of app time (several steps' gaps).
    auto idleUntil = [&](int views) {
        QElapsedTimer t;
        t.start();
        int quiet = 0;
        while (quiet < 5 && t.elapsed() < 20000) {
            rt().step(300);
            rt().processEvents(20);
            quiet = liveViews() == views && !detail::webLoading() ? quiet + 1 : 0;
        }
        return quiet == 5;
    };
    const std::string page = files::tempPath("ahead.html");
    std::ofstream(page) << "<html><body><p>先备好的页</p></body></html>";
    const int before = liveViews();
    WebView::prepareAhead();
    ASSERT_TRUE(idleUntil(before + 1)) << "a view is readied before any page is asked for";

    auto view = WebView::make(nullptr, {.x = 160, .y = 240, .width = 320, .height = 480, .untrustedPage = true});
    EXPECT_EQ(liveViews(), before + 1) << "the page goes to the readied view, no other is made";
    std::vector<std::string> reported;
    view->onRequest([&reported](const WebRequestEvent& e) { reported.push_back(e.url); });
    ASSERT_TRUE(loadAndWait(rt(), *view, page));
    EXPECT_NE(view->pageText().find("先备好的页"), std::string::npos);
    ASSERT_EQ(reported.size(), 1u) << "the blank page it was readied with is never the app's";
    EXPECT_NE(reported[0].find("ahead.html"), std::string::npos);

    EXPECT_TRUE(idleUntil(before + 2)) << "the next view is readied after the first is taken";
    view->removeSelf();
}
