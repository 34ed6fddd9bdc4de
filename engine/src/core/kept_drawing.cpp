#include "core/kept_drawing.h"

#include <QGraphicsItem>
#include <QPainter>
#include <cmath>

namespace engine::detail {

namespace {
// The moving screen's own kind, told apart from masks when it is taken off.
class MovingScreen : public KeptDrawing {
public:
    MovingScreen() : KeptDrawing(true) {}
};

bool whole(double v) { return std::abs(v - std::round(v)) < 1e-4; }
}  // namespace

bool KeptDrawing::keptPlace(const QTransform& t, QPoint* at) const {
    const QTransform& k = keptTransform_;
    // Only a move: the same scale, rotation and shear.
    if (t.m11() != k.m11() || t.m12() != k.m12() || t.m21() != k.m21() || t.m22() != k.m22() ||
        t.m13() != k.m13() || t.m23() != k.m23() || t.m33() != k.m33())
        return false;
    const double dx = t.dx() - k.dx(), dy = t.dy() - k.dy();
    if (!anyMove_ && (!whole(dx) || !whole(dy))) return false;
    *at = keptAt_ + QPoint(int(std::lround(dx)), int(std::lround(dy)));
    return true;
}

void KeptDrawing::draw(QPainter* painter) {
    // While an effect draws, the painter maps the object's own coordinates
    // to the device.
    const QTransform toDevice = painter->worldTransform();
    QPoint at;
    if (stale_ || kept_.isNull() || anchorPoint() != keptAnchor_ || !keptPlace(toDevice, &at)) {
        const QPixmap src = sourcePixmap(Qt::DeviceCoordinates, &at, QGraphicsEffect::PadToEffectiveBoundingRect);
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

void keptDrawingsChanged(QGraphicsItem* item, bool itself) {
    for (QGraphicsItem* i = itself ? item : item->parentItem(); i; i = i->parentItem())
        if (auto* kept = dynamic_cast<KeptDrawing*>(i->graphicsEffect())) kept->stale();
}

void keepDrawingWhileMoving(QGraphicsItem* item, bool on) {
    QGraphicsEffect* effect = item->graphicsEffect();
    if (on && !effect) item->setGraphicsEffect(new MovingScreen());
    else if (!on && dynamic_cast<MovingScreen*>(effect)) item->setGraphicsEffect(nullptr);
}

}  // namespace engine::detail
