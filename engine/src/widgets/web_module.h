// The web views' module: webview.cpp and the web engine it uses are built as
// a library of their own (engine_web), loaded the first time a web view is
// made, so that a program that shows no page never loads the web engine.
//
// The module hands the engine one table of its entry points; the engine's
// WebView API (web_loader.cpp) calls through it. The module is built with
// hidden symbols: its own WebView functions are bound inside it, and what it
// uses of the engine (the runtime, the object model, files) it finds in the
// program, which exports its symbols for it.
#pragma once
#include "core/runtime_impl.h"

#include <engine/native.h>
#include <engine/runtime.h>

#include <cstddef>
#include <functional>

namespace engine::detail {

// What a view says when it goes (WebView::onGone): said once, however it
// goes; a view of the module and the stand-in made without it both hold one.
struct GoneReport {
    std::function<void()> fn{};
    void operator()() {
        if (!fn) return;
        auto gone = std::move(fn);
        fn = nullptr;
        gone();
    }
};

bool prepareViewStep();
bool viewReady();
bool pagesLoading();

struct WebModule {
    std::size_t size = sizeof(WebModule);  // a module of another build is refused
    decltype(&WebView::make) make{};
    decltype(&WebView::request) request{};
    decltype(&WebView::requestFile) requestFile{};
    decltype(&WebView::onRequest) onRequest{};
    decltype(&WebView::setFollowPolicy) setFollowPolicy{};
    decltype(&WebView::clickLink) clickLink{};
    decltype(&WebView::setBackground) setBackground{};
    decltype(&WebView::onLoaded) onLoaded{};
    decltype(&WebView::onError) onError{};
    decltype(&WebView::onGone) onGone{};
    decltype(&WebView::url) url{};
    decltype(&WebView::loading) loading{};
    decltype(&WebView::pageText) pageText{};
    decltype(&WebView::runScript) runScript{};
    decltype(&Runtime::webViews) webViews{};
    decltype(&setWebAllowedPrefixes) setAllowedPrefixes{};
    decltype(&syncWebViews) sync{};
    decltype(&webLoading) loadingAny{};
    bool (*prepareViewStep)() = nullptr;  // one step of readying a view ahead; true while more remain
    bool (*viewReady)() = nullptr;        // a readied view waits for the next make
    bool (*pagesLoading)() = nullptr;     // a page of the app's views is loading (the readied view aside)
};

}  // namespace engine::detail

// The module's one exported symbol.
#define ENGINE_WEB_MODULE_ENTRY "engine_web_module"
extern "C" using EngineWebModuleEntry = const engine::detail::WebModule*();
