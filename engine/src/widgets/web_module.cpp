// The entry point of the web views' module (see web_module.h): the table of
// webview.cpp's functions, taken here where they are this module's own.
#include "widgets/web_module.h"

#include <QQuickWindow>

extern "C" __attribute__((visibility("default"))) const engine::detail::WebModule* engine_web_module() {
    using namespace engine;
    // Loaded after the application object exists, the web engine cannot
    // choose Qt Quick's graphics interface itself any more (it does so when
    // it is linked into the program): its pages are composed with OpenGL,
    // chosen here before its first view makes a Qt Quick window.
    const auto api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGLRhi && api != QSGRendererInterface::Vulkan)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
    static const detail::WebModule table{
        .size = sizeof(detail::WebModule),
        .make = &WebView::make,
        .request = &WebView::request,
        .requestFile = &WebView::requestFile,
        .onRequest = &WebView::onRequest,
        .setFollowPolicy = &WebView::setFollowPolicy,
        .clickLink = &WebView::clickLink,
        .setBackground = &WebView::setBackground,
        .onLoaded = &WebView::onLoaded,
        .onError = &WebView::onError,
        .onGone = &WebView::onGone,
        .url = &WebView::url,
        .loading = &WebView::loading,
        .pageText = &WebView::pageText,
        .runScript = &WebView::runScript,
        .webViews = &Runtime::webViews,
        .setAllowedPrefixes = &setWebAllowedPrefixes,
        .sync = &detail::syncWebViews,
        .loadingAny = &detail::webLoading,
        .prepareViewStep = &detail::prepareViewStep,
        .viewReady = &detail::viewReady,
        .pagesLoading = &detail::pagesLoading,
    };
    return &table;
}
