// Screen readers see the drawing through Qt's accessibility: the simulator
// view exposes every shown object that can be tapped or carries a label or
// text as an accessible child (a button, or a static text) with its name and
// place on screen.
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGraphicsView>
#include <map>

namespace engine::detail {

namespace {

bool shown(const ObjectImpl& o) {
    for (const ObjectImpl* p = &o; p; p = p->parent ? &p->parent->impl() : nullptr)
        if (!p->visible || p->removed || p->alpha < 0.02) return false;
    return true;
}

class ObjectAccessible : public QAccessibleInterface {
public:
    ObjectAccessible(std::weak_ptr<DisplayObject> o, QAccessibleInterface* parent) : object_(std::move(o)), parent_(parent) {}
    bool isValid() const override { auto o = object_.lock(); return o && !o->removed(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return parent_ ? parent_->window() : nullptr; }
    QAccessibleInterface* parent() const override { return parent_; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        auto o = object_.lock();
        if (!o || (t != QAccessible::Name && t != QAccessible::Description)) return {};
        const std::string name = !o->impl().label.empty() ? o->impl().label : o->impl().textContent();
        return QString::fromStdString(name);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        auto o = object_.lock();
        auto* v = view();
        if (!o || !v) return {};
        Bounds b = o->contentBounds();
        QRect r = v->mapFromScene(QRectF(b.xMin, b.yMin, b.width(), b.height())).boundingRect();
        return QRect(v->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        auto o = object_.lock();
        return o && o->tappable() ? QAccessible::Button : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        auto o = object_.lock();
        s.invisible = !o || !shown(o->impl());
        s.focusable = o && o->tappable();
        return s;
    }
    QStringList actionNames() const { return {QAccessibleActionInterface::pressAction()}; }

private:
    std::weak_ptr<DisplayObject> object_{};
    QAccessibleInterface* parent_{};
};

// The view's own interface lists the drawn objects as its children.
class StageAccessible : public QAccessibleWidget {
public:
    explicit StageAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Client, QString::fromStdString(appIdentity().accessibleName)) {}
    int childCount() const override { return int(collect().size()); }
    QAccessibleInterface* child(int index) const override {
        auto list = collect();
        if (index < 0 || index >= int(list.size())) return nullptr;
        return interfaceFor(list[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        auto list = collect();
        for (int i = 0; i < int(list.size()); ++i)
            if (interfaceFor(list[i]) == child) return i;
        return -1;
    }

private:
    static std::vector<ObjectPtr> collect() {
        // Interfaces of objects that are gone are released first.
        auto& cache = interfaces();
        for (auto it = cache.begin(); it != cache.end();) {
            if (it->second.second.expired()) {
                QAccessible::deleteAccessibleInterface(it->second.first);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<ObjectPtr> out;
        if (!runtimeExists()) return out;
        std::function<void(const ObjectPtr&)> walk = [&](const ObjectPtr& o) {
            auto& oi = o->impl();
            if (!oi.visible || oi.removed || oi.alpha < 0.02) return;
            const bool named = !oi.label.empty() || !oi.textContent().empty();
            if (named && !oi.isGroup) out.push_back(o);
            else if (named && oi.isGroup && o->tappable()) out.push_back(o);
            for (auto& c : oi.children) walk(c);
        };
        walk(rt().stage);
        walk(rt().system);
        return out;
    }
    QAccessibleInterface* interfaceFor(const ObjectPtr& o) const {
        auto& cache = interfaces();
        auto it = cache.find(o.get());
        if (it != cache.end() && it->second.second.lock() == o) return QAccessible::accessibleInterface(it->second.first);
        auto* iface = new ObjectAccessible(o, const_cast<StageAccessible*>(this));
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(iface);
        cache[o.get()] = {id, o};
        return iface;
    }
    static std::map<const DisplayObject*, std::pair<QAccessible::Id, std::weak_ptr<DisplayObject>>>& interfaces() {
        static std::map<const DisplayObject*, std::pair<QAccessible::Id, std::weak_ptr<DisplayObject>>> m;
        return m;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (runtimeExists() && object == rt().view) return new StageAccessible(rt().view);
    return nullptr;
}

}  // namespace

void installAccessibility() { QAccessible::installFactory(factory); }

}  // namespace engine::detail
