// What a phone draws natively, drawn by the simulator in the engine's system
// layer: alerts, the activity indicator, notices and the on-screen keyboard;
// and the native text fields, real Qt editors floating above the drawing.
#include "clock_impl.h"
#include "internal.h"
#include "object_impl.h"
#include "runtime_impl.h"

#include <engine/clock.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/widgets.h>

#include <QGraphicsProxyWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QKeyEvent>

namespace engine {
namespace detail {

// ---- alerts ----

struct AlertState {
    AlertId id = 0;
    AlertInfo info;
    std::function<void(int)> onButton;
    GroupPtr group;
};
static AlertId g_nextAlert = 1;
// The one alert there can be, or null when none is up. Its callback lives here too, so dropping
// the state drops the callback uncalled.
static std::unique_ptr<AlertState> g_alert;
static GroupPtr g_indicator;
static bool g_indicatorOn = false;

// Keyed to the alert's drawn group and the indicator's flag. The keyboard, notices and status bar
// share the system layer but do not count as blocking.
bool systemLayerBlocks() { return (g_alert && g_alert->group) || g_indicatorOn; }

// Does nothing when no alert is up. It never calls onButton; pressAlertButton takes the callback
// out before it comes here.
static void closeAlert() {
    if (g_alert && g_alert->group) g_alert->group->removeSelf();
    g_alert.reset();
}

// Builds the alert from the inside out: the texts are made first because the box's height follows
// from theirs, then the buttons are laid along its bottom edge.
static void drawAlert(AlertState& a) {
    const auto& d = device();
    const double W = d.contentWidth, H = d.contentHeight;
    a.group = Group::make(&systemLayer());
    a.group->setName("alert");
    auto dim = Rect::make(a.group, {.x = W / 2, .y = H / 2, .width = W, .height = H, .fill = Color{0, 0, 0, 0.4f}});
    // A tap beside the box is taken and does nothing, so the alert stays up until a button or
    // cancelAlert ends it.
    dim->onTouch([](const TouchEvent&) { return true; });
    dim->onTap([] {});
    const double boxW = 270, pad = 16;
    auto title = Text::make(a.group, {.text = a.info.title, .font = Font::boldFont(17), .width = boxW - 2 * pad,
                                      .align = Align::Center});
    auto msg = Text::make(a.group, {.text = a.info.message, .font = Font::regular(13), .width = boxW - 2 * pad,
                                    .align = Align::Center});
    const double buttonH = 44;
    // With a title 20 high and a message 16 high this is 16 + 20 + 4 + 16 + 16 = 72, and one row
    // of buttons makes the box 116. An empty message adds neither its height nor the gap of 4.
    const double bodyH = pad + title->height() + (a.info.message.empty() ? 0 : 4 + msg->height()) + pad;
    // One or two buttons share a row; three or more are stacked at full width, so three take 132.
    const bool stacked = a.info.buttons.size() > 2;
    const double buttonsH = stacked ? buttonH * a.info.buttons.size() : buttonH;
    const double boxH = bodyH + buttonsH;
    const double top = (H - boxH) / 2, left = (W - boxW) / 2;
    auto box = Rect::make(a.group, {.x = W / 2, .y = top + boxH / 2, .width = boxW, .height = boxH,
                                    .fill = Color::gray(0.97f), .cornerRadius = 12});
    box->onTouch([](const TouchEvent&) { return true; });
    // The box was made after the texts and would cover them. Sending it back first and the dimming
    // second leaves the order, from the back: dimming, box, texts.
    box->toBack();
    dim->toBack();
    title->setAnchor(0.5, 0);
    title->setPosition(W / 2, top + pad);
    msg->setAnchor(0.5, 0);
    msg->setPosition(W / 2, top + pad + title->height() + 4);
    const Color line = Color::gray(0.8f), blue = Color::rgb(0, 122, 255);
    // At least 1, so the width of a side-by-side button is never divided by zero. It also marks
    // the last button, which gets the regular font when there are several; a single button is
    // bold.
    const size_t n = std::max<size_t>(1, a.info.buttons.size());
    for (size_t i = 0; i < a.info.buttons.size(); ++i) {
        double bx, by, bw;
        // Positions are button centres. The third of three stacked buttons sits 44 * 2.5 = 110
        // below the body; two side by side are 135 wide, centred 67.5 and 202.5 from the box's
        // left edge.
        if (stacked) { bw = boxW; bx = left + boxW / 2; by = top + bodyH + buttonH * (i + 0.5); }
        else { bw = boxW / n; bx = left + bw * (i + 0.5); by = top + bodyH + buttonH / 2; }
        Line::make(a.group, {.points = {{stacked ? left : bx - bw / 2, by - buttonH / 2},
                                        {stacked ? left + boxW : bx + bw / 2, by - buttonH / 2}},
                             .color = line, .width = 0.5});
        if (!stacked && i > 0)
            Line::make(a.group, {.points = {{bx - bw / 2, by - buttonH / 2}, {bx - bw / 2, by + buttonH / 2}},
                                 .color = line, .width = 0.5});
        const int index = int(i);
        Button::make(a.group.get(), {.x = bx, .y = by, .width = bw, .height = buttonH, .label = a.info.buttons[i],
                                     .font = i + 1 == n && n > 1 ? Font::regular(17) : Font::boldFont(17),
                                     .labelColor = blue, .labelOverColor = Color::rgb(0, 80, 200),
                                     .onRelease = [index] { pressAlertButton(index); }});
    }
}

// ---- native fields ----

class FieldEditor;

// Ties a display object to the Qt editor that does the editing. The editor sits in a proxy under
// the runtime's native layer, not under the object's own item, so syncNative has to carry
// position, size and visibility across.
struct FieldImpl : ObjectImpl {
    // Becomes null by itself when Qt destroys the widget, which is why the methods check it before
    // use.
    QPointer<QWidget> editor;
    QGraphicsProxyWidget* proxy = nullptr;
    bool multiline = false;
    std::string placeholder, inputType, returnKey;
    double fontSize = 0;
    std::function<void(const FieldEvent&)> listener;
    bool isFocused = false;
    // Runs again from the destructor, so each step leaves a state the second run skips or can
    // repeat. The focus flag is cleared before updateKeyboard, which would otherwise still find
    // this field and keep its keyboard up.
    void detached() override {
        if (isFocused) {
            isFocused = false;
            updateKeyboard();
        }
        if (proxy) {
            if (auto* sc = proxy->scene()) sc->removeItem(proxy);
            // A proxy deletes the widget it holds, so the editor is taken out before the proxy
            // goes and is then deleted on its own.
            proxy->setWidget(nullptr);
            delete proxy;
            proxy = nullptr;
        }
        if (editor) editor->deleteLater();
    }
    ~FieldImpl() override { detached(); }
    void fire(FieldEvent::Phase ph) {
        if (!listener) return;
        FieldEvent ev{ph, text()};
        // Called through a copy, so a listener that replaces itself with setListener does not
        // destroy the function that is running.
        auto l = listener;
        l(ev);
    }
    std::string text() const {
        if (!editor) return {};
        if (auto* le = qobject_cast<QLineEdit*>(editor.data())) return le->text().toStdString();
        if (auto* te = qobject_cast<QPlainTextEdit*>(editor.data())) return te->toPlainText().toStdString();
        return {};
    }
    // A size of zero or less means the default of 14; fitHeightToFont uses the same rule, and the
    // two must agree for the height to suit the text.
    void applyFont() {
        if (!editor) return;
        QFont f = toQFont(Font::regular(fontSize > 0 ? fontSize : 14));
        editor->setFont(f);
    }
};

static std::weak_ptr<TextField> g_focused;

// Routes focus and key events of the Qt editors to the field's listener.
class FieldFilter : public QObject {
public:
    FieldImpl* impl;
    explicit FieldFilter(FieldImpl* i, QObject* parent) : QObject(parent), impl(i) {}
    // The isFocused checks keep events single. focusOn and dismissKeyboard change the flag before
    // they move Qt's focus, so the focus event that follows finds nothing to do and Began or Ended
    // is not fired twice. Returning false lets the editor handle the event as usual.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn && !impl->isFocused) {
            impl->isFocused = true;
            if (impl->owner) g_focused = std::static_pointer_cast<TextField>(impl->owner->shared_from_this());
            updateKeyboard();
            impl->fire(FieldEvent::Phase::Began);
        } else if (e->type() == QEvent::FocusOut && impl->isFocused) {
            impl->isFocused = false;
            updateKeyboard();
            impl->fire(FieldEvent::Phase::Ended);
        }
        return false;
    }
};

// Sets the flag, the keyboard and the Began event itself instead of waiting for Qt's FocusIn, so
// they do not depend on that event arriving. The field losing focus gets its Ended before this one
// gets Began.
static void focusOn(FieldImpl& f) {
    if (!f.editor) return;
    // Only one field edits at a time: end the others first.
    for (auto& w : rt().fields)
        if (auto other = w.lock()) {
            auto& oi = static_cast<FieldImpl&>(other->impl());
            if (&oi != &f && oi.isFocused) {
                oi.isFocused = false;
                if (oi.editor) oi.editor->clearFocus();
                oi.fire(FieldEvent::Phase::Ended);
            }
        }
    if (!f.isFocused) {
        f.isFocused = true;
        if (f.owner) g_focused = std::static_pointer_cast<TextField>(f.owner->shared_from_this());
        updateKeyboard();
        f.fire(FieldEvent::Phase::Began);
    }
    // The scene sends keys to its focus item, so the proxy needs the focus there as well as the
    // editor within it. This also runs for a field already marked focused, which gets Qt's focus
    // back without a second Began.
    if (f.proxy && f.proxy->scene()) f.proxy->scene()->setFocusItem(f.proxy);
    f.editor->setFocus();
}

void syncNative() {
    auto& s = rt();
    for (auto it = s.fields.begin(); it != s.fields.end();) {
        auto f = it->lock();
        // Dead and removed fields are pruned here. erase returns the next entry, so the increment
        // at the loop's end is skipped.
        if (!f || f->removed()) { it = s.fields.erase(it); continue; }
        auto& fi = static_cast<FieldImpl&>(f->impl());
        if (fi.proxy) {
            const bool show = fi.effectivelyVisible();
            fi.proxy->setVisible(show);
            if (show) {
                // The field's own box is mapped to the scene and its upright bounding rectangle
                // used. A 100 by 30 box under a transform that doubles it and moves it to (20, 40)
                // gives a proxy at (20, 40), sized 200 by 60.
                QTransform t = fi.item->sceneTransform();
                QRectF r = t.mapRect(QRectF(0, 0, fi.w, fi.h));
                fi.proxy->setPos(r.topLeft());
                fi.proxy->resize(r.size());
                fi.proxy->setOpacity(1);
            }
        }
        ++it;
    }
    syncWebViews();
    updateStatusBar();
}

// The drawn keyboard follows the edited field: digits for number kinds,
// letters otherwise, and a return key named after the field's return kind.
static const FieldImpl* g_keyboardFor = nullptr;

// Any other kind, the empty one included, gets the last label.
static std::string returnKeyLabel(const std::string& kind) {
    if (kind == "search") return "搜索";
    if (kind == "send") return "发送";
    if (kind == "go") return "前往";
    if (kind == "next") return "下一项";
    return "完成";
}

// Draws a picture of a keyboard: the keys have no handlers of their own, and the background takes
// touches so they do not reach the app beneath.
static void drawKeyboard(Group& kb, const FieldImpl& field, double kh) {
    const auto& d = device();
    const double W = d.contentWidth, H = d.contentHeight, gap = 5;
    auto bg = Rect::make(&kb, {.x = W / 2, .y = H - kh / 2, .width = W, .height = kh, .fill = Color::rgb(209, 213, 219)});
    bg->onTouch([](const TouchEvent&) { return true; });
    auto key = [&](double x, double y, double w, double h, const std::string& label, bool dark = false) {
        Rect::make(&kb, {.x = x, .y = y, .width = w, .height = h,
                         .fill = dark ? Color::rgb(172, 179, 190) : Color::gray(1), .cornerRadius = 4});
        // size() counts UTF-8 bytes, so a single letter or digit gets size 14, while words,
        // Chinese labels and the delete sign get 12.
        Text::make(&kb, {.text = label, .x = x, .y = y, .font = Font::regular(label.size() > 1 ? 12 : 14)});
    };
    const bool digits = field.inputType == "number" || field.inputType == "phone" || field.inputType == "decimal";
    // The 50 covers 10 above the first row, 8 between rows and what is left below. At a height of
    // 256 a key is 51.5 high, the rows end 240 down and 16 remain.
    const double keyH = (kh - 50) / 4;
    auto rowY = [&](int r) { return H - kh + 10 + r * (keyH + 8) + keyH / 2; };
    if (digits) {
        const char* pad[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9",
                             field.inputType == "decimal" ? "." : "", "0", "⌫"};
        // Three columns need four gaps: on a screen 320 wide each key is 100.
        const double kw = (W - gap * 4) / 3;
        // Column is i % 3 and row i / 3, so "6" at index 5 lands in the third column of the second
        // row. The cell with an empty label stays blank, and the delete key at index 11 is dark.
        for (int i = 0; i < 12; ++i)
            if (*pad[i]) key(gap + (i % 3) * (kw + gap) + kw / 2, rowY(i / 3), kw, keyH, pad[i], i == 11);
        return;
    }
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Ten keys need nine gaps between them and one at each side, eleven in all; 320 wide gives
    // keys of 26.5. Shorter rows keep that width and are centred, so nine letters take 278.5 and
    // start at 20.75.
    const double kw = (W - gap * 11) / 10;
    for (int r = 0; r < 3; ++r) {
        const std::string row = rows[r];
        const double rowW = row.size() * kw + (row.size() - 1) * gap;
        for (size_t i = 0; i < row.size(); ++i)
            key((W - rowW) / 2 + i * (kw + gap) + kw / 2, rowY(r), kw, keyH, std::string(1, row[i]));
    }
    const double modeW = W * 0.2, returnW = W * 0.22;
    // The space key fills what the two outer keys leave: on 320 they are 64 and 70.4 wide, so it
    // runs from 74 to 239.6.
    const double spaceLeft = gap + modeW + gap, spaceRight = W - gap - returnW - gap;
    key(gap + modeW / 2, rowY(3), modeW, keyH, "123", true);
    key((spaceLeft + spaceRight) / 2, rowY(3), spaceRight - spaceLeft, keyH, "空格");
    key(W - gap - returnW / 2, rowY(3), returnW, keyH, returnKeyLabel(field.returnKey), true);
}

// Brings the drawn keyboard in line with the isFocused flags, so it has to be called after each
// change of a flag. Repeated calls with the same field focused change nothing.
void updateKeyboard() {
    auto& s = rt();
    const FieldImpl* focused = nullptr;
    for (auto& w : s.fields)
        if (auto f = w.lock())
            if (static_cast<FieldImpl&>(f->impl()).isFocused && !f->removed()) focused = &static_cast<FieldImpl&>(f->impl());
    // A different field may need other keys or another return label, so the keyboard is drawn
    // anew. g_keyboardFor is only compared as an address, never followed.
    if (s.keyboard && focused != g_keyboardFor) {
        s.keyboard->removeSelf();
        s.keyboard.reset();
    }
    g_keyboardFor = focused;
    if (focused && !s.keyboard) {
        s.keyboard = Group::make(&systemLayer());
        s.keyboard->setName("keyboard");
        // Behind whatever the system layer already holds, so an alert that is up is not covered.
        s.keyboard->toBack();
        drawKeyboard(*s.keyboard, *focused, s.keyboardHeight);
    }
}

}  // namespace detail

using namespace detail;

AlertId showAlert(const std::string& title, const std::string& message, const std::vector<std::string>& buttons,
                  std::function<void(int)> onButton) {
    closeAlert();  // a newer alert dismisses the older without its callback
    g_alert = std::make_unique<AlertState>();
    g_alert->id = g_nextAlert++;
    // An alert without buttons could not be answered, so an empty list becomes a single "OK",
    // reported as index 0.
    g_alert->info = {title, message, buttons.empty() ? std::vector<std::string>{"OK"} : buttons};
    g_alert->onButton = std::move(onButton);
    drawAlert(*g_alert);
    return g_alert->id;
}

// Closes without calling the callback. Ids are not reused while counting up, so the id of an alert
// already replaced leaves the newer one alone.
void cancelAlert(AlertId id) {
    if (g_alert && g_alert->id == id) closeAlert();
}
bool alertShowing() { return g_alert != nullptr; }
AlertInfo currentAlert() { return g_alert ? g_alert->info : AlertInfo{}; }

// The drawn buttons come through here as well, so a press from code and a tap act alike. Returns
// false with no alert up or an index outside the list.
bool pressAlertButton(int index) {
    if (!g_alert || index < 0 || index >= int(g_alert->info.buttons.size())) return false;
    // Taken out before closeAlert destroys the state that holds it. The alert is closed before the
    // call so that the callback may show another, which would otherwise be closed in its place.
    auto cb = std::move(g_alert->onButton);
    closeAlert();
    if (cb) cb(index);
    return true;
}

// A switch, not a count: one call with false ends it however many calls with true came before.
void setActivityIndicator(bool on) {
    g_indicatorOn = on;
    if (on && !g_indicator) {
        const auto& d = device();
        g_indicator = Group::make(&systemLayer());
        g_indicator->setName("activityIndicator");
        g_indicator->setPosition(d.contentWidth / 2, d.contentHeight / 2);
        auto blocker = Rect::make(g_indicator, {.width = d.contentWidth * 3, .height = d.contentHeight * 3,
                                                .fill = Color{0, 0, 0, 0}});
        blocker->setHitTestable(true);
        blocker->onTouch([](const TouchEvent&) { return true; });
        blocker->onTap([] {});
        Rect::make(g_indicator, {.width = 64, .height = 64, .fill = Color{0, 0, 0, 0.6f}, .cornerRadius = 10});
        auto spinner = Group::make(g_indicator);
        for (int i = 0; i < 12; ++i) {
            auto tick = Rect::make(spinner, {.width = 3, .height = 9, .fill = Color{1, 1, 1, 0.25f + 0.75f * i / 11}});
            // The pivot lies two tick heights below the tick's top, so each tick spans 9 to 18
            // from the centre. Twelve of them at 30 degrees close the circle, their opacity rising
            // from 0.25 to 1.
            tick->setAnchor(0.5, 2.0);
            tick->setRotation(i * 30);
        }
        // One turn a second in twelve steps, like the platform's spinner.
        std::weak_ptr<Group> ws = spinner;
        auto spin = std::make_shared<TimerHandle>();
        *spin = timer(1000.0 / 12, [ws] {
            // Kept below a full turn: 330 plus 30 wraps to 0.
            if (auto sp = ws.lock()) sp->setRotation(std::fmod(sp->rotation() + 30, 360));
        }, 0);
        g_indicator->setName("activityIndicator");
        spinnerTimer() = spin;
    } else if (!on && g_indicator) {
        // The timer is separate from the drawing, so it has to be cancelled as well as the group
        // removed.
        if (spinnerTimer()) spinnerTimer()->cancel();
        g_indicator->removeSelf();
        g_indicator.reset();
    }
}
bool activityIndicatorShown() { return g_indicatorOn; }

namespace detail {
std::shared_ptr<TimerHandle>& spinnerTimer() {
    static std::shared_ptr<TimerHandle> t;
    return t;
}

// Shows for 2.5 seconds, fades over 300 ms and removes itself. Each notice has its own group and
// timer, so a new one does not end an older one.
void showNotice(const std::string& text) {
    if (!runtimeExists()) return;
    const auto& d = device();
    auto g = Group::make(&systemLayer());
    g->setName("notice");
    auto label = Text::make(g, {.text = text, .font = Font::regular(12), .width = d.contentWidth - 60,
                                .align = Align::Center, .color = Color::gray(1)});
    auto bg = Rect::make(g, {.width = d.contentWidth - 40, .height = label->height() + 16,
                             .fill = Color{0.1f, 0.1f, 0.1f, 0.85f}, .cornerRadius = 8});
    bg->toBack();
    g->setPosition(d.contentWidth / 2, d.contentHeight - 80);
    // The callbacks hold the group weakly, so they neither keep it alive nor act on one that is
    // already gone.
    std::weak_ptr<Group> wg = g;
    timer(2500, [wg] {
        if (auto gg = wg.lock())
            tween(gg, {.alpha = 0.0, .time = 300, .onComplete = [wg] { if (auto g2 = wg.lock()) g2->removeSelf(); }});
    });
}
}  // namespace detail

namespace detail {
// The simulator's status bar: carrier, clock and battery over the top of
// the screen, as the phone draws it above the app.
static GroupPtr g_statusBar;

// Called on every syncNative, so it draws only when the bar is wanted and absent, and removes it
// once hidden or without height.
void updateStatusBar() {
    const auto& d = device();
    const bool show = !statusBarHidden() && d.statusBarHeight > 0;
    if (!show) {
        if (g_statusBar) { g_statusBar->removeSelf(); g_statusBar.reset(); }
        return;
    }
    if (g_statusBar) return;
    const double h = d.statusBarHeight, W = d.contentWidth;
    g_statusBar = Group::make(&systemLayer());
    g_statusBar->setName("statusBar");
    g_statusBar->toBack();
    const Color ink = Color::gray(0.1f);
    auto carrier = Text::make(g_statusBar, {.text = "中国移动 4G",
                                           .font = Font::regular(11), .color = ink});
    carrier->setAnchor(0, 0.5);
    carrier->setPosition(6, h / 2);
    Text::make(g_statusBar, {.text = "9:41", .x = W / 2, .y = h / 2, .font = Font::boldFont(12), .color = ink});
    auto pct = Text::make(g_statusBar, {.text = "100%", .font = Font::regular(11), .color = ink});
    pct->setAnchor(1, 0.5);
    pct->setPosition(W - 32, h / 2);
    // The battery's outline runs from W - 28 to W - 6, 4 to the right of the percentage. The
    // filling is 18 wide inside 22, leaving 2 at each end, and the small cap sits just outside the
    // right edge.
    Rect::make(g_statusBar, {.x = W - 17, .y = h / 2, .width = 22, .height = 10, .fill = Color{0, 0, 0, 0},
                             .cornerRadius = 2.5, .stroke = {1, ink, {}}});
    Rect::make(g_statusBar, {.x = W - 17, .y = h / 2, .width = 18, .height = 6, .fill = ink, .cornerRadius = 1});
    Rect::make(g_statusBar, {.x = W - 4.5, .y = h / 2, .width = 2, .height = 4, .fill = ink});
}

// Alert and indicator are closed through their own functions before removeAll, so the alert's
// state and the spinner's timer end with their drawings. No alert callback or field event is fired
// from here.
void resetNative() {
    g_statusBar.reset();
    closeAlert();
    setActivityIndicator(false);
    rt().fields.clear();
    rt().webViews.clear();
    if (rt().keyboard) { rt().keyboard->removeSelf(); rt().keyboard.reset(); }
    g_keyboardFor = nullptr;
    g_focused.reset();
    rt().system->removeAll();
    rt().keyHandler = nullptr;
}
}  // namespace detail

// Read when the keyboard is drawn; one already on screen keeps its height.
void setKeyboardHeight(double h) { rt().keyboardHeight = h; }

// The flag goes down before clearFocus, so the event filter does not fire a second Ended, and the
// keyboard is gone by the time the listener hears of it. Focus then passes to the view.
void dismissKeyboard() {
    for (auto& w : rt().fields)
        if (auto f = w.lock()) {
            auto& fi = static_cast<FieldImpl&>(f->impl());
            if (fi.isFocused) {
                fi.isFocused = false;
                if (fi.editor) fi.editor->clearFocus();
                updateKeyboard();
                fi.fire(FieldEvent::Phase::Ended);
            }
        }
    if (auto* v = view()) v->setFocus();
}

void onKey(std::function<bool(const std::string&, const std::string&)> fn) { rt().keyHandler = std::move(fn); }

std::shared_ptr<TextField> TextField::make(Group* parent, const FieldOptions& o) {
    auto impl = std::make_unique<FieldImpl>();
    FieldImpl* fi = impl.get();
    fi->multiline = o.multiline;
    fi->placeholder = o.placeholder;
    fi->inputType = o.inputType;
    fi->returnKey = o.returnKey;
    fi->fontSize = o.fontSize;
    QWidget* editor = nullptr;
    if (o.multiline) {
        auto* te = new QPlainTextEdit();
        te->setPlainText(QString::fromStdString(o.text));
        te->setReadOnly(!o.editable);
        te->setFrameShape(QFrame::NoFrame);
        QObject::connect(te, &QPlainTextEdit::textChanged, te, [fi] { fi->fire(FieldEvent::Phase::Editing); });
        editor = te;
    } else {
        auto* le = new QLineEdit();
        le->setPlaceholderText(QString::fromStdString(o.placeholder));
        // Set before textChanged is connected, so the initial text is not reported as an edit. The
        // multi-line editor above follows the same order.
        le->setText(QString::fromStdString(o.text));
        le->setEchoMode(o.secure ? QLineEdit::Password : QLineEdit::Normal);
        le->setReadOnly(!o.editable);
        le->setFrame(false);
        le->setTextMargins(4, 0, 4, 0);
        // Hints for an input method, not a check on what the text may contain.
        if (o.inputType == "number" || o.inputType == "phone") le->setInputMethodHints(Qt::ImhDigitsOnly);
        else if (o.inputType == "email") le->setInputMethodHints(Qt::ImhEmailCharactersOnly);
        QObject::connect(le, &QLineEdit::textChanged, le, [fi] { fi->fire(FieldEvent::Phase::Editing); });
        QObject::connect(le, &QLineEdit::returnPressed, le, [fi] { fi->fire(FieldEvent::Phase::Submitted); });
        editor = le;
    }
    editor->setAttribute(Qt::WA_TranslucentBackground, false);
    editor->setStyleSheet("background: white; color: black; border: 1px solid #c8ccd4; border-radius: 3px;");
    // The filter is a child of the editor and is deleted with it.
    editor->installEventFilter(new FieldFilter(fi, editor));
    fi->editor = editor;
    fi->applyFont();
    fi->proxy = new QGraphicsProxyWidget(rt().nativeLayer);
    fi->proxy->setWidget(editor);
    // Moving the unique_ptr hands over ownership but not the address, so fi, also captured by the
    // signal handlers, still points at the same object.
    auto obj = detail::makeObject<TextField>(parent, std::move(impl));
    fi->x = o.x;
    fi->y = o.y;
    fi->setBox(o.width, o.height);
    rt().fields.push_back(obj);
    syncNative();
    return obj;
}

std::string TextField::text() const { return static_cast<FieldImpl&>(*impl_).text(); }
// Qt's textChanged also answers changes made from code, so the listener gets Editing for this too;
// one that sets the text itself is entered again.
void TextField::setText(const std::string& t) {
    auto& fi = static_cast<FieldImpl&>(*impl_);
    if (!fi.editor) return;
    if (auto* le = qobject_cast<QLineEdit*>(fi.editor.data())) le->setText(QString::fromStdString(t));
    if (auto* te = qobject_cast<QPlainTextEdit*>(fi.editor.data())) te->setPlainText(QString::fromStdString(t));
}
std::string TextField::placeholder() const { return static_cast<FieldImpl&>(*impl_).placeholder; }
void TextField::setFontSize(double size) {
    auto& fi = static_cast<FieldImpl&>(*impl_);
    fi.fontSize = size;
    fi.applyFont();
}
double TextField::fontSize() const { return static_cast<FieldImpl&>(*impl_).fontSize; }
// Measures a sample of Chinese text, adds 8 and rounds up, so a measured 20.3 gives 29. The width
// stays.
void TextField::fitHeightToFont() {
    auto& fi = static_cast<FieldImpl&>(*impl_);
    Size s = measureText("律师", Font::regular(fi.fontSize > 0 ? fi.fontSize : 14));
    fi.setBox(fi.w, std::ceil(s.height + 8));
    syncNative();
}
void TextField::setListener(std::function<void(const FieldEvent&)> fn) { static_cast<FieldImpl&>(*impl_).listener = std::move(fn); }
void TextField::focus() { focusOn(static_cast<FieldImpl&>(*impl_)); }
bool TextField::focused() const { return static_cast<FieldImpl&>(*impl_).isFocused; }
bool TextField::multiline() const { return static_cast<FieldImpl&>(*impl_).multiline; }
void TextField::setSize(double w, double h) { impl_->setBox(w, h); syncNative(); }

// Focus comes first, so Began precedes the edits. Each insert goes in at the cursor and fires its
// own Editing: three letters give three events.
void Runtime::typeInto(TextField& field, const std::string& text) {
    auto& fi = static_cast<FieldImpl&>(field.impl());
    if (!fi.isFocused) focusOn(fi);
    // Typed character by character, as a keyboard would, so every change is an edit.
    QString q = QString::fromStdString(text);
    if (auto* le = qobject_cast<QLineEdit*>(fi.editor.data())) {
        for (QChar c : q) le->insert(QString(c));
    } else if (auto* te = qobject_cast<QPlainTextEdit*>(fi.editor.data())) {
        for (QChar c : q) te->insertPlainText(QString(c));
    }
}

// Raises the editor's own return signal, so the listener gets Submitted as from a real key. A
// multi-line field is only focused.
void Runtime::submit(TextField& field) {
    auto& fi = static_cast<FieldImpl&>(field.impl());
    if (!fi.isFocused) focusOn(fi);
    if (auto* le = qobject_cast<QLineEdit*>(fi.editor.data())) Q_EMIT le->returnPressed();
}

// Filters the list itself, since syncNative prunes it only when it runs.
std::vector<std::shared_ptr<TextField>> Runtime::fields() const {
    std::vector<std::shared_ptr<TextField>> out;
    for (auto& w : rt().fields)
        if (auto f = w.lock())
            if (!f->removed()) out.push_back(f);
    return out;
}

}  // namespace engine
