// Web views: QWebEngineView on the simulator, kept behind the engine's own
// API so that a phone build can swap in the platform's web view. It reports
// every address it is about to load and follows only allowed ones.
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <cmath>

namespace engine {
namespace detail {

static std::vector<std::string> g_allowed;

static bool allowedAddress(const QUrl& url) {
    const std::string s = url.toString().toStdString();
    if (url.isLocalFile()) {
        // Only the app's own page files: its temporary and resource folders.
        const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
        for (const auto& dir : {files::tempDir(), files::resourceDir(), files::documentsDir()})
            if (!dir.empty() && path.startsWith(QDir(QString::fromStdString(dir)).absolutePath() + "/")) return true;
        return false;
    }
    if (s == "about:blank") return true;
    for (const auto& p : g_allowed)
        if (!p.empty() && s.rfind(p, 0) == 0) return true;
    return false;
}

static std::string typeName(QWebEnginePage::NavigationType t) {
    switch (t) {
    case QWebEnginePage::NavigationTypeLinkClicked: return "link";
    case QWebEnginePage::NavigationTypeFormSubmitted: return "form";
    case QWebEnginePage::NavigationTypeBackForward: return "history";
    case QWebEnginePage::NavigationTypeReload: return "reload";
    default: return "other";
    }
}

struct WebImpl;

class GuardedPage : public QWebEnginePage {
public:
    WebImpl* impl{};
    GuardedPage(WebImpl* i, QObject* parent) : QWebEnginePage(parent), impl(i) {}
protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

struct WebImpl : ObjectImpl {
    QPointer<QWebEngineView> view{};
    std::function<void(const WebRequestEvent&)> onRequest{};
    std::function<bool(const WebRequestEvent&)> follow{};
    std::function<void(const std::string&)> onLoaded{};
    std::function<void(const std::string&, const std::string&)> onError{};
    std::function<void()> onGone{};
    std::string current{}, text{};
    bool isLoading = false;
    void detached() override;
    ~WebImpl() override {
        // Destroyed with the whole drawing (the runtime's reset): no app is
        // left to hear of it.
        onGone = nullptr;
        detached();
    }
};

// The Qt view goes later than this object (deleteLater), and signals already
// queued for it still arrive: the page forgets this object and its signals to
// the view are cut, so none of them reaches it once gone.
void WebImpl::detached() {
    // The page's reports end here, loaded or not: whoever waits for one hears
    // that the view is gone instead.
    if (onGone) {
        auto gone = std::move(onGone);
        onGone = nullptr;
        gone();
    }
    if (!view) return;
    if (auto* page = dynamic_cast<GuardedPage*>(view->page())) {
        page->impl = nullptr;
        QObject::disconnect(page, nullptr, view, nullptr);
    }
    view->hide();
    view->deleteLater();
}

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!impl) return false;
    const WebRequestEvent event{url.toString().toStdString(), typeName(type), isMainFrame};
    // The report may take the app to another screen, which removes this view
    // (and its impl) before the report returns: both callbacks are copied
    // first, and the policy is asked only while the view is still there.
    auto report = impl->onRequest;
    auto follow = impl->follow;
    if (report) report(event);
    if (!impl) return false;
    if (!allowedAddress(url)) return false;
    return !follow || follow(event);
}

void syncWebViews() {
    auto& s = rt();
    for (auto it = s.webViews.begin(); it != s.webViews.end();) {
        auto w = it->lock();
        if (!w || w->removed()) { it = s.webViews.erase(it); continue; }
        auto& wi = static_cast<WebImpl&>(w->impl());
        if (wi.view && s.view) {
            const bool show = wi.effectivelyVisible() && wi.alpha > 0.01;
            QRectF r = wi.item->sceneTransform().mapRect(QRectF(0, 0, wi.w, wi.h));
            QRect vr = s.view->mapFromScene(r).boundingRect();
            if (wi.view->geometry() != vr) wi.view->setGeometry(vr);
            // Pages lay out in content units like everything else: a CSS
            // pixel is one unit, as many view pixels as the view draws a unit with.
            if (std::abs(wi.view->zoomFactor() - s.viewScale) > 1e-6) wi.view->setZoomFactor(s.viewScale);
            if (wi.view->isVisible() != show) wi.view->setVisible(show);
        }
        ++it;
    }
}

}  // namespace detail

using namespace detail;

void setWebAllowedPrefixes(std::vector<std::string> prefixes) { g_allowed = std::move(prefixes); }

std::shared_ptr<WebView> WebView::make(Group* parent, const WebViewOptions& o) {
    auto impl = std::make_unique<WebImpl>();
    WebImpl* wi = impl.get();
    auto* v = new QWebEngineView(rt().view ? rt().view->viewport() : nullptr);
    auto* page = new GuardedPage(wi, v);
    v->setPage(page);
    if (o.transparent) page->setBackgroundColor(Qt::transparent);
    if (o.untrustedPage) {
        auto* settings = page->settings();
        settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    }
    QObject::connect(page, &QWebEnginePage::loadStarted, v, [wi] { wi->isLoading = true; });
    QObject::connect(page, &QWebEnginePage::loadFinished, v, [wi, page](bool ok) {
        wi->current = page->url().toString().toStdString();
        // The page's text comes back asynchronously; the view counts as
        // loading until it is in, so a flow sees the page it waited for.
        // The page may answer while it is being destroyed (its pending
        // callbacks run from ~QWebEnginePage, when it is no GuardedPage any
        // more): the guard holds it as a QObject and checks its type by its
        // virtual table, never by a cast.
        QPointer<QObject> guard(page);
        page->toPlainText([wi, guard](const QString& t) {
            auto* live = guard ? dynamic_cast<GuardedPage*>(guard.data()) : nullptr;
            if (!live || live->impl != wi) return;
            wi->text = t.toStdString();
            wi->isLoading = false;
        });
        if (ok) {
            if (wi->onLoaded) { auto cb = wi->onLoaded; cb(wi->current); }
        } else if (wi->onError) {
            auto cb = wi->onError;
            cb(wi->current, "load failed");
        }
    });
    wi->view = v;
    auto obj = detail::makeObject<WebView>(parent, std::move(impl));
    wi->x = o.x;
    wi->y = o.y;
    wi->setBox(o.width, o.height);
    rt().webViews.push_back(obj);
    v->show();
    syncWebViews();
    return obj;
}

void WebView::request(const std::string& url) {
    auto& wi = static_cast<WebImpl&>(*impl_);
    if (!wi.view) return;
    wi.isLoading = true;
    wi.view->load(QUrl(QString::fromStdString(url)));
}
void WebView::requestFile(const std::string& path) {
    auto& wi = static_cast<WebImpl&>(*impl_);
    if (!wi.view) return;
    wi.isLoading = true;
    wi.view->load(QUrl::fromLocalFile(QString::fromStdString(path)));
}
void WebView::onRequest(std::function<void(const WebRequestEvent&)> fn) { static_cast<WebImpl&>(*impl_).onRequest = std::move(fn); }
void WebView::setFollowPolicy(std::function<bool(const WebRequestEvent&)> follow) {
    static_cast<WebImpl&>(*impl_).follow = std::move(follow);
}
void WebView::setBackground(const Color& c) {
    auto& wi = static_cast<WebImpl&>(*impl_);
    if (wi.view) wi.view->page()->setBackgroundColor(QColor::fromRgbF(c.r, c.g, c.b, c.a));
}
void WebView::clickLink(const std::string& text, std::function<void(bool)> done) {
    auto& wi = static_cast<WebImpl&>(*impl_);
    if (!wi.view || wi.isLoading) {
        if (done) done(false);
        return;
    }
    // The script runs in the engine's own world, apart from the page's (and
    // so also where the page's scripts are off); it sees the same document.
    const QString needle = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{QString::fromStdString(text)})
                                                 .toJson(QJsonDocument::Compact));
    const QString js = "(function(){var t=" + needle + "[0];var a=document.querySelectorAll('a[href]');"
                       "for(var i=0;i<a.length;i++){if((a[i].innerText||a[i].textContent||'').indexOf(t)>=0)"
                       "{a[i].click();return true;}}return false;})()";
    QPointer<QObject> guard(wi.view->page());
    WebImpl* target = &wi;
    wi.view->page()->runJavaScript(js, QWebEngineScript::ApplicationWorld,
                                   [guard, target, done = std::move(done)](const QVariant& found) {
        auto* live = guard ? dynamic_cast<GuardedPage*>(guard.data()) : nullptr;
        if (!done) return;
        done(live && live->impl == target && found.toBool());
    });
}
void WebView::onLoaded(std::function<void(const std::string&)> fn) { static_cast<WebImpl&>(*impl_).onLoaded = std::move(fn); }
void WebView::onError(std::function<void(const std::string&, const std::string&)> fn) { static_cast<WebImpl&>(*impl_).onError = std::move(fn); }
void WebView::onGone(std::function<void()> fn) { static_cast<WebImpl&>(*impl_).onGone = std::move(fn); }
std::string WebView::url() const { return static_cast<WebImpl&>(*impl_).current; }
bool WebView::loading() const { return static_cast<WebImpl&>(*impl_).isLoading; }
std::string WebView::pageText() const { return static_cast<WebImpl&>(*impl_).text; }
void WebView::runScript(const std::string& js) {
    auto& wi = static_cast<WebImpl&>(*impl_);
    if (wi.view) wi.view->page()->runJavaScript(QString::fromStdString(js));
}

namespace detail {
bool webLoading() {
    for (auto& w : rt().webViews)
        if (auto v = w.lock())
            if (!v->removed() && v->loading()) return true;
    return false;
}
}  // namespace detail

std::vector<std::shared_ptr<WebView>> Runtime::webViews() const {
    std::vector<std::shared_ptr<WebView>> out;
    for (auto& w : rt().webViews)
        if (auto v = w.lock())
            if (!v->removed()) out.push_back(v);
    return out;
}

}  // namespace engine
