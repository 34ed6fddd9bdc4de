// One drawing a frame. Qt draws a window as soon as control returns to its
// event loop after a change, so input handled between two frames (a tap that
// starts a slide, a finger moving a list) makes a drawing of its own and the
// frame's timers and tweens make another: the same screen drawn twice in one
// frame. While frames run, the pacer holds a window's drawing back to the end
// of the frame, as a phone does (input at the start of a frame, one drawing
// at its end). While no frames run (nothing moves), changes draw at once.
// The stepped clock runs its frames back to back: a frame's input draws with
// its tweens, at its end.
#pragma once
#include <QObject>
#include <QPointer>

class QWidget;

namespace engine::detail {

class FramePacer : public QObject {
public:
    explicit FramePacer(QWidget* window);
    // Frames run (a tween, a scroll, the stepped clock) or stop. When they
    // start, the next drawing goes at once; when they stop, a drawing held
    // back goes at once.
    void setRunning(bool running);
    // A frame starts: what its input and tweens change waits for its end.
    void beginFrame() { open_ = false; }
    // The frame's work is done: its drawing may go (one drawing, with
    // everything held back since the frame began).
    void endFrame();
    long held() const { return heldCount_; }  // drawings held back so far

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void release();
    QPointer<QWidget> window_;
    bool running_ = false;
    bool open_ = false;  // the frame's one drawing has not gone yet
    bool held_ = false;  // a drawing waits for the frame's end
    long heldCount_ = 0;
};

}  // namespace engine::detail
