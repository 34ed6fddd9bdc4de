// The reports tab in a real web view, against the demo service: the web
// engine comes into the process only when the tab is opened, and the
// service's reports page then shows in it. Its own program (shell_web_tests):
// the shell's other tests never load the web engine.
#include <engine/automation/flow.h>

#include <chrono>
#include <fstream>

#include "../support/app_fixture.h"

namespace {

// Steps the app until the page has come in (its text too), for at most 30 s.
void waitForPage(const std::shared_ptr<engine::WebView>& page, const std::function<void(double)>& step) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((page->loading() || page->pageText().empty()) && std::chrono::steady_clock::now() < until) step(50);
}

bool webEngineInProcess() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libQt6WebEngineCore") != std::string::npos) return true;
    return false;
}

}  // namespace

TEST_F(SearchTest, TheReportsTabBringsTheWebEngineOnlyWhenOpenedAndShowsTheReportsPage) {
    engine::DemoService service;
    std::string error;
    const std::string origin = service.start({.program = "legal-demo-service"}, error);
    ASSERT_FALSE(origin.empty()) << error;
    // An App of its own on the service, through the real transport.
    app.reset();
    testRuntime().reset();
    engine::setHttpTransport(engine::makeNetworkTransport());
    app = std::make_unique<App>(App::Options{.origin = origin});
    registerAllScenes();
    startHome();
    ASSERT_EQ(engine::scenes().currentName(), "home");
    EXPECT_FALSE(webEngineInProcess()) << "home shows no page: the web engine must not be loaded yet";
    EXPECT_TRUE(testRuntime().webViews().empty());

    ASSERT_TRUE(tapLabel("报告"));
    settle();
    ASSERT_EQ(engine::scenes().currentName(), "data");
    EXPECT_TRUE(webEngineInProcess());
    const auto views = testRuntime().webViews();
    ASSERT_EQ(views.size(), 1u);
    auto page = views.front();
    waitForPage(page, [this](double ms) { step(ms); });
    EXPECT_EQ(page->url().rfind(origin, 0), 0u) << page->url();
    EXPECT_NE(page->pageText().find("民商事案由分布报告"), std::string::npos) << page->pageText();

    // Back on home the view is gone; a second visit makes a new one that
    // shows the page again in the engine already loaded.
    ASSERT_TRUE(tapLabel("搜索"));
    settle();
    EXPECT_TRUE(testRuntime().webViews().empty());
    ASSERT_TRUE(tapLabel("报告"));
    settle();
    ASSERT_EQ(testRuntime().webViews().size(), 1u);
    page = testRuntime().webViews().front();
    waitForPage(page, [this](double ms) { step(ms); });
    EXPECT_NE(page->pageText().find("民商事案由分布报告"), std::string::npos) << page->pageText();
    page.reset();
    app.reset();
    testRuntime().reset();
}
