// Web views: QWebEngineView on the simulator, kept behind the engine's own
// API so that a phone build can swap in the platform's web view. It reports
// every address it is about to load and follows only allowed ones.
#include "core/object_impl.h"
#include "core/runtime_impl.h"
#include "widgets/web_module.h"

#include <engine/native.h>
#include <engine/platform.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QUrl>
#include <QJsonDocument>
#include <QJsonValue>
#include <QWebEngineHistory>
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
    bool readying = false;  // a view readied ahead: it loads the blank page and nothing else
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
    GoneReport gone{};
    std::string current{}, text{};
    bool isLoading = false;
    void detached() override;
    ~WebImpl() override {
        // Destroyed with the whole drawing (the runtime's reset): no app is
        // left to hear of it.
        gone.fn = nullptr;
        detached();
    }
};

// The Qt view goes later than this object (deleteLater), and signals already
// queued for it still arrive: the page forgets this object and its signals to
// the view are cut, so none of them reaches it once gone.
void WebImpl::detached() {
    // The page's reports end here, loaded or not: whoever waits for one hears
    // that the view is gone instead.
    gone();
    if (!view) return;
    if (auto* page = dynamic_cast<GuardedPage*>(view->page())) {
        page->impl = nullptr;
        QObject::disconnect(page, nullptr, view, nullptr);
    }
    view->hide();
    view->deleteLater();
}

// The page a view readied ahead loads, so that its page process is running
// by the time it shows a page of the app's (a page file, as those are).
static QString blankPagePath() { return QString::fromStdString(files::tempPath(".blank.html")); }

bool GuardedPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (!impl) return readying && url.isLocalFile() && url.toLocalFile() == blankPagePath();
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

// ---- A view readied ahead ----
// Made while the app is idle, out of sight, with the blank page loaded: the
// web engine's start (its first page), the view's making and first showing
// and its page process's start are then behind it, and `make` hands it out
// instead of making a view.
namespace {
struct ReadyView {
    QPointer<QWebEngineView> view{};
    QMetaObject::Connection loaded{}, died{};
    bool asked = false, in = false;  // the blank page asked for, loaded
    QElapsedTimer since{};           // since it was asked for
};
ReadyView g_ready;

// A blank page file that has not loaded in this long never will: its view goes.
constexpr qint64 kBlankPageDeadlineMs = 10000;

// Lets go of the readied view: null, or the view to show a page (`take`), or
// one that is of no use any more, which goes.
QWebEngineView* releaseReadyView(bool take) {
    QWebEngineView* v = g_ready.view;
    QObject::disconnect(g_ready.loaded);
    QObject::disconnect(g_ready.died);
    g_ready = {};
    if (v && !take) {
        v->hide();
        v->deleteLater();
        return nullptr;
    }
    return v;
}

// Takes the readied view when its blank page is in; null otherwise.
QWebEngineView* takeReadyView() {
    if (!g_ready.view || !g_ready.in) return nullptr;
    return releaseReadyView(true);
}
}  // namespace

bool prepareViewStep() {
    auto& s = rt();
    if (!s.view) return false;
    if (!g_ready.view) {
        g_ready = {};  // what a view of an ended runtime left
        auto* v = new QWebEngineView(s.view->viewport());
        auto* page = new GuardedPage(nullptr, v);
        page->readying = true;
        v->setPage(page);
        // Shown, so that what a view makes when it first shows is made now,
        // but out of sight: a pixel beyond the viewport's corner, which clips it.
        v->setGeometry(-1, -1, 1, 1);
        v->setZoomFactor(s.viewScale);  // as the views of pages are drawn (syncWebViews)
        page->setBackgroundColor(Qt::transparent);
        v->show();
        g_ready.view = v;
        g_ready.loaded = QObject::connect(page, &QWebEnginePage::loadFinished, v, [](bool) { g_ready.in = true; });
        // Its page process gone, the view is of no use ahead: a later step makes another.
        g_ready.died = QObject::connect(page, &QWebEnginePage::renderProcessTerminated, v, [v] {
            if (g_ready.view == v) releaseReadyView(false);
        });
        return true;
    }
    if (!g_ready.asked) {
        if (!files::writeScratch(blankPagePath().toStdString(), "<!DOCTYPE html><html><body></body></html>")) return false;
        g_ready.asked = true;
        g_ready.since.start();
        g_ready.view->load(QUrl::fromLocalFile(blankPagePath()));
    }
    return false;
}

bool viewReady() { return g_ready.view && g_ready.in; }
// While its blank page loads (a view made and not yet asked to load, as one
// left so by a reset that cancelled the next step, is not loading anything).
bool viewReadying() {
    if (!g_ready.view || !g_ready.asked || g_ready.in) return false;
    if (g_ready.since.elapsed() <= kBlankPageDeadlineMs) return true;
    releaseReadyView(false);
    return false;
}

}  // namespace detail

using namespace detail;

void setWebAllowedPrefixes(std::vector<std::string> prefixes) { g_allowed = std::move(prefixes); }

std::shared_ptr<WebView> WebView::make(Group* parent, const WebViewOptions& o) {
    auto impl = std::make_unique<WebImpl>();
    WebImpl* wi = impl.get();
    QWebEngineView* v = takeReadyView();
    GuardedPage* page = v ? static_cast<GuardedPage*>(v->page()) : nullptr;
    if (page) {
        page->impl = wi;
        page->readying = false;
        page->history()->clear();  // the blank page is no place to go back to
    } else {
        v = new QWebEngineView(rt().view ? rt().view->viewport() : nullptr);
        page = new GuardedPage(wi, v);
        v->setPage(page);
    }
    // A readied view was made transparent; a new page's own colour is white.
    page->setBackgroundColor(o.transparent ? QColor(Qt::transparent) : QColor(Qt::white));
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
void WebView::onGone(std::function<void()> fn) { static_cast<WebImpl&>(*impl_).gone.fn = std::move(fn); }
std::string WebView::url() const { return static_cast<WebImpl&>(*impl_).current; }
bool WebView::loading() const { return static_cast<WebImpl&>(*impl_).isLoading; }
std::string WebView::pageText() const { return static_cast<WebImpl&>(*impl_).text; }
void WebView::runScript(const std::string& js) {
    auto& wi = static_cast<WebImpl&>(*impl_);
    if (wi.view) wi.view->page()->runJavaScript(QString::fromStdString(js));
}

namespace detail {
bool pagesLoading() {
    for (auto& w : rt().webViews)
        if (auto v = w.lock())
            if (!v->removed() && v->loading()) return true;
    return false;
}

// The view readied ahead counts until its blank page is in: a flow that
// settles finds it ready, as a user who reads a list for a moment would.
bool webLoading() { return viewReadying() || pagesLoading(); }
}  // namespace detail

std::vector<std::shared_ptr<WebView>> Runtime::webViews() const {
    std::vector<std::shared_ptr<WebView>> out;
    for (auto& w : rt().webViews)
        if (auto v = w.lock())
            if (!v->removed()) out.push_back(v);
    return out;
}

}  // namespace engine
