// Screen readers see the drawing through Qt's accessibility. The simulator
// view's interface lists what a reader may reach: every shown object with a
// tap handler (or a labelled touch handler, as buttons have), every drawn
// table row, every text field, each with a role, a name and a press action
// that does what a tap does; and every other shown text as static text. The
// list is in reading order, which is also the focus order. What lies off
// screen, is clipped away or under something that takes its touches is left
// out, so an overlay (an alert, a popup, a modal screen, the keyboard's field)
// takes the focus, and the focus goes back to where it was when it closes.
#include <engine/accessibility.h>

#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/native.h>
#include <engine/platform.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsView>
#include <QTimer>
#include <algorithm>
#include <map>
#include <unordered_map>

namespace engine {

std::string roleWord(AccessibleRole role) {
    switch (role) {
    case AccessibleRole::Button: return "button";
    case AccessibleRole::Link: return "link";
    case AccessibleRole::CheckBox: return "check box";
    case AccessibleRole::Tab: return "tab";
    case AccessibleRole::TextField: return "text field";
    case AccessibleRole::PasswordField: return "password field";
    case AccessibleRole::StaticText: return "static text";
    case AccessibleRole::List: return "list";
    case AccessibleRole::ScrollArea: return "scroll area";
    case AccessibleRole::Automatic:
    case AccessibleRole::Hidden: break;
    }
    return "static text";
}

namespace detail {

namespace {

bool shownSelf(const ObjectImpl& o) { return o.visible && !o.removed && o.alpha >= 0.02; }

bool hasTap(const ObjectImpl& o) { return o.tap || o.tapAt || o.tapThrough; }

bool within(const DisplayObject* inner, const DisplayObject* outer) {
    for (const DisplayObject* p = inner; p; p = p->parent())
        if (p == outer) return true;
    return false;
}

// The object's box cut to the screen and to every clipping parent.
QRectF visiblePart(const DisplayObject& o) {
    const Bounds b = o.contentBounds();
    const auto& d = device();
    QRectF r = QRectF(b.xMin, b.yMin, b.width(), b.height()) & QRectF(0, 0, d.contentWidth, d.contentHeight);
    for (const Group* p = o.parent(); p && !r.isEmpty(); p = p->parent()) {
        const auto& pi = p->impl();
        if (pi.clipW <= 0 || pi.clipH <= 0) continue;
        const QPointF c = pi.item->sceneTransform().map(QPointF(0, 0));
        r &= QRectF(c.x() - pi.clipW / 2, c.y() - pi.clipH / 2, pi.clipW, pi.clipH);
    }
    return r;
}

std::string ownText(const DisplayObject& o) {
    const auto& oi = o.impl();
    if (!oi.label.empty()) return oi.label;
    if (auto* f = dynamic_cast<const TextField*>(&o)) return f->placeholder();
    return oi.textContent();
}

struct Placed {
    QRectF box;
    std::size_t index;  // into the caller's list
};

// Reading order: lines from the top, each line from the left. An item joins
// the line whose first item's height holds its vertical centre.
std::vector<std::size_t> readingOrder(std::vector<Placed> items) {
    std::stable_sort(items.begin(), items.end(), [](const Placed& a, const Placed& b) {
        return a.box.top() < b.box.top() || (a.box.top() == b.box.top() && a.box.left() < b.box.left());
    });
    std::vector<std::size_t> out;
    std::size_t i = 0;
    while (i < items.size()) {
        const QRectF& first = items[i].box;
        std::size_t j = i + 1;
        while (j < items.size() && items[j].box.center().y() <= first.bottom()) ++j;
        std::stable_sort(items.begin() + long(i), items.begin() + long(j),
                         [](const Placed& a, const Placed& b) { return a.box.left() < b.box.left(); });
        for (std::size_t k = i; k < j; ++k) out.push_back(items[k].index);
        i = j;
    }
    return out;
}

// A group's name: the texts (and labels) shown inside it, in reading order.
std::string textsInside(const ObjectPtr& group) {
    std::vector<std::string> texts;
    std::vector<Placed> placed;
    std::function<void(const ObjectPtr&)> walk = [&](const ObjectPtr& o) {
        const auto& oi = o->impl();
        if (!shownSelf(oi)) return;
        if (!oi.isGroup || !oi.label.empty()) {
            const std::string t = ownText(*o);
            const QRectF box = visiblePart(*o);
            if (!t.empty() && !box.isEmpty()) {
                placed.push_back({box, texts.size()});
                texts.push_back(t);
            }
            if (!oi.label.empty()) return;  // a labelled group speaks for what it holds
        }
        for (const auto& c : oi.children) walk(c);
    };
    for (const auto& c : group->impl().children) walk(c);
    std::string name;
    for (std::size_t i : readingOrder(placed)) name += (name.empty() ? "" : "，") + texts[i];
    return name;
}

// Whether a screen reader may press the object: a tap handler, a table row,
// a text field, or a touch handler with a label (a button); scrolling views
// and unlabelled touch surfaces (swipes, blockers) are not controls.
bool pressable(const DisplayObject& o) {
    const auto& oi = o.impl();
    if (oi.a11yRole == AccessibleRole::Hidden || oi.scrollContainer) return false;
    if (oi.a11yPress || hasTap(oi) || dynamic_cast<const TextField*>(&o)) return true;
    return oi.touch && !oi.scrollContainer && (!oi.label.empty() || oi.a11yRole != AccessibleRole::Automatic);
}

bool isField(AccessibleRole role) { return role == AccessibleRole::TextField || role == AccessibleRole::PasswordField; }

AccessibleRole roleOf(const DisplayObject& o, bool canPress) {
    const auto& oi = o.impl();
    // A password is a password on every screen: no role given to the field
    // can make a reader speak what is typed into it.
    if (auto* f = dynamic_cast<const TextField*>(&o); f && f->secure()) return AccessibleRole::PasswordField;
    if (oi.a11yRole != AccessibleRole::Automatic) return oi.a11yRole;
    if (dynamic_cast<const TextField*>(&o)) return AccessibleRole::TextField;
    if (!canPress) return AccessibleRole::StaticText;
    if (!oi.isGroup && !oi.textContent().empty()) return AccessibleRole::Link;
    return AccessibleRole::Button;
}

struct Snapshot {
    std::vector<AccessibleNode> nodes{};
    std::vector<QPointF> points{};  // where each node's press lands
    std::vector<const DisplayObject*> covered{};  // controls on screen that something lies over
};

class Exposure {
public:
    Snapshot take() {
        order_.clear();
        int n = 0;
        std::function<void(const ObjectPtr&)> number = [&](const ObjectPtr& o) {
            order_[o.get()] = n++;
            for (const auto& c : o->impl().children) number(c);
        };
        number(rt().stage);
        number(rt().system);
        found_ = {};
        scrollers_ = {};
        leaving_ = leavingView();
        walk(rt().stage, false);
        walk(rt().system, false);
        dropCaptions();
        std::vector<Placed> placed;
        for (std::size_t i = 0; i < found_.nodes.size(); ++i) {
            const Bounds& b = found_.nodes[i].box;
            placed.push_back({QRectF(b.xMin, b.yMin, b.width(), b.height()), i});
        }
        Snapshot out;
        out.covered = std::move(found_.covered);
        for (std::size_t i : readingOrder(placed)) {
            out.nodes.push_back(found_.nodes[i]);
            out.points.push_back(found_.points[i]);
        }
        for (std::size_t i = 0; i < scrollers_.nodes.size(); ++i) {
            out.nodes.push_back(scrollers_.nodes[i]);
            out.points.push_back(scrollers_.points[i]);
        }
        return out;
    }

private:
    // A text drawn over a control whose name holds it (a tab's or a chip's
    // caption beside its labelled hit area) is that control's, not a text
    // of its own.
    void dropCaptions() {
        Snapshot kept;
        kept.covered = std::move(found_.covered);
        for (std::size_t i = 0; i < found_.nodes.size(); ++i) {
            const AccessibleNode& n = found_.nodes[i];
            const QPointF c = found_.points[i];
            const bool caption = !n.pressable && std::any_of(found_.nodes.begin(), found_.nodes.end(), [&](const AccessibleNode& p) {
                return p.pressable && p.box.contains(c.x(), c.y()) && p.name.find(n.name) != std::string::npos;
            });
            if (caption) continue;
            kept.nodes.push_back(n);
            kept.points.push_back(c);
        }
        found_ = std::move(kept);
    }
    // Whether something unrelated that takes touches lies above the object
    // at the point: the object is covered there. An object that may let a
    // tap through (the cover that ends editing) covers nothing.
    bool covered(const ObjectPtr& o, const QPointF& p) const {
        const int mine = rank(o.get());
        for (bool forTap : {false, true})
            for (const auto& x : objectsAt(p.x(), p.y(), forTap)) {
                if (within(x.get(), o.get()) || within(o.get(), x.get()) || x->impl().tapThrough) continue;
                if (rank(x.get()) > mine) return true;
            }
        return false;
    }
    int rank(const DisplayObject* o) const {
        auto it = order_.find(o);
        return it == order_.end() ? -1 : it->second;
    }
    void add(const ObjectPtr& o, AccessibleRole role, std::string name, const QRectF& box, bool canPress,
             Snapshot* into = nullptr) {
        AccessibleNode node;
        node.object = o;
        node.role = role;
        node.name = std::move(name);
        node.box = {box.left(), box.top(), box.right(), box.bottom()};
        node.pressable = canPress;
        const auto& oi = o->impl();
        node.checked = oi.a11yChecked && oi.a11yChecked();
        node.scrollable = bool(oi.a11yScroll);
        Snapshot& s = into ? *into : found_;
        s.nodes.push_back(std::move(node));
        s.points.push_back(box.center());
    }
    // `folded`: a pressable group above speaks the texts of this subtree.
    void walk(const ObjectPtr& o, bool folded) {
        const auto& oi = o->impl();
        if (!shownSelf(oi) || oi.a11yRole == AccessibleRole::Hidden || o.get() == leaving_) return;
        const bool canPress = pressable(*o);
        if (oi.a11yScroll) {
            const QRectF box = visiblePart(*o);
            if (!box.isEmpty() && !covered(o, box.center()))
                add(o, oi.a11yRole == AccessibleRole::Automatic ? AccessibleRole::ScrollArea : oi.a11yRole, oi.label, box,
                    false, &scrollers_);
        }
        if (canPress) {
            const QRectF box = visiblePart(*o);
            // A field being edited stays in reach under the cover that ends editing.
            auto* field = dynamic_cast<const TextField*>(o.get());
            if (box.isEmpty()) {
            } else if ((field && field->focused()) || !covered(o, box.center())) {
                std::string name = ownText(*o);
                if (name.empty() && oi.isGroup) name = textsInside(o);
                add(o, roleOf(*o, true), std::move(name), box, true);
            } else {
                found_.covered.push_back(o.get());
            }
            folded = folded || oi.isGroup;
        } else if (!folded && !oi.isGroup) {
            std::string text = ownText(*o);
            const QRectF box = text.empty() ? QRectF() : visiblePart(*o);
            if (!box.isEmpty() && !covered(o, box.center())) add(o, roleOf(*o, false), std::move(text), box, false);
        }
        for (const auto& c : oi.children) walk(c, folded);
    }

    std::unordered_map<const DisplayObject*, int> order_{};
    Snapshot found_{}, scrollers_{};
    const DisplayObject* leaving_ = nullptr;  // a screen on its way out
};

// The list as last taken: kept until the event loop turns (a reader asks for
// each child in turn within one request), or until input or a press.
struct Cache {
    Snapshot snapshot{};
    bool valid = false;
    bool invalidationPosted = false;
    std::weak_ptr<DisplayObject> focus{};
    std::vector<std::weak_ptr<DisplayObject>> returnTo{};  // where the focus goes back to, innermost last
    std::vector<std::weak_ptr<DisplayObject>> lastExposed{};  // the list taken before
    std::map<const DisplayObject*, std::pair<QAccessible::Id, std::weak_ptr<DisplayObject>>> interfaces{};
};
Cache& cache() {
    static Cache c;
    return c;
}

void moveFocus(Snapshot& s);

const Snapshot& current() {
    auto& c = cache();
    if (!c.valid) {
        c.snapshot = runtimeExists() ? Exposure().take() : Snapshot{};
        moveFocus(c.snapshot);
        c.valid = true;
        if (!c.invalidationPosted && runtimeExists()) {
            c.invalidationPosted = true;
            QTimer::singleShot(0, [] {
                cache().valid = false;
                cache().invalidationPosted = false;
            });
        }
    }
    return c.snapshot;
}

int indexOf(const Snapshot& s, const DisplayObject* o) {
    for (std::size_t i = 0; i < s.nodes.size(); ++i)
        if (s.nodes[i].object.lock().get() == o) return int(i);
    return -1;
}

bool press(const ObjectPtr& o, const QPointF& p) {
    if (scenes().transitioning()) return false;  // screens take no touches while they move
    auto& oi = o->impl();
    if (auto f = std::dynamic_pointer_cast<TextField>(o)) {
        f->focus();
        return true;
    }
    if (oi.a11yPress) {
        auto f = oi.a11yPress;
        f();
        return true;
    }
    // As a touch released in place: the touch phases, then the tap.
    if (auto h = oi.touch) {
        if (h({TouchEvent::Phase::Began, p.x(), p.y(), p.x(), p.y(), 1}) && !o->removed())
            if (auto h2 = o->impl().touch) h2({TouchEvent::Phase::Ended, p.x(), p.y(), p.x(), p.y(), 1});
    }
    if (o->removed()) return true;
    if (auto h = oi.tapAt) h(p.x(), p.y());
    else if (auto t = oi.tap) t();
    else if (auto t2 = oi.tapThrough) t2();
    return true;
}

// The focus: a focused text field has it; else it stays on its object while
// that is exposed. When it is not (an overlay covers it, its screen went), it
// is kept to return to and the first pressable object takes the focus; when
// an object kept so is exposed again and the focus is not, it comes back.
// An overlay that covers controls seen before (a panel, a menu) takes the
// focus even where it leaves the focused object in sight: its first new
// control has it, and the focus comes back when it closes.
void remember(Cache& c, const std::shared_ptr<DisplayObject>& o) {
    std::erase_if(c.returnTo, [&](const std::weak_ptr<DisplayObject>& w) { return w.expired() || w.lock() == o; });
    c.returnTo.push_back(o);
    if (c.returnTo.size() > 32) c.returnTo.erase(c.returnTo.begin());
}

void moveFocus(Snapshot& s) {
    auto& c = cache();
    auto exposed = [&](const std::shared_ptr<DisplayObject>& o) { return o && indexOf(s, o.get()) >= 0; };
    auto seenBefore = [&](const DisplayObject* o) {
        return std::any_of(c.lastExposed.begin(), c.lastExposed.end(),
                           [o](const std::weak_ptr<DisplayObject>& w) { return w.lock().get() == o; });
    };
    std::shared_ptr<DisplayObject> next = c.focus.lock();
    if (exposed(next) && std::any_of(s.covered.begin(), s.covered.end(), seenBefore)) {
        for (const auto& n : s.nodes)
            if (auto o = n.object.lock(); o && n.pressable && !seenBefore(o.get())) {
                remember(c, next);
                next = o;
                break;
            }
    }
    for (const auto& n : s.nodes)
        if (auto f = std::dynamic_pointer_cast<TextField>(n.object.lock()); f && f->focused()) next = f;
    if (!exposed(next)) {
        std::erase_if(c.returnTo, [](const std::weak_ptr<DisplayObject>& w) { return w.expired(); });
        std::shared_ptr<DisplayObject> back;
        for (auto it = c.returnTo.rbegin(); it != c.returnTo.rend() && !back; ++it)
            if (auto o = it->lock(); exposed(o)) {
                back = o;
                c.returnTo.erase(std::next(it).base(), c.returnTo.end());
            }
        if (next && !next->removed() && !back) remember(c, next);
        next = back;
        for (std::size_t i = 0; !next && i < s.nodes.size(); ++i)
            if (s.nodes[i].pressable) next = s.nodes[i].object.lock();
        if (!next && !s.nodes.empty()) next = s.nodes.front().object.lock();
    }
    c.focus = next;
    c.lastExposed.clear();
    for (auto& n : s.nodes) {
        n.focused = next && n.object.lock() == next;
        c.lastExposed.push_back(n.object);
    }
}

class ObjectAccessible;
QAccessibleInterface* interfaceFor(const ObjectPtr& o, QAccessibleInterface* parent);

class ObjectAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ObjectAccessible(std::weak_ptr<DisplayObject> o, QAccessibleInterface* parent) : object_(std::move(o)), parent_(parent) {}
    bool isValid() const override {
        auto o = object_.lock();
        return o && !o->removed();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_ ? parent_->window() : nullptr; }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        const AccessibleNode* n = node();
        if (t == QAccessible::Name) return n ? QString::fromStdString(n->name) : QString();
        if (t == QAccessible::Value)
            if (auto f = std::dynamic_pointer_cast<TextField>(object_.lock())) {
                const QString text = QString::fromStdString(f->text());
                // A password reads as bullets, one a character, as it shows.
                return f->secure() ? QString(text.size(), QChar(0x2022)) : text;
            }
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const AccessibleNode* n = node();
        auto* v = view();
        if (!n || !v) return {};
        const Bounds& b = n->box;
        const QRect r = v->mapFromScene(QRectF(b.xMin, b.yMin, b.width(), b.height())).boundingRect();
        return QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        const AccessibleNode* n = node();
        switch (n ? n->role : AccessibleRole::StaticText) {
        case AccessibleRole::Button: return QAccessible::Button;
        case AccessibleRole::Link: return QAccessible::Link;
        case AccessibleRole::CheckBox: return QAccessible::CheckBox;
        case AccessibleRole::Tab: return QAccessible::PageTab;
        case AccessibleRole::TextField:
        case AccessibleRole::PasswordField: return QAccessible::EditableText;
        case AccessibleRole::List: return QAccessible::List;
        case AccessibleRole::ScrollArea: return QAccessible::Pane;
        default: return QAccessible::StaticText;
        }
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        const AccessibleNode* n = node();
        s.invisible = !n;
        s.offscreen = !n;
        if (!n) return s;
        s.focusable = n->pressable;
        s.focused = n->focused;
        if (n->role == AccessibleRole::CheckBox) {
            s.checkable = true;
            s.checked = n->checked;
        }
        if (n->role == AccessibleRole::Tab) {
            s.selectable = true;
            s.selected = n->checked;
        }
        if (isField(n->role)) s.editable = true;
        // On the desktop's bus an editable text with this state is a
        // "password text", which readers neither echo nor read out.
        if (n->role == AccessibleRole::PasswordField) s.passwordEdit = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }
    QStringList actionNames() const override {
        const AccessibleNode* n = node();
        if (n && n->scrollable) return {scrollDownAction(), scrollUpAction()};
        if (!n || !n->pressable) return {};
        return {isField(n->role) ? setFocusAction() : pressAction()};
    }
    void doAction(const QString& name) override {
        const AccessibleNode* n = node();
        if (!n || !actionNames().contains(name)) return;
        if (name == scrollDownAction() || name == scrollUpAction()) scrollAccessible(*n, name == scrollDownAction() ? 1 : -1);
        else pressAccessible(*n);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // The object's entry in the current list; null when it is not exposed.
    const AccessibleNode* node() const {
        auto o = object_.lock();
        if (!o || !runtimeExists()) return nullptr;
        const Snapshot& s = current();
        const int i = indexOf(s, o.get());
        return i < 0 ? nullptr : &s.nodes[std::size_t(i)];
    }
    std::weak_ptr<DisplayObject> object_{};
    QAccessibleInterface* parent_{};
};

QAccessibleInterface* interfaceFor(const ObjectPtr& o, QAccessibleInterface* parent) {
    auto& cache = detail::cache().interfaces;
    auto it = cache.find(o.get());
    if (it != cache.end() && it->second.second.lock() == o) return QAccessible::accessibleInterface(it->second.first);
    if (it != cache.end()) QAccessible::deleteAccessibleInterface(it->second.first);
    auto* iface = new ObjectAccessible(o, parent);
    const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
    cache[o.get()] = {id, o};
    return iface;
}

// Interfaces of objects that are gone are released.
void releaseGone() {
    auto& cache = detail::cache().interfaces;
    for (auto it = cache.begin(); it != cache.end();) {
        if (it->second.second.expired()) {
            QAccessible::deleteAccessibleInterface(it->second.first);
            it = cache.erase(it);
        } else {
            ++it;
        }
    }
}

// The view's own interface lists the exposed objects as its children. While
// a reader listens, the list is looked at a few times a second, and readers
// are told what appeared, what went and where the focus is.
class StageAccessible : public QAccessibleWidget {
public:
    explicit StageAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client, QString::fromStdString(appIdentity().accessibleName)) {
        poll_ = new QTimer(w);
        poll_->setInterval(150);
        QObject::connect(poll_, &QTimer::timeout, [this] { watch(); });
    }
    int childCount() const override {
        listen();
        return int(current().nodes.size());
    }
    QAccessibleInterface* child(int index) const override {
        const Snapshot& s = current();
        if (index < 0 || index >= int(s.nodes.size())) return nullptr;
        auto o = s.nodes[std::size_t(index)].object.lock();
        return o ? interfaceFor(o, const_cast<StageAccessible*>(this)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const Snapshot& s = current();
        for (int i = 0; i < int(s.nodes.size()); ++i) {
            auto o = s.nodes[std::size_t(i)].object.lock();
            if (o && interfaceFor(o, const_cast<StageAccessible*>(this)) == child) return i;
        }
        return -1;
    }
    QAccessibleInterface* focusChild() const override {
        auto f = cache().focus.lock();
        return f && indexOf(current(), f.get()) >= 0 ? interfaceFor(f, const_cast<StageAccessible*>(this)) : nullptr;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        auto* v = view();
        if (!v) return nullptr;
        const QPointF p = v->mapToScene(v->viewport()->mapFromGlobal(QPoint(x, y)));
        const Snapshot& s = current();
        for (auto it = s.nodes.rbegin(); it != s.nodes.rend(); ++it) {
            const Bounds& b = it->box;
            if (b.contains(p.x(), p.y()))
                if (auto o = it->object.lock()) return interfaceFor(o, const_cast<StageAccessible*>(this));
        }
        return nullptr;
    }

private:
    // Watching starts when a reader asks for the list and stops when no
    // reader is left: an app nobody reads wakes for nothing.
    void listen() const {
        if (QAccessible::isActive() && !poll_->isActive()) poll_->start();
    }
    void watch() {
        if (!QAccessible::isActive() || !runtimeExists()) {
            poll_->stop();
            return;
        }
        cache().valid = false;
        const Snapshot& s = current();
        std::vector<std::weak_ptr<DisplayObject>> now;
        for (const auto& n : s.nodes) now.push_back(n.object);
        auto same = [](const std::weak_ptr<DisplayObject>& a, const std::weak_ptr<DisplayObject>& b) {
            return !a.owner_before(b) && !b.owner_before(a);
        };
        for (const auto& w : shown_)
            if (std::none_of(now.begin(), now.end(), [&](const auto& x) { return same(x, w); }))
                if (auto o = w.lock()) {
                    QAccessibleEvent gone(interfaceFor(o, this), QAccessible::ObjectHide);
                    QAccessible::updateAccessibility(&gone);
                }
        for (const auto& w : now)
            if (std::none_of(shown_.begin(), shown_.end(), [&](const auto& x) { return same(x, w); }))
                if (auto o = w.lock()) {
                    QAccessibleEvent came(interfaceFor(o, this), QAccessible::ObjectShow);
                    QAccessible::updateAccessibility(&came);
                }
        if (now.size() != shown_.size() || !std::equal(now.begin(), now.end(), shown_.begin(), same)) {
            QAccessibleEvent reorder(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&reorder);
        }
        shown_ = std::move(now);
        auto before = focusSent_.lock();
        auto f = cache().focus.lock();
        if (f && f != before && indexOf(s, f.get()) >= 0) {
            QAccessibleEvent focus(interfaceFor(f, this), QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
        focusSent_ = f;
        releaseGone();
    }
    QTimer* poll_{};
    std::vector<std::weak_ptr<DisplayObject>> shown_{};
    std::weak_ptr<DisplayObject> focusSent_{};
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (runtimeExists() && object == rt().view) return new StageAccessible(rt().view);
    return nullptr;
}

}  // namespace

void installAccessibility() { QAccessible::installFactory(factory); }

void accessibilityChanged() { cache().valid = false; }

}  // namespace detail

std::vector<AccessibleNode> accessibleNodes() {
    using namespace detail;
    if (!runtimeExists()) return {};
    cache().valid = false;
    return current().nodes;
}

bool scrollAccessible(const AccessibleNode& node, int direction) {
    using namespace detail;
    auto o = node.object.lock();
    if (!o || !runtimeExists() || scenes().transitioning()) return false;
    cache().valid = false;
    const Snapshot& s = current();
    const int i = indexOf(s, o.get());
    if (i < 0 || !s.nodes[std::size_t(i)].scrollable) return false;
    auto f = o->impl().a11yScroll;
    f(direction < 0 ? -1 : 1);
    cache().valid = false;
    return true;
}

bool pressAccessible(const AccessibleNode& node) {
    using namespace detail;
    auto o = node.object.lock();
    if (!o || !runtimeExists()) return false;
    cache().valid = false;
    const Snapshot& s = current();
    const int i = indexOf(s, o.get());
    if (i < 0 || !s.nodes[std::size_t(i)].pressable) return false;
    const QPointF p = s.points[std::size_t(i)];
    cache().focus = o;
    const bool done = press(o, p);
    cache().valid = false;
    return done;
}

}  // namespace engine
