// The object model on QGraphicsItems: display objects and groups. Geometry is
// kept engine-side and turned into one item transform: position at the reference
// point, then rotation and scale around it, then the anchor offset into the
// object's own box.
#include "core/object_impl.h"
#include "core/internal.h"
#include "core/png_file.h"

#include <engine/clock.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QGraphicsScene>
#include <QImage>
#include <QImageReader>
#include <QPainterPath>
#include <QTextLayout>
#include <QThreadPool>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <future>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace engine {
namespace detail {

ObjectImpl::ObjectImpl() : item(new Item()) {}
ObjectImpl::~ObjectImpl() {
    // Each object owns its own item. Children that outlive this group (held
    // elsewhere) are detached first, so deleting this item does not take
    // their items with it and they do not show up loose in the scene.
    for (auto& c : children) {
        auto& ci = c->impl();
        ci.parent = nullptr;
        ci.removed = true;
        if (ci.item) {
            ci.item->setParentItem(nullptr);
            if (auto* sc = ci.item->scene()) sc->removeItem(ci.item);
        }
    }
    for (auto* stray : item->childItems()) {
        stray->setParentItem(nullptr);
        if (auto* sc = stray->scene()) sc->removeItem(stray);
    }
    delete item;
}

QTransform ObjectImpl::localToScene() const { return item->sceneTransform(); }

void ObjectImpl::applyTransform() {
    QTransform t;
    t.translate(x, y);
    if (rot != 0) t.rotate(rot);
    if (sx != 1 || sy != 1) t.scale(sx, sy);
    if (!isGroup) t.translate(-ax * w, -ay * h);
    item->setTransform(t);
}

void ObjectImpl::setBox(double nw, double nh) {
    item->geometryChanging();
    w = nw;
    h = nh;
    item->paintBox = QRectF(-2, -2, nw + 4, nh + 4);
    applyTransform();
    item->update();
}

bool ObjectImpl::effectivelyVisible() const {
    for (const ObjectImpl* o = this; o; o = o->parent ? &o->parent->impl() : nullptr)
        if (!o->visible || o->removed) return false;
    return true;
}

QFont toQFont(const Font& f) {
    static const QString defaultFamily = "Noto Sans CJK SC";
    QFont q(f.family.empty() ? defaultFamily : QString::fromStdString(f.family));
    q.setPixelSize(std::max(1, int(std::lround(f.size))));
    q.setBold(f.bold);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setStyleStrategy(QFont::PreferAntialias);
    return q;
}

// A PNG file (by its content, not its name) of up to 8 bits a channel is
// read by libpng itself: no image plugin is loaded or asked whether it knows
// the file (which costs the first image of a run several milliseconds), and
// none is needed for the first frame's picture, read before the application
// object exists. Anything else is read by Qt, which knows the format from
// the content.
QImage readImage(const std::string& path) {
    if (auto png = readPng(path)) return *png;
    return QImage(QString::fromStdString(path));
}

// The size in pixels from the file's header.
static QSize readImageSize(const std::string& path) {
    if (const auto header = readPngHeader(path)) return header->size;
    return QImageReader(QString::fromStdString(path)).size();
}

namespace {

// Images of at least this many pixels (a screen-sized cover or page) are
// decoded on a thread of their own from the moment they are first asked for,
// while the screen that shows them is still being built; their pixels are
// waited for only when first needed (mostly: when first drawn).
constexpr qint64 kDecodeAsideFromPixels = 512 * 512;

struct PixmapEntry {
    // The pixels, made on the UI thread when first asked for (an entry
    // decoded ahead is made before the application object exists).
    std::optional<QPixmap> pixmap{};
    double factor = 1;
    QSize size{};  // in pixels, known before the pixels
    std::future<QImage> decoding{};
};

std::unordered_map<std::string, PixmapEntry>& pixmapCache() {
    static std::unordered_map<std::string, PixmapEntry> cache;
    return cache;
}

std::string cacheKey(const std::string& file) { return file + "#" + std::to_string(device().contentScale); }

PixmapEntry decodingAside(const std::string& path, double factor, QSize size) {
    PixmapEntry e;
    e.size = size;
    e.factor = factor;
    e.decoding = std::async(std::launch::async, [path] { return readImage(path); });
    return e;
}

PixmapEntry& imageEntry(const std::string& file) {
    auto& cache = pixmapCache();
    const auto key = cacheKey(file);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    auto [path, f] = resolveImage(file, device().contentScale);
    const QSize size = readImageSize(path);
    if (size.isValid() && qint64(size.width()) * size.height() >= kDecodeAsideFromPixels)
        return cache.emplace(key, decodingAside(path, f, size)).first->second;
    PixmapEntry e;
    e.pixmap = QPixmap::fromImage(readImage(path));
    e.size = e.pixmap->size();
    e.factor = e.pixmap->isNull() ? 1.0 : f;
    return cache.emplace(key, std::move(e)).first->second;
}

const QPixmap& pixelsOf(PixmapEntry& e) {
    if (e.decoding.valid()) {
        // Handed over whole, the pixels become the pixmap's without a copy.
        e.pixmap = QPixmap::fromImage(e.decoding.get());
        if (e.pixmap->isNull()) {
            e.size = {};
            e.factor = 1;
        }
    }
    if (!e.pixmap) e.pixmap.emplace();
    return *e.pixmap;
}

}  // namespace

void decodeAhead(const std::string& file) {
    auto& cache = pixmapCache();
    const auto key = cacheKey(file);
    if (cache.count(key)) return;
    auto [path, f] = resolveImage(file, device().contentScale);
    // Only what libpng reads by itself: anything else (or a file that
    // cannot be read) is decoded when it is asked for.
    const auto header = readPngHeader(path);
    if (header && !header->sixteenBits) cache.emplace(key, decodingAside(path, f, header->size));
}

void dropImageCache() {
    for (auto& [key, e] : pixmapCache())
        if (e.decoding.valid()) e.decoding.wait();
    pixmapCache().clear();
}

void forgetImage(const std::string& file) { pixmapCache().erase(cacheKey(file)); }

QPixmap loadPixmap(const std::string& file, double* factor) {
    auto& e = imageEntry(file);
    const QPixmap& pm = pixelsOf(e);
    if (factor) *factor = e.factor;
    return pm;
}

std::optional<QSize> imagePixelSize(const std::string& file, double* factor) {
    auto& e = imageEntry(file);
    if (factor) *factor = e.factor;
    if (!e.size.isValid() || e.size.isEmpty()) return std::nullopt;
    return e.size;
}

void attach(Group* parent, const ObjectPtr& obj) {
    Group& p = parent ? *parent : stage();
    p.insert(obj);
}

QImage maskCoverage(const QImage& mask) {
    const QImage m = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage c(m.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < m.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(m.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(c.scanLine(y));
        for (int x = 0; x < m.width(); ++x) {
            const int a = qGray(in[x]) * qAlpha(in[x]) / 255;
            out[x] = qRgba(a, a, a, a);
        }
    }
    return c;
}

// Clips the drawing of an object to the white parts of a mask image. The
// masked result is kept (see KeptDrawing): drawn again as it stands while the
// source is unchanged and moves by whole pixels; made anew, it is composed
// with CompositionMode_DestinationIn (no loop over pixels per paint).
class MaskEffect : public KeptDrawing {
public:
    MaskEffect(const QImage& mask, double sx, double sy) : coverage_(maskCoverage(mask)), sx_(sx), sy_(sy) {}
    ObjectImpl* impl = nullptr;

protected:
    // Origin of the object: for groups (0,0); for others the reference point.
    QPointF anchorPoint() const override {
        return impl->isGroup ? QPointF(0, 0) : QPointF(impl->ax * impl->w, impl->ay * impl->h);
    }
    // Outside the mask nothing shows: only the mask's extent is drawn.
    QRectF keptArea() const override {
        const double mw = coverage_.width() * sx_, mh = coverage_.height() * sy_;
        return QRectF(anchorPoint() - QPointF(mw / 2, mh / 2), QSizeF(mw, mh));
    }
    void compose(QImage& out, QPoint offset, const QTransform& objToDevice) override {
        // The coverage, centred on the object's origin in device pixels, on a
        // clear sheet of the source's size: outside the mask nothing shows.
        QImage sheet(out.size(), QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::transparent);
        {
            QPainter mp(&sheet);
            mp.setRenderHint(QPainter::SmoothPixmapTransform);
            mp.translate(-offset);
            mp.setTransform(objToDevice, true);
            mp.translate(anchorPoint());
            const double mw = coverage_.width() * sx_, mh = coverage_.height() * sy_;
            mp.drawImage(QRectF(-mw / 2, -mh / 2, mw, mh), coverage_);
        }
        QPainter op(&out);
        op.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        op.drawImage(0, 0, sheet);
    }

private:
    QImage coverage_{};
    double sx_{}, sy_{};
};

long maskRebuilds(const DisplayObject& o) {
    auto* effect = dynamic_cast<MaskEffect*>(o.impl().item->graphicsEffect());
    return effect ? effect->compositions : 0;
}

}  // namespace detail

using detail::ObjectImpl;
using detail::loadPixmap;
using detail::toQColor;
using detail::toQFont;

DisplayObject::DisplayObject(std::unique_ptr<ObjectImpl> impl) : impl_(std::move(impl)) {}
DisplayObject::~DisplayObject() = default;

double DisplayObject::x() const { return impl_->x; }
double DisplayObject::y() const { return impl_->y; }
void DisplayObject::setX(double v) { impl_->x = v; impl_->applyTransform(); }
void DisplayObject::setY(double v) { impl_->y = v; impl_->applyTransform(); }
void DisplayObject::setPosition(double px, double py) { impl_->x = px; impl_->y = py; impl_->applyTransform(); }
void DisplayObject::setAnchor(double ax, double ay) { impl_->ax = ax; impl_->ay = ay; impl_->applyTransform(); }
double DisplayObject::anchorX() const { return impl_->ax; }
double DisplayObject::anchorY() const { return impl_->ay; }
double DisplayObject::width() const { return impl_->w; }
double DisplayObject::height() const { return impl_->h; }
double DisplayObject::xScale() const { return impl_->sx; }
double DisplayObject::yScale() const { return impl_->sy; }
void DisplayObject::setScale(double sx, double sy) { impl_->sx = sx; impl_->sy = sy; impl_->applyTransform(); }
double DisplayObject::rotation() const { return impl_->rot; }
void DisplayObject::setRotation(double d) { impl_->rot = d; impl_->applyTransform(); }
double DisplayObject::alpha() const { return impl_->alpha; }
void DisplayObject::setAlpha(double a) {
    impl_->alpha = std::clamp(a, 0.0, 1.0);
    impl_->item->setOpacity(impl_->alpha);
}
bool DisplayObject::visible() const { return impl_->visible; }
void DisplayObject::setVisible(bool v) {
    if (v != impl_->visible) detail::keptDrawingsChanged(impl_->item, false);
    impl_->visible = v;
    impl_->item->setVisible(v);
}
void DisplayObject::setHitTestable(bool v) { impl_->hitTestable = v; }

Bounds DisplayObject::contentBounds() const {
    QRectF box;
    if (impl_->isGroup) {
        box = impl_->item->childrenBoundingRect();
        // childrenBoundingRect includes the paint margins; use the children's own boxes.
        bool first = true;
        for (auto& c : impl_->children) {
            if (c->impl().removed) continue;
            Bounds b = c->contentBounds();
            QRectF r(QPointF(b.xMin, b.yMin), QPointF(b.xMax, b.yMax));
            box = first ? r : box.united(r);
            first = false;
        }
        if (first) {
            QPointF o = impl_->item->sceneTransform().map(QPointF(0, 0));
            return {o.x(), o.y(), o.x(), o.y()};
        }
        // A clipping group (a scroll or table view) shows no more than its clip box.
        if (!impl_->item->clipBox.isNull())
            box = box.intersected(impl_->item->sceneTransform().mapRect(impl_->item->clipBox));
        return {box.left(), box.top(), box.right(), box.bottom()};
    }
    QRectF r = impl_->item->sceneTransform().mapRect(QRectF(0, 0, impl_->w, impl_->h));
    return {r.left(), r.top(), r.right(), r.bottom()};
}

Point DisplayObject::localToContent(double lx, double ly) const {
    // Local coordinates are relative to the reference point for every kind.
    QTransform t = impl_->item->sceneTransform();
    QPointF origin = impl_->isGroup ? QPointF(0, 0) : QPointF(impl_->ax * impl_->w, impl_->ay * impl_->h);
    QPointF p = t.map(origin + QPointF(lx, ly));
    return {p.x(), p.y()};
}

Point DisplayObject::contentToLocal(double cx, double cy) const {
    bool ok = false;
    QTransform inv = impl_->item->sceneTransform().inverted(&ok);
    QPointF p = inv.map(QPointF(cx, cy));
    QPointF origin = impl_->isGroup ? QPointF(0, 0) : QPointF(impl_->ax * impl_->w, impl_->ay * impl_->h);
    p -= origin;
    return {p.x(), p.y()};
}

Group* DisplayObject::parent() const { return impl_->parent; }
bool DisplayObject::removed() const { return impl_->removed; }

void DisplayObject::removeSelf() {
    if (impl_->removed) return;
    auto self = shared_from_this();  // keep alive while detaching
    cancelTweens(self);
    if (impl_->parent) {
        auto& siblings = impl_->parent->impl().children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
        impl_->parent = nullptr;
    }
    std::function<void(ObjectImpl&)> markRemoved = [&](ObjectImpl& o) {
        o.removed = true;
        o.tap = nullptr;
        o.tapAt = nullptr;
        o.tapThrough = nullptr;
        o.touch = nullptr;
        o.detached();
        for (auto& c : o.children) markRemoved(c->impl());
    };
    markRemoved(*impl_);
    detail::keptDrawingsChanged(impl_->item, false);  // a drawing kept around it no longer holds it
    // Detach the item tree: the item is deleted when this object goes.
    if (auto* sc = impl_->item->scene()) sc->removeItem(impl_->item);
    impl_->item->setParentItem(nullptr);
}

void DisplayObject::toFront() {
    if (!impl_->parent) return;
    auto self = shared_from_this();
    impl_->parent->insert(self);
}
void DisplayObject::toBack() {
    if (!impl_->parent) return;
    auto self = shared_from_this();
    impl_->parent->insert(0, self);
}

void DisplayObject::onTap(std::function<void()> h) { impl_->tap = std::move(h); }
void DisplayObject::onTapAt(std::function<void(double, double)> h) { impl_->tapAt = std::move(h); }
void DisplayObject::onTapThrough(std::function<bool()> h) { impl_->tapThrough = std::move(h); }
void DisplayObject::onTouch(std::function<bool(const TouchEvent&)> h) { impl_->touch = std::move(h); }
bool DisplayObject::tappable() const { return impl_->tap || impl_->tapAt || impl_->tapThrough || impl_->touch; }
void DisplayObject::setLabel(const std::string& l) { impl_->label = l; }
std::string DisplayObject::label() const { return impl_->label; }
void DisplayObject::setAccessibleRole(AccessibleRole role) { impl_->a11yRole = role; }
AccessibleRole DisplayObject::accessibleRole() const { return impl_->a11yRole; }
void DisplayObject::setName(const std::string& n) { impl_->name = n; }
std::string DisplayObject::name() const { return impl_->name; }

void DisplayObject::setMask(const std::string& file, double sx, double sy) {
    impl_->maskFile = file;
    impl_->maskSx = sx;
    impl_->maskSy = sy;
    detail::keptDrawingsChanged(impl_->item, false);  // drawings kept around it show the new mask
    if (file.empty()) {
        impl_->item->setGraphicsEffect(nullptr);
        return;
    }
    auto [path, factor] = detail::resolveImage(file, 1);
    QImage mask = detail::capturedImage(path);
    if (mask.isNull()) mask = QImage(QString::fromStdString(path));
    if (mask.isNull()) {
        impl_->item->setGraphicsEffect(nullptr);
        return;
    }
    auto* effect = new detail::MaskEffect(mask, sx / factor, sy / factor);
    effect->impl = impl_.get();
    impl_->item->setGraphicsEffect(effect);
}

// ---- Group ----

Group::Group(std::unique_ptr<ObjectImpl> impl) : DisplayObject(std::move(impl)) {
    impl_->isGroup = true;
    impl_->ax = impl_->ay = 0;
    impl_->item->setFlag(QGraphicsItem::ItemHasNoContents);
}
Group::~Group() = default;

GroupPtr Group::make(Group* parent) { return detail::makeObject<Group>(parent); }

void Group::insert(const ObjectPtr& child) { insert(-1, child); }

void Group::insert(int index, const ObjectPtr& child) {
    if (!child || child.get() == this || impl_->removed) return;
    auto keep = child;
    auto& ci = child->impl();
    if (ci.parent) {
        auto& sib = ci.parent->impl().children;
        sib.erase(std::remove(sib.begin(), sib.end(), child), sib.end());
    }
    ci.parent = this;
    ci.removed = false;
    auto& kids = impl_->children;
    if (index < 0 || index > int(kids.size())) index = int(kids.size());
    kids.insert(kids.begin() + index, child);
    // Position a transform-preserving re-parent: the child's coordinates are
    // kept as numbers relative to the new parent, as display objects expect.
    ci.item->setParentItem(impl_->item);
    for (size_t i = 0; i < kids.size(); ++i) kids[i]->impl().item->setZValue(double(i));
    ci.applyTransform();
}

int Group::numChildren() const { return int(impl_->children.size()); }
ObjectPtr Group::child(int i) const {
    return i >= 0 && i < int(impl_->children.size()) ? impl_->children[i] : nullptr;
}
std::vector<ObjectPtr> Group::children() const { return impl_->children; }
void Group::removeAll() {
    auto kids = impl_->children;
    for (auto& c : kids) c->removeSelf();
}

void Group::setClip(double w, double h) {
    impl_->clipW = w;
    impl_->clipH = h;
    impl_->item->geometryChanging();
    if (w > 0 && h > 0) {
        impl_->item->clipBox = QRectF(-w / 2, -h / 2, w, h);
        impl_->item->paintBox = impl_->item->clipBox;
        impl_->item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, true);
        impl_->w = w;
        impl_->h = h;
    } else {
        impl_->item->clipBox = QRectF();
        impl_->item->setFlag(QGraphicsItem::ItemClipsChildrenToShape, false);
    }
}
bool Group::clips() const { return impl_->clipW > 0 && impl_->clipH > 0; }

}  // namespace engine
