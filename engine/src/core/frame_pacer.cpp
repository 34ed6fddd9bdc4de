#include "core/frame_pacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace engine::detail {

FramePacer::FramePacer(QWidget* window) : QObject(window), window_(window) { window->installEventFilter(this); }

void FramePacer::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    // Frames starting after a rest: what changed draws at once (the first
    // frame of a window, the answer to a tap), then one drawing a frame.
    open_ = running_;
    if (!running_) release();
}

void FramePacer::endFrame() {
    open_ = true;
    release();
}

void FramePacer::release() {
    if (!held_ || !window_) return;
    held_ = false;
    // Qt asks a window to draw with one update request at a time and asks
    // no more until that one has been handled, so the one held back is sent
    // again; it draws everything changed since (after the scene has
    // gathered the frame's changes, which are queued at normal priority).
    QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

bool FramePacer::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::UpdateRequest || watched != window_ || !running_) return false;
    if (open_) {
        open_ = false;  // this is the frame's drawing; the next waits for the next frame's end
        return false;
    }
    held_ = true;
    ++heldCount_;
    return true;
}

}  // namespace engine::detail
