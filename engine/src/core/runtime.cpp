// The runtime: Qt application, drawing surface, frame clock and input.
#include "core/clock_impl.h"
#include "core/frame_pacer.h"
#include "core/internal.h"
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFontDatabase>
#include <QGraphicsProxyWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <unistd.h>

namespace engine {
namespace detail {

static RuntimeState* g_state = nullptr;
static Runtime* g_runtime = nullptr;
RuntimeState& rt() { return *g_state; }
bool runtimeExists() { return g_state != nullptr; }

static QElapsedTimer& realClock() {
    static QElapsedTimer t;
    if (!t.isValid()) t.start();
    return t;
}

class SimView : public QGraphicsView {
public:
    using QGraphicsView::QGraphicsView;

protected:
    bool overNative(const QPoint& pos) const {
        for (auto* it : items(pos))
            if (dynamic_cast<QGraphicsProxyWidget*>(it)) return true;
        return false;
    }
    QPointF content(const QPoint& pos) const { return mapToScene(pos); }
    void mousePressEvent(QMouseEvent* e) override {
        if (overNative(e->pos())) { QGraphicsView::mousePressEvent(e); return; }
        auto p = content(e->pos());
        dispatchTouch(0, p.x(), p.y());
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!rt().touch.active) { QGraphicsView::mouseMoveEvent(e); return; }
        auto p = content(e->pos());
        dispatchTouch(1, p.x(), p.y());
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!rt().touch.active) { QGraphicsView::mouseReleaseEvent(e); return; }
        auto p = content(e->pos());
        dispatchTouch(2, p.x(), p.y());
    }
    void wheelEvent(QWheelEvent* e) override {
        // A wheel turn scrolls like a short drag under the pointer.
        auto p = content(e->position().toPoint());
        const double dy = e->angleDelta().y() / 4.0;
        dispatchTouch(0, p.x(), p.y());
        dispatchTouch(1, p.x(), p.y() + dy / 2);
        dispatchTouch(1, p.x(), p.y() + dy);
        dispatchTouch(2, p.x(), p.y() + dy);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) { deliverKey("back", "down"); return; }
        QGraphicsView::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) { deliverKey("back", "up"); return; }
        QGraphicsView::keyReleaseEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        QGraphicsView::closeEvent(e);
        QCoreApplication::exit(0);
    }

public:
    static void deliverKey(const std::string& k, const std::string& phase) {
        if (rt().keyHandler) rt().keyHandler(k, phase);
    }
};

QGraphicsView* view() { return g_state ? g_state->view : nullptr; }
QGraphicsScene* graphicsScene() { return g_state ? g_state->scene.get() : nullptr; }
Group& systemLayer() { return *rt().system; }

// ---- hit testing ----

static bool inClip(const ObjectImpl& g, double x, double y) {
    if (g.clipW <= 0 || g.clipH <= 0) return true;
    bool ok = false;
    QPointF p = g.item->sceneTransform().inverted(&ok).map(QPointF(x, y));
    return std::abs(p.x()) <= g.clipW / 2 && std::abs(p.y()) <= g.clipH / 2;
}

static bool ownBoxHit(const ObjectImpl& o, double x, double y) {
    bool ok = false;
    QPointF p = o.item->sceneTransform().inverted(&ok).map(QPointF(x, y));
    return ok && p.x() >= 0 && p.y() >= 0 && p.x() <= o.w && p.y() <= o.h;
}

// Collects listening objects under (x,y), topmost first. Answers whether
// anything drawable of `o` lies under the point.
static bool collect(const ObjectPtr& obj, double x, double y, bool forTap, std::vector<ObjectPtr>& out) {
    auto& o = obj->impl();
    if (o.removed || !o.visible) return false;
    const bool shown = o.alpha > 0.001;
    if (!shown && !o.hitTestable && !o.isGroup) return false;
    if (!shown && o.isGroup && !o.hitTestable) return false;
    bool hit = false;
    if (o.isGroup) {
        if (!inClip(o, x, y)) return false;
        for (auto it = o.children.rbegin(); it != o.children.rend(); ++it)
            if (collect(*it, x, y, forTap, out)) hit = true;
    } else {
        hit = ownBoxHit(o, x, y);
    }
    if (hit) {
        const bool listens = forTap ? (o.tap || o.tapAt || o.tapThrough) : bool(o.touch);
        if (listens) out.push_back(obj);
    }
    return hit;
}

std::vector<ObjectPtr> objectsAt(double x, double y, bool forTap) {
    std::vector<ObjectPtr> out;
    collect(rt().system, x, y, forTap, out);
    if (!out.empty() || systemLayerBlocks()) return out;
    collect(rt().stage, x, y, forTap, out);
    return out;
}

static ObjectPtr scrollContainerOf(const ObjectPtr& o) {
    for (Group* g = o ? o->parent() : nullptr; g; g = g->parent())
        if (g->impl().scrollContainer) return g->shared_from_this();
    return nullptr;
}

void dispatchTouch(int phase, double x, double y) {
    auto& s = rt();
    auto& t = s.touch;
    if (phase == 0) {
        if (scenes().transitioning()) return;  // screens take no touches while they move
        t = {};
        t.active = true;
        t.xStart = x;
        t.yStart = y;
        TouchEvent ev{TouchEvent::Phase::Began, x, y, x, y, 1};
        for (auto& o : objectsAt(x, y, false)) {
            auto h = o->impl().touch;
            if (h && h(ev)) {
                t.focus = o;
                break;
            }
        }
        return;
    }
    if (!t.active) return;
    if (std::hypot(x - t.xStart, y - t.yStart) > 8) t.moved = true;
    auto focus = t.focus.lock();
    if (phase == 1) {
        // A moving touch inside a scroll view becomes the scroll view's.
        if (t.moved && focus && !focus->impl().scrollContainer) {
            if (auto sc = scrollContainerOf(focus)) {
                TouchEvent cancel{TouchEvent::Phase::Cancelled, x, y, t.xStart, t.yStart, 1};
                if (auto h = focus->impl().touch) h(cancel);
                t.focus = sc;
                focus = sc;
                TouchEvent began{TouchEvent::Phase::Began, t.xStart, t.yStart, t.xStart, t.yStart, 1};
                if (auto h = sc->impl().touch) h(began);
            }
        }
        TouchEvent ev{TouchEvent::Phase::Moved, x, y, t.xStart, t.yStart, 1};
        if (focus && !focus->removed()) {
            if (auto h = focus->impl().touch) h(ev);
        }
        return;
    }
    // Ended.
    t.active = false;
    TouchEvent ev{TouchEvent::Phase::Ended, x, y, t.xStart, t.yStart, 1};
    if (focus && !focus->removed()) {
        if (auto h = focus->impl().touch) h(ev);
    }
    if (!t.moved) {
        for (auto& o : objectsAt(x, y, true)) {
            auto& oi = o->impl();
            if (oi.tapAt) {
                auto h = oi.tapAt;
                h(x, y);
                break;
            }
            if (oi.tap) {
                auto h = oi.tap;
                h();
                break;
            }
            if (oi.tapThrough) {
                auto h = oi.tapThrough;
                if (h()) break;
            }
        }
    }
}

}  // namespace detail

using namespace detail;

struct Runtime::Impl {};

// Threads of Qt's global pool (see Runtime::Runtime).
constexpr int kDrawingThreads = 2;

Group& stage() { return *rt().stage; }

void post(std::function<void()> fn) { QTimer::singleShot(0, qApp, std::move(fn)); }

Runtime::Runtime(int& argc, char** argv, const RuntimeOptions& options) : impl_(nullptr) {
    auto* s = new RuntimeState();
    g_state = s;
    g_runtime = this;
    s->options = options;
    if (options.headless && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (options.accessibilityBridge) setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    setAppIdentity(options.identity);
    setContentMetrics(options.metrics);
    QCoreApplication::setApplicationName(QString::fromStdString(appIdentity().name));
    // The device and the folders need no application object, so the first
    // frame's picture starts decoding before it is made: the decode takes
    // longer than everything else up to the first frame.
    initDevice(options.device);
    initFiles(options.documentsDir, options.tempDir, options.resourceDir);
    if (!options.firstPicture.empty()) decodeAhead(options.firstPicture);
    s->app = std::make_unique<QApplication>(argc, argv);
    QApplication::setFont(detail::toQFont(Font::regular(14)));
    // Qt's drawing spreads a smooth scale of a large picture over its global
    // pool; at one thread per core that is a dozen threads (each with its
    // stack and malloc arena kept) for a phone screen's worth of pixels.
    QThreadPool::globalInstance()->setMaxThreadCount(std::min(QThread::idealThreadCount(), kDrawingThreads));

    initSecureStore(options.memoryKeychain);
    initSystem(options.headless);

    const auto& d = device();
    s->scene = std::make_unique<QGraphicsScene>();
    s->scene->setSceneRect(0, 0, d.contentWidth, d.contentHeight);
    s->scene->setBackgroundBrush(QColor::fromRgbF(options.background.r, options.background.g, options.background.b));
    s->scene->setItemIndexMethod(QGraphicsScene::NoIndex);

    auto rootImpl = std::make_unique<ObjectImpl>();
    auto* rootRaw = rootImpl.get();
    s->stage = std::make_shared<Group>(std::move(rootImpl));
    rootRaw->owner = s->stage.get();
    rootRaw->item->owner = s->stage.get();
    s->scene->addItem(rootRaw->item);
    rootRaw->item->setZValue(0);

    auto nativeItem = new Item();
    nativeItem->setFlag(QGraphicsItem::ItemHasNoContents);
    nativeItem->setZValue(10);
    s->scene->addItem(nativeItem);
    s->nativeLayer = nativeItem;

    auto sysImpl = std::make_unique<ObjectImpl>();
    auto* sysRaw = sysImpl.get();
    s->system = std::make_shared<Group>(std::move(sysImpl));
    sysRaw->owner = s->system.get();
    sysRaw->item->owner = s->system.get();
    s->scene->addItem(sysRaw->item);
    sysRaw->item->setZValue(20);

    installAccessibility();
    s->view = new SimView(s->scene.get());
    s->view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    s->view->setFrameShape(QFrame::NoFrame);
    s->view->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    s->view->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    double scale = options.windowScale;
    if (scale <= 0) {
        scale = 2;
        if (!options.headless) {
            if (auto* scr = QGuiApplication::primaryScreen()) {
                const double avail = scr->availableGeometry().height() * 0.9;
                scale = std::clamp(avail / d.contentHeight, 1.0, 2.0);
            }
        }
    }
    s->viewScale = scale;
    s->view->setTransform(QTransform::fromScale(scale, scale));
    s->view->setFixedSize(int(std::ceil(d.contentWidth * scale)), int(std::ceil(d.contentHeight * scale)));
    s->view->setWindowTitle(QString::fromStdString(appIdentity().windowTitle + " — " + d.profile));
    s->view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    s->pacer = new FramePacer(s->view);
    // The stepped clock runs its frames back to back: every frame ends with
    // its drawing (Runtime::step).
    s->pacer->setRunning(options.steppedClock);

    auto& c = clock();
    s->frameTimer = new QTimer(s->view);
    s->frameTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(s->frameTimer, &QTimer::timeout, [s] {
        auto& ck = clock();
        const double nowReal = realClock().elapsed();
        // App time follows real time, also across a sleep until a timer.
        double dt = nowReal - s->lastFrameAt;
        if (dt < 0) dt = 0;
        s->lastFrameAt = nowReal;
        s->pacer->beginFrame();
        ck.frame(dt);
        if (!ck.busy()) {
            s->frameTimer->stop();
        } else if (ck.tweens.empty()) {
            // Only timers pending: sleep until the next one is due.
            double wait = ck.nextDue() - ck.appTime;
            s->frameTimer->start(int(std::clamp(wait, 1000.0 / s->options.fps, 60000.0)));
        } else {
            s->frameTimer->start(int(1000 / s->options.fps));
        }
        // Frames run while the timer ticks at the frame rate; asleep until a
        // timer or stopped, changes draw as they come.
        s->pacer->setRunning(s->frameTimer->isActive() && s->frameTimer->interval() <= int(1000 / s->options.fps));
        s->pacer->endFrame();
    });
    c.wakeHook = [s] {
        if (s->options.steppedClock) return;
        if (!s->frameTimer->isActive() || s->frameTimer->interval() > 1000 / s->options.fps) {
            s->lastFrameAt = realClock().elapsed();
            s->frameTimer->start(int(1000 / s->options.fps));
        }
        s->pacer->setRunning(true);
    };
    c.onAfterFrame = [] {
        syncNative();
    };
    if (options.headless) s->view->show();  // on the offscreen platform: nothing appears
}

// The runtime ends in a defined order, everything of it gone before the Qt
// application that carries it: what the app asked for (exit event, captures
// in progress), then the screens and the system layer, the services (HTTP,
// secure store, temporary folder), the widgets (web views among them) and the
// images and items drawn, and last the application. A display object still
// held elsewhere (a static of the program) is detached from everything by
// then and goes harmlessly whenever its holder lets it go. A new runtime can
// be made afterwards.
Runtime::~Runtime() {
    auto* s = g_state;
    fireSystemEvent("applicationExit");
    waitForCaptures();  // files captured just before exit are still written
    reset();
    shutdownServices();
    // Widgets removed by the reset (web views, fields' editors) go now, not
    // with a loop that never runs again. Nothing else queued is run: the
    // app that queued it may be gone already.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto& c = clock();
    c.wakeHook = nullptr;
    c.onAfterFrame = nullptr;
    s->fields.clear();
    s->webViews.clear();
    s->keyHandler = nullptr;
    delete s->view;  // its widgets and the frame timer with it
    s->view = nullptr;
    // The stage and system layer delete their items (their children held
    // elsewhere are detached first), so the scene deletes none of them again.
    s->stage.reset();
    s->system.reset();
    s->keyboard.reset();
    delete s->nativeLayer;
    s->nativeLayer = nullptr;
    s->scene.reset();
    dropImageCache();  // pixmaps go before the application
    s->app.reset();
    g_state = nullptr;
    g_runtime = nullptr;
    delete s;
}

Runtime& Runtime::instance() { return *g_runtime; }

int Runtime::exec() {
    auto* s = g_state;
    fireSystemEvent("applicationStart");
    // The status bar is otherwise built after the first clock frame, a frame
    // after the window's first paint: the first frame on screen has it.
    updateStatusBar();
    s->view->show();
    s->view->setFocus();
    return s->app->exec();
}

void Runtime::processEvents(int waitMs) {
    FrameWork work(g_state->frameMeter);
    if (waitMs > 0) {
        // Wait the whole time, handling events as they come (sleeping when none do).
        QEventLoop loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
    // Objects handed to deleteLater (a removed web view with its page and
    // renderer process) go only when an event loop returns to them; with the
    // stepped clock no loop does, so they are deleted here, between frames.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Runtime::step(double ms) {
    auto* s = g_state;
    const double frame = 1000.0 / s->options.fps;
    double left = ms;
    // What came in since the last frame (input, answers) is handled in the
    // next one; what it changes is drawn at that frame's end.
    s->pacer->beginFrame();
    processEvents();
    while (left > 1e-6) {
        const double dt = std::min(frame, left);
        clock().openFrame();
        // Let network answers and pictures being decoded that are already under way arrive.
        QElapsedTimer waited;
        waited.start();
        while ((http().inFlight() > 0 || webLoading() || imagesDecoding() > 0) && waited.elapsed() < 25)
            processEvents(5);
        {
            FrameWork work(s->frameMeter);
            clock().frame(dt);
        }
        // Draws what the frame changed: a frame ends with its drawing.
        s->pacer->endFrame();
        processEvents();
        s->pacer->beginFrame();
        s->frameMeter.closeFrame();
        left -= dt;
    }
}

long Runtime::framesDrawn() const { return clock().frames; }

double Runtime::drawFrame() {
    QElapsedTimer t;
    t.start();
    const auto& d = device();
    static QImage surface;
    const int w = int(d.contentWidth * 2), h = int(d.contentHeight * 2);
    if (surface.width() != w || surface.height() != h) surface = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&surface);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    g_state->scene->render(&p, QRectF(0, 0, w, h), QRectF(0, 0, d.contentWidth, d.contentHeight));
    p.end();
    return t.nsecsElapsed() / 1e6;
}

void Runtime::reset() {
    auto& c = clock();
    scenes().reset();
    resetNative();
    stage().removeAll();
    for (auto& t : c.timers) t->cancelled = true;
    c.timers.clear();
    c.tweens.clear();
    c.frameCallbacks.clear();
    scrollersMoving() = 0;
    g_state->touch = {};
    accessibilityChanged();
}

bool Runtime::setDevice(const std::string& name) {
    if (!deviceProfile(name)) return false;
    initDevice(name);
    const auto& d = device();
    auto* s = g_state;
    s->scene->setSceneRect(0, 0, d.contentWidth, d.contentHeight);
    s->view->setFixedSize(int(std::ceil(d.contentWidth * s->viewScale)), int(std::ceil(d.contentHeight * s->viewScale)));
    s->view->setWindowTitle(QString::fromStdString(appIdentity().windowTitle + " — " + d.profile));
    return true;
}

void Runtime::setDocumentsDir(const std::string& dir) {
    initFiles(dir, files::tempDir(), files::resourceDir());
}

bool Runtime::scrolling() const { return scrollersMoving() > 0; }

namespace detail {
bool appMoving() {
    return http().inFlight() > 0 || !clock().tweens.empty() || scenes().transitioning() || scrollersMoving() > 0 ||
           imagesDecoding() > 0;
}
}  // namespace detail

void Runtime::touch(int phase, double x, double y) {
    FrameWork work(g_state->frameMeter);
    dispatchTouch(phase, x, y);
}

void Runtime::key(const std::string& name, const std::string& phase) {
    FrameWork work(g_state->frameMeter);
    SimView::deliverKey(name, phase);
}

}  // namespace engine
