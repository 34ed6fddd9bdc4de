// Kept drawings: an object's drawing (with everything inside it) kept as
// device pixels and drawn again as it stands while nothing inside it changes
// and it only moves by whole device pixels. Masks keep their masked result
// this way.
#pragma once
#include <QGraphicsEffect>
#include <QImage>
#include <QTransform>

class QGraphicsItem;
class QPainter;

namespace engine::detail {

class KeptDrawing : public QGraphicsEffect {
public:
    long compositions = 0;  // how often the drawing was made anew
    // Something inside changed: the next paint draws anew.
    void stale() { stale_ = true; }

protected:
    void draw(QPainter* painter) override;
    // Works on the freshly drawn pixels before they are kept (a mask clips
    // them). `offset`: where they land on the device; `toDevice`: the
    // object's own coordinates to the device.
    virtual void compose(QImage&, QPoint, const QTransform&) {}
    // A point of the object's own that the composition depends on; a change
    // of it draws anew.
    virtual QPointF anchorPoint() const { return {}; }
    // The part of the object's own area that can show (a mask's extent);
    // null: all of it. Only that part is drawn for keeping.
    virtual QRectF keptArea() const { return {}; }
    QRectF boundingRectFor(const QRectF& rect) const override;

private:
    // Where the kept pixels go for a paint with `t`, when they still hold.
    bool keptPlace(const QTransform& t, QPoint* at) const;

    bool stale_ = true;
    QImage kept_{};
    QPoint keptAt_{};
    QTransform keptTransform_{};
    QPointF keptAnchor_{};
    QRectF limit_{};  // while the source is drawn for keeping: the kept area on the device
};

// Whether a rectangle on the painter's device lies wholly outside what the
// painter can touch (its device, inside its clip).
bool outOfSight(const QPainter& p, const QRectF& onDevice);

// A length in units put on whole device pixels: what moves so (scrolled
// content, a sliding screen) keeps the drawings inside it from frame to frame.
double toWholePixels(double units);

// A change at `item` (its own drawing when `itself`, else its place, its
// visibility or what it holds) makes every kept drawing around it stale.
void keptDrawingsChanged(QGraphicsItem* item, bool itself);

}  // namespace engine::detail
