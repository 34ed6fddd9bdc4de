// The state behind every display object: a QGraphicsItem that draws it, the
// engine-side geometry (position, anchor, scale, rotation, alpha), listeners
// and the child list of groups.
#pragma once
#include "core/kept_drawing.h"

#include <engine/display.h>

#include <QGraphicsItem>
#include <QPainter>
#include <QPixmap>
#include <functional>

namespace engine::detail {

// One item class for every kind: the kind sets its box and paint function.
class Item : public QGraphicsItem {
public:
    explicit Item(QGraphicsItem* parent = nullptr) : QGraphicsItem(parent) {
        setFlag(ItemSendsGeometryChanges);  // moves reach itemChange: kept drawings around go stale
    }
    QRectF boundingRect() const override { return paintBox; }
    void geometryChanging() { prepareGeometryChange(); }
    // The item's own drawing changed: drawn again, and kept drawings that
    // hold it are made anew.
    void update() {
        keptDrawingsChanged(this, true);
        QGraphicsItem::update();
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override {
        // Off-screen content, or content outside a kept drawing's area,
        // costs no drawing.
        if (painter && !outOfSight(*p, p->worldTransform().mapRect(paintBox))) painter(p);
    }
    // (Shown or hidden by the engine: setVisible tells; a parent's hiding
    // reaches every child here and says nothing about what they draw.)
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override {
        switch (change) {
        case ItemPositionHasChanged:
        case ItemTransformHasChanged:
        case ItemZValueHasChanged: keptDrawingsChanged(this, false); break;
        case ItemOpacityHasChanged:  // the kept pixels may hold the old opacity
        case ItemFlagsHaveChanged:
        case ItemChildAddedChange:
        case ItemChildRemovedChange: keptDrawingsChanged(this, true); break;
        default: break;
        }
        return QGraphicsItem::itemChange(change, value);
    }
    QPainterPath shape() const override {
        QPainterPath path;
        path.addRect(clipBox.isNull() ? paintBox : clipBox);
        return path;
    }
    QRectF paintBox{};  // what paint() may touch, in the item's own coordinates
    QRectF clipBox{};   // groups that clip: the clip rectangle
    std::function<void(QPainter*)> painter{};
    DisplayObject* owner = nullptr;
};

struct ObjectImpl {
    ObjectImpl();
    virtual ~ObjectImpl();

    DisplayObject* owner = nullptr;
    Item* item = nullptr;  // owned by the parent item, or by us while detached
    Group* parent = nullptr;
    bool isGroup = false;
    bool removed = false;

    double x = 0, y = 0, ax = 0.5, ay = 0.5, sx = 1, sy = 1, rot = 0, alpha = 1;
    bool visible = true, hitTestable = false;
    double w = 0, h = 0;  // the object's own box (groups: computed)

    std::function<void()> tap{};
    std::function<void(double, double)> tapAt{};
    std::function<bool()> tapThrough{};
    std::function<bool(const TouchEvent&)> touch{};
    std::string label{}, name{};
    // Screen readers: the role, what the press action does instead of a tap
    // (a table row's press), and a checked or selected state (switches, tabs).
    AccessibleRole a11yRole = AccessibleRole::Automatic;
    std::function<void()> a11yPress{};
    std::function<bool()> a11yChecked{};
    std::function<void(int direction)> a11yScroll{};  // scrolling views: +1 shows what lies below
    bool scrollContainer = false;  // scroll and table views take over moving touches

    std::vector<ObjectPtr> children{};  // groups only, bottom first
    double clipW = 0, clipH = 0;

    std::string maskFile{};
    double maskSx = 1, maskSy = 1;

    // Text kind state lives in derived impls; these hooks let them refresh.
    virtual void refresh() {}
    // Called when the object (or a parent) is removed: native parts go away.
    virtual void detached() {}
    virtual std::string textContent() const { return {}; }
    virtual std::string imageFile() const { return {}; }

    void applyTransform();
    void setBox(double nw, double nh);
    QTransform localToScene() const;  // maps the object's own box to the scene
    bool effectivelyVisible() const;  // this and every parent
};

// Common conversions.
inline QColor toQColor(const Color& c) {
    return QColor::fromRgbF(c.r, c.g, c.b, c.a);
}
QFont toQFont(const Font& f);
QPixmap loadPixmap(const std::string& file, double* factor = nullptr);
// An image's size in pixels without waiting for its pixels (a large image
// decodes aside); none when the file cannot be read.
std::optional<QSize> imagePixelSize(const std::string& file, double* factor = nullptr);
void dropImageCache();  // the loaded images, dropped when the runtime ends
void forgetImage(const std::string& file);  // one image's loaded pixels (releaseImage)
// Starts decoding an image aside now, whatever its size, and keeps it for
// when it is asked for; needs no application object.
void decodeAhead(const std::string& file);

// The root items of the drawing: the app's stage and the engine's system layer
// (alerts, the indicator, notices, the simulator keyboard) above it.
Group& systemLayer();
class QGraphicsScene* graphicsScene();

// Makes a new object of type T with the given impl and places it in `parent`
// (the stage when null).
void attach(Group* parent, const ObjectPtr& obj);

template <class T, class I = ObjectImpl>
std::shared_ptr<T> makeObject(Group* parent, std::unique_ptr<I> impl = std::make_unique<I>()) {
    I* raw = impl.get();
    auto obj = std::shared_ptr<T>(new T(std::move(impl)));
    raw->owner = obj.get();
    raw->item->owner = obj.get();
    attach(parent, obj);
    return obj;
}

// How often a masked object's masked drawing was composed (0 without a mask).
long maskRebuilds(const DisplayObject& o);

}  // namespace engine::detail
