// Web views taken down while their page is still loading: the page's queued
// signals arrive after the object is gone and must reach nothing.
#include "engine_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <chrono>
#include <thread>

#include <fstream>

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
    // The zoom reaches a page's renderer asynchronously, and a script that
    // runs while the first page is still coming in may measure before it
    // (under the sanitizers it did): the page, loaded again, measures the
    // zoom that is in effect.
    loaded = false;
    view->requestFile(page);
    t.restart();
    while ((!loaded || view->loading()) && t.elapsed() < 20000) rt().processEvents(20);
    ASSERT_TRUE(loaded);
    EXPECT_NE(view->pageText().find("width=" + std::to_string(int(width))), std::string::npos) << view->pageText();
}
