#include "core/kept_drawing.h"
#include "core/runtime_impl.h"

#include <QGraphicsItem>
#include <QPainter>
#include <cmath>

namespace engine::detail {

namespace {
// Whole pixels, give or take a hundredth (what sums of transforms leave).
bool whole(double v) { return std::abs(v - std::round(v)) < 0.01; }
}  // namespace

bool KeptDrawing::keptPlace(const QTransform& t, QPoint* at) const {
    const QTransform& k = keptTransform_;
    // Only a move: the same scale, rotation and shear.
    if (t.m11() != k.m11() || t.m12() != k.m12() || t.m21() != k.m21() || t.m22() != k.m22() ||
        t.m13() != k.m13() || t.m23() != k.m23() || t.m33() != k.m33())
        return false;
    const double dx = t.dx() - k.dx(), dy = t.dy() - k.dy();
    if (!whole(dx) || !whole(dy)) return false;
    *at = keptAt_ + QPoint(int(std::lround(dx)), int(std::lround(dy)));
    return true;
}

void KeptDrawing::draw(QPainter* painter) {
    // While an effect draws, the painter maps the object's own coordinates
    // to the device.
    const QTransform toDevice = painter->worldTransform();
    // Out of sight (scrolled away): nothing to draw, and what is kept stays.
    if (outOfSight(*painter, sourceBoundingRect(Qt::DeviceCoordinates))) return;
    QPoint at;
    if (stale_ || kept_.isNull() || anchorPoint() != keptAnchor_ || !keptPlace(toDevice, &at)) {
        const QRectF area = keptArea();
        limit_ = area.isNull() ? QRectF() : QRectF(toDevice.mapRect(area).toAlignedRect());
        const QPixmap src = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::PadToEffectiveBoundingRect);
        limit_ = QRectF();
        if (src.isNull()) {
            kept_ = QImage();
            return;
        }
        kept_ = src.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        compose(kept_, at, toDevice);
        ++compositions;
        keptAt_ = at;
        keptTransform_ = toDevice;
        keptAnchor_ = anchorPoint();
        stale_ = false;
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawImage(at, kept_);
    painter->restore();
}

QRectF KeptDrawing::boundingRectFor(const QRectF& rect) const {
    // Asked while the source is drawn for keeping (device coordinates): only
    // the kept area, on whole pixels, so that the source is drawn unscaled.
    return limit_.isNull() ? rect : QRectF(rect.intersected(limit_).toAlignedRect());
}

bool outOfSight(const QPainter& p, const QRectF& onDevice) {
    const QPaintDevice* device = p.device();
    if (!device) return false;
    QRectF seen(0, 0, device->width(), device->height());
    if (p.hasClipping()) seen &= p.worldTransform().mapRect(p.clipBoundingRect());
    return !onDevice.intersects(seen);
}

double toWholePixels(double units) {
    const double k = runtimeExists() && rt().viewScale > 0 ? rt().viewScale : 1;
    return std::round(units * k) / k;
}

void keptDrawingsChanged(QGraphicsItem* item, bool itself) {
    for (QGraphicsItem* i = itself ? item : item->parentItem(); i; i = i->parentItem())
        if (auto* kept = dynamic_cast<KeptDrawing*>(i->graphicsEffect())) kept->stale();
}

}  // namespace engine::detail
