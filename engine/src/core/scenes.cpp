// The scene manager: screens by name, built once, shown with transitions;
// one overlay at a time above them.
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/clock.h>
#include <engine/platform.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <cstdint>
#include <map>
#include <optional>

namespace engine {

struct SceneManager::Impl {
    std::map<std::string, Factory> factories{};
    std::map<std::string, std::unique_ptr<Scene>> built{};
    std::map<std::string, std::any> variables{};
    GroupPtr layer{}, sceneLayer{}, overlayLayer{};
    std::shared_ptr<Rect> modalBlocker{};
    std::string current{}, overlay{};

    // The screen change under way. Finishing it takes it out of here first,
    // so the lifecycle calls it makes may start the next change at once.
    struct Change {
        Scene* old = nullptr;
        Scene* next = nullptr;
        GroupPtr oldView{}, nextView{};
        Params params{};
        TimerHandle backstop{};
    };
    std::optional<Change> change{};
    // The overlay moving in (showing) or out (hiding).
    struct OverlayMove {
        Scene* scene = nullptr;
        bool showing = false;
        Params params{};
        TimerHandle backstop{};
    };
    std::optional<OverlayMove> overlayMove{};
    // Bumped whenever a change or overlay move starts, ends or is dropped: a
    // tween or timer callback of a movement that already ended does nothing.
    std::uint64_t changeGeneration = 0, overlayGeneration = 0;

    Scene& ensure(const std::string& name, const Params& params, Group& into) {
        auto it = built.find(name);
        if (it != built.end()) return *it->second;
        auto scene = factories.at(name)();
        scene->view_ = Group::make(&into);
        scene->view_->setName("scene:" + name);
        scene->name_ = name;
        Scene& ref = *scene;
        built[name] = std::move(scene);
        ref.onCreate(params);
        return ref;
    }

    void ensureLayers() {
        if (layer) return;
        layer = Group::make(nullptr);
        layer->setName("scenes");
        stage().insert(0, layer);
        sceneLayer = Group::make(layer);
        overlayLayer = Group::make(layer);
        const auto& d = device();
        modalBlocker = Rect::make(overlayLayer, {.x = d.contentWidth / 2, .y = d.contentHeight / 2,
                                                 .width = d.contentWidth * 3, .height = d.contentHeight * 3,
                                                 .fill = Color{0, 0, 0, 0}});
        modalBlocker->setHitTestable(true);
        modalBlocker->onTouch([](const TouchEvent&) { return true; });
        modalBlocker->onTap([] {});
        modalBlocker->setVisible(false);
        modalBlocker->setName("modalBlocker");
        modalBlocker->setAccessibleRole(AccessibleRole::Hidden);
    }

    // Completes the running screen change at once: both views at rest, the
    // old one hidden, then afterHide (old) and afterShow (new).
    void finishChange() {
        if (!change) return;
        Change c = std::move(*change);
        change.reset();
        ++changeGeneration;
        c.backstop.cancel();
        cancelTweens(c.nextView);
        place(*c.nextView, 0, 0, 1);
        if (c.oldView) {
            cancelTweens(c.oldView);
            c.oldView->setVisible(false);
            place(*c.oldView, 0, 0, 1);
        }
        if (c.old) c.old->afterHide();
        c.next->afterShow(c.params);
    }

    // Completes the overlay's movement at once.
    void finishOverlayMove() {
        if (!overlayMove) return;
        OverlayMove mv = std::move(*overlayMove);
        overlayMove.reset();
        ++overlayGeneration;
        mv.backstop.cancel();
        cancelTweens(mv.scene->viewPtr());
        if (mv.showing) {
            place(mv.scene->view(), 0, 0, 1);
            mv.scene->afterShow(mv.params);
        } else {
            hiddenOverlay(*mv.scene);
        }
    }

    // The end of an overlay's hiding: out of sight, the blocker down unless
    // another overlay came up meanwhile.
    void hiddenOverlay(Scene& ov) {
        ov.view().setVisible(false);
        place(ov.view(), 0, 0, 1);
        if (overlay.empty()) modalBlocker->setVisible(false);
        ov.afterHide();
    }

    static void place(Group& v, double x, double y, double a) {
        v.setPosition(x, y);
        v.setAlpha(a);
    }
};

namespace {
struct Motion {
    double fromX = 0, fromY = 0, toX = 0, toY = 0, fromA = 1, toA = 1, delay = 0, time = 0;
};
// Start and end of the incoming and outgoing views for an effect.
void effectMotions(const std::string& e, double time, Motion& in, Motion& out) {
    const double W = device().contentWidth, H = device().contentHeight;
    in.time = out.time = time;
    if (e == "slideLeft") { in.fromX = W; out.toX = -W; }
    else if (e == "slideRight") { in.fromX = -W; out.toX = W; }
    else if (e == "slideUp") { in.fromY = H; out.toY = -H; }
    else if (e == "slideDown") { in.fromY = -H; out.toY = H; }
    else if (e == "fromRight") { in.fromX = W; }
    else if (e == "fromLeft") { in.fromX = -W; }
    else if (e == "fromTop") { in.fromY = -H; }
    else if (e == "fromBottom") { in.fromY = H; }
    else if (e == "crossFade") { in.fromA = 0; out.toA = 0; }
    else if (e == "fade") {
        out.toA = 0; out.time = time / 2;
        in.fromA = 0; in.delay = time / 2; in.time = time / 2;
    }
}
void place(Group& v, double x, double y, double a) { SceneManager::Impl::place(v, x, y, a); }
// A movement's tween ends it; should the tween never finish (its view's tweens
// cancelled by someone else), this much after its planned end a timer does.
constexpr double backstopMargin = 250;
}  // namespace

void SceneManager::add(const std::string& name, Factory factory) { impl_->factories[name] = std::move(factory); }
bool SceneManager::known(const std::string& name) const { return impl_->factories.count(name) > 0; }

void SceneManager::gotoScene(const std::string& name, SceneOptions options) {
    auto& m = *impl_;
    if (!m.factories.count(name)) return;
    m.ensureLayers();
    // A screen asked for while another slides in replaces it: the running
    // change completes at once (its lifecycle calls included), then this one
    // starts from where it left the screens.
    m.finishChange();
    if (!m.overlay.empty()) hideOverlay("", 0);

    Scene* old = m.current.empty() ? nullptr : m.built[m.current].get();
    Scene& next = m.ensure(name, options.params, *m.sceneLayer);
    const Params params = options.params;
    if (old == &next) {
        // Showing the screen on display again: it hides and shows in place.
        old->beforeHide();
        old->afterHide();
        next.beforeShow(params);
        next.afterShow(params);
        return;
    }
    if (old) old->beforeHide();
    m.current = name;
    next.view().toFront();
    next.view().setVisible(true);
    next.beforeShow(params);
    if (m.current != name || m.change) {
        // beforeShow asked for another screen, which took over; the screen
        // this call was leaving is gone too unless that one is it.
        if (old && m.current != old->name()) {
            cancelTweens(old->viewPtr());
            old->view().setVisible(false);
            place(old->view(), 0, 0, 1);
            old->afterHide();
        }
        return;
    }

    Motion in, out;
    const bool animated = options.time > 0 && !options.effect.empty();
    if (animated) effectMotions(options.effect, options.time, in, out);
    auto oldView = old ? old->viewPtr() : nullptr;
    auto nextView = next.viewPtr();
    m.change = Impl::Change{.old = old, .next = &next, .oldView = oldView, .nextView = nextView, .params = params};
    const std::uint64_t generation = ++m.changeGeneration;
    if (!animated) {
        m.finishChange();
        return;
    }
    auto finish = [this, generation] {
        if (impl_->change && impl_->changeGeneration == generation) impl_->finishChange();
    };
    place(*nextView, in.fromX, in.fromY, in.fromA);
    if (oldView) {
        place(*oldView, 0, 0, 1);
        tween(oldView, {.x = out.toX, .y = out.toY, .alpha = out.toA, .time = out.time, .easing = Easing::OutQuad});
    }
    tween(nextView, {.x = 0.0, .y = 0.0, .alpha = 1.0, .time = in.time, .delay = in.delay,
                     .easing = Easing::OutQuad, .onComplete = finish});
    m.change->backstop = timer(std::max(in.delay + in.time, out.time) + backstopMargin, finish);
}

void SceneManager::showOverlay(const std::string& name, SceneOptions options) {
    auto& m = *impl_;
    if (!m.factories.count(name)) return;
    m.ensureLayers();
    // An overlay still moving in or out comes to rest first.
    m.finishOverlayMove();
    if (!m.overlay.empty()) hideOverlay("", 0);
    Scene& ov = m.ensure(name, options.params, *m.overlayLayer);
    m.overlay = name;
    m.modalBlocker->setVisible(options.isModal);
    m.modalBlocker->toFront();
    ov.view().toFront();
    ov.view().setVisible(true);
    const Params params = options.params;
    ov.beforeShow(params);
    if (m.overlay != name || m.overlayMove) return;  // beforeShow hid it or showed another
    Motion in, out;
    const bool animated = options.time > 0 && !options.effect.empty();
    if (!animated) {
        place(ov.view(), 0, 0, 1);
        ov.afterShow(params);
        return;
    }
    effectMotions(options.effect, options.time, in, out);
    place(ov.view(), in.fromX, in.fromY, in.fromA);
    m.overlayMove = Impl::OverlayMove{.scene = &ov, .showing = true, .params = params};
    const std::uint64_t generation = ++m.overlayGeneration;
    auto finish = [this, generation] {
        if (impl_->overlayMove && impl_->overlayGeneration == generation) impl_->finishOverlayMove();
    };
    tween(ov.viewPtr(), {.x = 0.0, .y = 0.0, .alpha = 1.0, .time = in.time, .delay = in.delay,
                         .easing = Easing::OutQuad, .onComplete = finish});
    m.overlayMove->backstop = timer(in.delay + in.time + backstopMargin, finish);
}

void SceneManager::hideOverlay(const std::string& effect, double time) {
    auto& m = *impl_;
    // One still sliding in arrives (afterShow) before it leaves; one already
    // leaving finishes leaving.
    m.finishOverlayMove();
    if (m.overlay.empty()) return;
    Scene* ov = m.built[m.overlay].get();
    m.overlay.clear();
    cancelTweens(ov->viewPtr());
    ov->beforeHide();
    if (!m.overlay.empty() || m.overlayMove) {
        // beforeHide showed an overlay; this one leaves at once unless it is that one.
        if (m.overlay != ov->name()) m.hiddenOverlay(*ov);
        return;
    }
    if (effect.empty() || time <= 0) {
        m.hiddenOverlay(*ov);
        return;
    }
    Motion in, out;
    effectMotions(effect, time, in, out);
    // The overlay leaves the way an outgoing screen would.
    if (effect == "fade") out.time = time;
    if (effect == "fromRight" || effect == "slideLeft") out.toX = -device().contentWidth;
    if (effect == "slideRight" || effect == "fromLeft") out.toX = device().contentWidth;
    if (effect == "slideDown" || effect == "fromTop") out.toY = device().contentHeight;
    if (effect == "slideUp" || effect == "fromBottom") out.toY = device().contentHeight;
    m.overlayMove = Impl::OverlayMove{.scene = ov, .showing = false};
    const std::uint64_t generation = ++m.overlayGeneration;
    auto finish = [this, generation] {
        if (impl_->overlayMove && impl_->overlayGeneration == generation) impl_->finishOverlayMove();
    };
    tween(ov->viewPtr(), {.x = out.toX, .y = out.toY, .alpha = out.toA, .time = out.time, .easing = Easing::OutQuad,
                          .onComplete = finish});
    m.overlayMove->backstop = timer(out.time + backstopMargin, finish);
}

std::string SceneManager::currentName() const { return impl_->current; }
std::string SceneManager::overlayName() const { return impl_->overlay; }
Scene* SceneManager::scene(const std::string& name) const {
    auto it = impl_->built.find(name);
    return it == impl_->built.end() ? nullptr : it->second.get();
}
bool SceneManager::transitioning() const { return impl_->change.has_value() || impl_->overlayMove.has_value(); }

namespace detail {
const DisplayObject* leavingView() {
    auto* m = scenes().impl_;
    if (m->change && m->change->oldView) return m->change->oldView.get();
    if (m->overlayMove && !m->overlayMove->showing && m->overlayMove->scene) return m->overlayMove->scene->viewPtr().get();
    return nullptr;
}
}  // namespace detail
void SceneManager::reset() {
    auto& m = *impl_;
    for (auto& [name, scene] : m.built) scene->onDestroy();
    for (auto& [name, scene] : m.built)
        if (scene->view_) scene->view_->removeSelf();
    m.built.clear();
    m.factories.clear();
    m.variables.clear();
    if (m.layer) m.layer->removeSelf();
    m.layer = m.sceneLayer = m.overlayLayer = nullptr;
    m.modalBlocker = nullptr;
    m.current.clear();
    m.overlay.clear();
    if (m.change) m.change->backstop.cancel();
    if (m.overlayMove) m.overlayMove->backstop.cancel();
    m.change.reset();
    m.overlayMove.reset();
    ++m.changeGeneration;
    ++m.overlayGeneration;
}

void SceneManager::setVariable(const std::string& key, std::any value) { impl_->variables[key] = std::move(value); }
const std::any* SceneManager::variable(const std::string& key) const {
    auto it = impl_->variables.find(key);
    return it == impl_->variables.end() ? nullptr : &it->second;
}

SceneManager& scenes() {
    static SceneManager::Impl impl;
    static SceneManager manager(&impl);
    return manager;
}

}  // namespace engine
