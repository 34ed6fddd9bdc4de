// The engine's side of web views: the public WebView API, calling into the
// web views' module (web_module.h), which is loaded with the web engine the
// first time a view is made. Until then nothing of the web engine is in the
// process: no library, no thread, no OpenGL context.
#include "core/object_impl.h"
#include "widgets/web_module.h"

#include <engine/clock.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QSurfaceFormat>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// Qt's own setter of the context every OpenGL context of the process shares
// with (exported by Qt Gui, declared in its private headers only).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace engine {
namespace detail {
namespace {

enum class ModuleState { NotLoaded, Loaded, Failed };
ModuleState g_state = ModuleState::NotLoaded;
const WebModule* g_module = nullptr;
std::vector<std::string> g_allowedPrefixes;  // handed to the module when it loads

// What the web engine expects to find when it starts: it normally arranges
// this itself before the application object exists, when it is linked into
// the program. Loaded later, the program does it, just before.
void prepareWebEngine() {
    // Chromium's sandbox refuses to run as root.
    if (geteuid() == 0 && !std::getenv("QTWEBENGINE_DISABLE_SANDBOX")) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    if (!std::getenv("QTWEBENGINE_CHROMIUM_FLAGS"))
        setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-background-networking --disable-component-update --no-first-run", 1);
    // Pages are composed in contexts shared with this one; the application
    // makes it at its start when asked to (Qt::AA_ShareOpenGLContexts), and
    // that attribute can no longer be set once it exists. Made here the same
    // way: a failed creation leaves an invalid context, on which the web
    // engine draws without the GPU, as it would have then.
    if (!QOpenGLContext::globalShareContext()) {
        auto* shared = new QOpenGLContext(qApp);
        shared->setFormat(QSurfaceFormat::defaultFormat());
        shared->create();
        qt_gl_set_global_share_context(shared);
    }
}

QString modulePath() {
    // Next to the program, else where the build made it.
    const QString beside = QCoreApplication::applicationDirPath() + "/libengine_web.so";
    if (QFileInfo::exists(beside)) return beside;
    return QStringLiteral(LEGAL_ENGINE_WEB_MODULE);
}

void fail(const QString& why) {
    g_state = ModuleState::Failed;
    std::fprintf(stderr, "engine: web views unavailable: %s\n", why.toLocal8Bit().constData());
}

// The module, loaded on the first call; null when it cannot be loaded (the
// views made then show nothing and load nothing).
const WebModule* loadModule() {
    if (g_state != ModuleState::NotLoaded) return g_module;
    prepareWebEngine();
    // The library stays loaded for the rest of the process: the web engine
    // cannot be unloaded.
    QLibrary library(modulePath());
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    auto entry = reinterpret_cast<EngineWebModuleEntry*>(library.resolve(ENGINE_WEB_MODULE_ENTRY));
    if (!entry) {
        fail(library.errorString());
        return nullptr;
    }
    const WebModule* m = entry();
    if (!m || m->size != sizeof(WebModule)) {
        fail(library.fileName() + " is of another build");
        return nullptr;
    }
    g_module = m;
    g_state = ModuleState::Loaded;
    g_module->setAllowedPrefixes(g_allowedPrefixes);
    return g_module;
}

// The module once loaded; the calls below that need no view do not load it.
const WebModule* loaded() { return g_module; }

// ---- Readying the web engine and a view ahead, in idle moments ----
// Each step keeps the main thread for a while (the web engine's OpenGL
// context, its library, its first page, a page process), so each waits for a
// moment when nothing moves and nothing is awaited, and one step runs at a
// time, a gap apart: a touch or an answer in between is handled first.
constexpr double kReadyGapMs = 250;
enum class ReadyStep { Context, Module, View };
bool g_readyWanted = false;     // asked for: a view is readied again after each make
TimerHandle g_readyTimer{};     // the step waiting for its moment
ReadyStep g_readyStep = ReadyStep::Context;

// Nothing under way, no finger down, no page of the app's loading (the view
// being readied does not count: its own load is what a later step waits out).
bool appIdle() { return !appMoving() && !rt().touch.active && !(g_module && g_module->pagesLoading()); }

void scheduleReadyStep();

void readyStep() {
    g_readyTimer = {};
    if (!runtimeExists() || g_state == ModuleState::Failed) return;
    if (!appIdle()) return scheduleReadyStep();
    bool more = true;
    switch (g_readyStep) {
    case ReadyStep::Context:
        prepareWebEngine();
        g_readyStep = ReadyStep::Module;
        break;
    case ReadyStep::Module:
        more = loadModule() != nullptr;
        g_readyStep = ReadyStep::View;
        break;
    case ReadyStep::View:
        more = g_module && g_module->prepareViewStep();
        break;
    }
    if (more) scheduleReadyStep();
}

void scheduleReadyStep() {
    // A reset of the runtime cancels every timer, this one with it.
    if (g_readyTimer.active() || !g_readyWanted) return;
    g_readyTimer = engine::timer(kReadyGapMs, readyStep);
}

}  // namespace

void syncWebViews() {
    if (auto* m = loaded()) m->sync();
}

bool webLoading() {
    auto* m = loaded();
    return m && m->loadingAny();
}

bool webModuleLoaded() { return loaded() != nullptr; }

}  // namespace detail

using namespace detail;

void setWebAllowedPrefixes(std::vector<std::string> prefixes) {
    g_allowedPrefixes = prefixes;
    if (auto* m = loaded()) m->setAllowedPrefixes(std::move(prefixes));
}

void WebView::prepareAhead() {
    g_readyWanted = true;
    if (g_state == ModuleState::Loaded && g_module->viewReady()) return;
    scheduleReadyStep();
}

namespace {
// Without the module: a view that takes its place, shows nothing and still
// says when it goes.
struct StandInImpl : ObjectImpl {
    GoneReport gone{};
    void detached() override { gone(); }
};
}  // namespace

std::shared_ptr<WebView> WebView::make(Group* parent, const WebViewOptions& o) {
    if (auto* m = loadModule()) {
        auto view = m->make(parent, o);
        // The readied view went to this one (or is still on its way): the next is readied later.
        if (g_readyWanted) {
            g_readyStep = ReadyStep::View;
            scheduleReadyStep();
        }
        return view;
    }
    auto impl = std::make_unique<StandInImpl>();
    ObjectImpl* raw = impl.get();
    auto obj = makeObject<WebView>(parent, std::move(impl));
    raw->x = o.x;
    raw->y = o.y;
    raw->setBox(o.width, o.height);
    return obj;
}

void WebView::request(const std::string& url) {
    if (auto* m = loaded()) (this->*m->request)(url);
}
void WebView::requestFile(const std::string& path) {
    if (auto* m = loaded()) (this->*m->requestFile)(path);
}
void WebView::onRequest(std::function<void(const WebRequestEvent&)> fn) {
    if (auto* m = loaded()) (this->*m->onRequest)(std::move(fn));
}
void WebView::setFollowPolicy(std::function<bool(const WebRequestEvent&)> follow) {
    if (auto* m = loaded()) (this->*m->setFollowPolicy)(std::move(follow));
}
void WebView::clickLink(const std::string& text, std::function<void(bool)> done) {
    if (auto* m = loaded()) return (this->*m->clickLink)(text, std::move(done));
    if (done) done(false);
}
void WebView::setBackground(const Color& colour) {
    if (auto* m = loaded()) (this->*m->setBackground)(colour);
}
void WebView::onLoaded(std::function<void(const std::string&)> fn) {
    if (auto* m = loaded()) (this->*m->onLoaded)(std::move(fn));
}
void WebView::onError(std::function<void(const std::string&, const std::string&)> fn) {
    if (auto* m = loaded()) (this->*m->onError)(std::move(fn));
}
void WebView::onGone(std::function<void()> fn) {
    if (auto* m = loaded()) return (this->*m->onGone)(std::move(fn));
    if (auto* standIn = dynamic_cast<StandInImpl*>(impl_.get())) standIn->gone.fn = std::move(fn);
}
std::string WebView::url() const {
    auto* m = loaded();
    return m ? (this->*m->url)() : std::string();
}
bool WebView::loading() const {
    auto* m = loaded();
    return m && (this->*m->loading)();
}
std::string WebView::pageText() const {
    auto* m = loaded();
    return m ? (this->*m->pageText)() : std::string();
}
void WebView::runScript(const std::string& js) {
    if (auto* m = loaded()) (this->*m->runScript)(js);
}

std::vector<std::shared_ptr<WebView>> Runtime::webViews() const {
    auto* m = loaded();
    return m ? (this->*m->webViews)() : std::vector<std::shared_ptr<WebView>>{};
}

}  // namespace engine
