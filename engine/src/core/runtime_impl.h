// Runtime internals shared by the engine's modules.
#pragma once
#include "core/frame_figures.h"

#include <engine/clock.h>
#include <engine/runtime.h>

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QTimer;

namespace engine::detail {

class SimView;
class FramePacer;

struct FieldImpl;
struct WebImpl;

struct RuntimeState {
    RuntimeOptions options{};
    std::unique_ptr<QApplication> app{};
    std::unique_ptr<QGraphicsScene> scene{};
    QGraphicsView* view = nullptr;
    QTimer* frameTimer = nullptr;
    FramePacer* pacer = nullptr;  // one drawing a frame (a child of the view)
    GroupPtr stage{}, system{};
    QGraphicsItem* nativeLayer = nullptr;
    double viewScale = 2;
    double lastFrameAt = 0;  // real ms of the last real-time frame
    long framesDrawn = 0;
    FrameMeter frameMeter{};  // main-thread time of the stepped frames, for the flow runner's `frames`

    // Touch tracking.
    struct TouchTrack {
        bool active = false;
        std::weak_ptr<DisplayObject> focus{};
        double xStart = 0, yStart = 0;
        bool moved = false;
    } touch;

    std::vector<std::weak_ptr<TextField>> fields{};
    std::vector<std::weak_ptr<WebView>> webViews{};
    std::function<bool(const std::string&, const std::string&)> keyHandler{};
    double keyboardHeight = 256;
    GroupPtr keyboard{};  // the drawn simulator keyboard
};

RuntimeState& rt();
bool runtimeExists();

// Hit test: objects under a screen point that listen, topmost first.
std::vector<ObjectPtr> objectsAt(double x, double y, bool forTap);
void dispatchTouch(int phase, double x, double y);
void syncNative();       // place native widgets over their groups
void updateKeyboard();   // draw or hide the simulator keyboard
QGraphicsView* view();
void syncWebViews();
bool webLoading();  // a web view is loading a page
// Something is under way that changes the screen or awaits an answer: a
// request, a tween, a screen change, a glide, a picture being decoded.
bool appMoving();
bool systemLayerBlocks();
void resetNative();
void updateStatusBar();
void installAccessibility();
void accessibilityChanged();  // what screen readers see is looked at again
int& scrollersMoving();  // an alert or the activity indicator takes every touch
std::shared_ptr<engine::TimerHandle>& spinnerTimer();

}  // namespace engine::detail
