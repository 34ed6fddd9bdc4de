// Kept drawings: an object's drawing (with everything inside it) kept as
// device pixels and drawn again as it stands while nothing inside it changes
// and it only moves by whole device pixels. Masks keep their masked result
// this way; a screen keeps its drawing while it slides.
#pragma once
#include <QGraphicsEffect>
#include <QImage>
#include <QTransform>

class QGraphicsItem;

namespace engine::detail {

class KeptDrawing : public QGraphicsEffect {
public:
    // `anyMove`: a move by part of a pixel draws the kept pixels at the
    // nearest whole pixel instead of drawing anew (a screen in motion).
    explicit KeptDrawing(bool anyMove = false) : anyMove_(anyMove) {}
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

private:
    // Where the kept pixels go for a paint with `t`, when they still hold.
    bool keptPlace(const QTransform& t, QPoint* at) const;

    bool anyMove_;
    bool stale_ = true;
    QImage kept_{};
    QPoint keptAt_{};
    QTransform keptTransform_{};
    QPointF keptAnchor_{};
};

// A change at `item` (its own drawing when `itself`, else its place, its
// visibility or what it holds) makes every kept drawing around it stale.
void keptDrawingsChanged(QGraphicsItem* item, bool itself);

// Keeps the drawing of a group (a screen) while it moves, or stops keeping
// it. A group with an effect of its own (a mask) is left as it is.
void keepDrawingWhileMoving(QGraphicsItem* item, bool on);

}  // namespace engine::detail
