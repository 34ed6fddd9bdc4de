// Widgets: button, tab bar, check-box switch, and the two scrolling views
// (table view with lazily drawn rows, scroll view), which share one scroller.
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/clock.h>
#include <engine/platform.h>
#include <engine/widgets.h>

#include <cmath>

namespace engine {

// ---- Button ----

struct Button::State {
    // Kept for the button's whole life: setOver reads the colours from it and the touch handler
    // the callbacks, long after make has returned.
    ButtonOptions o{};
    std::shared_ptr<Rect> bg{};
    std::shared_ptr<Image> normal{}, over{};
    std::shared_ptr<Text> label{};
    bool enabled = true, pressed = false;
    // Switches between the resting and the pressed look, touching only the parts make built.
    void setOver(bool on) {
        pressed = on;
        // One visible fill is enough for both states to be painted: a clear fill with an opaque
        // overFill gives a background that shows only while pressed.
        if (bg && (o.fill.a > 0 || o.overFill.a > 0)) bg->setFill(on ? o.overFill : o.fill);
        if (label) label->setColor(on ? o.labelOverColor : o.labelColor);
        // The images swap only as a pair. With no over image the normal one stays visible during a
        // press.
        if (normal && over) {
            normal->setVisible(!on);
            over->setVisible(on);
        }
    }
};

std::shared_ptr<Button> Button::make(Group* parent, ButtonOptions o) {
    auto b = detail::makeObject<Button>(parent);
    auto st = std::make_shared<State>();
    b->state_ = st;
    st->o = o;
    b->setPosition(o.x, o.y);
    const double w = o.width, h = o.height;
    st->bg = Rect::make(b.get(), {.width = w, .height = h, .fill = o.fill, .cornerRadius = o.cornerRadius, .stroke = o.stroke});
    // Asked for explicitly, as the fill may be fully transparent when images or a bare label make
    // up the look.
    st->bg->setHitTestable(true);
    if (!o.defaultFile.empty()) {
        st->normal = Image::make(b.get(), {.file = o.defaultFile, .width = w, .height = h});
        if (!o.overFile.empty()) {
            st->over = Image::make(b.get(), {.file = o.overFile, .width = w, .height = h});
            st->over->setVisible(false);
        }
    }
    if (!o.label.empty())
        st->label = Text::make(b.get(), {.text = o.label, .font = o.font, .color = o.labelColor});
    b->setLabel(!o.accessibleLabel.empty() ? o.accessibleLabel : o.label);
    b->setAccessibleRole(AccessibleRole::Button);
    // The handler belongs to the button, so a strong pointer to the button in it would be a cycle.
    // Both are locked for each touch, which also keeps them alive until the handler returns, even
    // if a callback removes the button.
    std::weak_ptr<State> ws = st;
    b->onTouch([ws, bw = std::weak_ptr<Button>(b)](const TouchEvent& e) {
        auto s = ws.lock();
        auto self = bw.lock();
        // A disabled button does not take the touch, and none of its callbacks run.
        if (!s || !self || !s->enabled) return false;
        switch (e.phase) {
        case TouchEvent::Phase::Began:
            s->setOver(true);
            if (s->o.onPress) { auto f = s->o.onPress; f(); }
            return true;
        // The look follows the finger: sliding off the button shows it at rest, sliding back on
        // shows it pressed again.
        case TouchEvent::Phase::Moved: {
            Bounds bb = self->contentBounds();
            s->setOver(bb.contains(e.x, e.y));
            return true;
        }
        case TouchEvent::Phase::Ended: {
            // Only a finger lifted inside the button counts as a release; sliding off first is the
            // way to back out. The resting look is restored before the callback runs.
            const bool inside = self->contentBounds().contains(e.x, e.y);
            s->setOver(false);
            if (inside && s->o.onRelease) { auto f = s->o.onRelease; f(); }
            return true;
        }
        case TouchEvent::Phase::Cancelled: s->setOver(false); return true;
        }
        return true;
    });
    return b;
}
// Renames the button for screen readers too, replacing an accessibleLabel given at its making. A
// button made with an empty label has no text object, so only that name changes.
void Button::setText(const std::string& t) {
    if (state_->label) state_->label->setText(t);
    setLabel(t);
}
std::string Button::text() const { return state_->label ? state_->label->text() : std::string(); }
// Decides only whether touches are answered; the look is left as it is.
void Button::setEnabled(bool e) { state_->enabled = e; }

// ---- TabBar ----

struct TabBar::State {
    // Its buttons run parallel to tabs: index i means the same tab in both, which show and
    // setSelected rely on.
    TabBarOptions o{};
    // The over image is null for a button without an overFile. The label is made for each tab,
    // even when its text is empty, so show uses it unchecked.
    struct Tab { std::shared_ptr<Image> normal, over; std::shared_ptr<Text> label; };
    std::vector<Tab> tabs{};
    int selected = -1;
    // Repaints all tabs instead of just the old and the new one, so the first call from make needs
    // no earlier state.
    void show(int index) {
        selected = index;
        for (int i = 0; i < int(tabs.size()); ++i) {
            const bool on = i == index;
            // A tab without an over image keeps its normal one while selected, and only its label
            // colour tells it apart.
            if (tabs[i].normal) tabs[i].normal->setVisible(!on || !tabs[i].over);
            if (tabs[i].over) tabs[i].over->setVisible(on);
            tabs[i].label->setColor(on ? o.buttons[i].labelOverColor : o.buttons[i].labelColor);
        }
    }
};

std::shared_ptr<TabBar> TabBar::make(Group* parent, TabBarOptions o) {
    auto bar = detail::makeObject<TabBar>(parent);
    auto st = std::make_shared<State>();
    bar->state_ = st;
    st->o = o;
    bar->setPosition(o.left, o.top);
    auto bg = Image::fromSheet(bar.get(), o.sheet, o.backgroundFrame, o.width, o.height);
    // Anchored at its top-left corner, so the bar's own coordinates start there and the slots
    // below are measured from its left edge.
    bg->setAnchor(0, 0);
    bg->setPosition(0, 0);
    bg->setHitTestable(true);
    bg->onTouch([](const TouchEvent&) { return true; });  // the bar swallows touches between buttons
    // At least one, so that the slot width stays finite when there are no buttons.
    const int n = std::max<int>(1, int(o.buttons.size()));
    const double slot = o.width / n;
    int initial = 0;
    for (int i = 0; i < int(o.buttons.size()); ++i) {
        const auto& b = o.buttons[i];
        // If several buttons are marked selected, the last one wins.
        if (b.selected) initial = i;
        // The middle of the slot: a bar 320 wide with four buttons has slots of 80 and centres at
        // 40, 120, 200 and 280.
        const double cx = slot * (i + 0.5);
        const Size ls = measureText(b.label, Font::regular(b.size));
        // Icon and label are centred in the bar as one block. In a bar 50 high, an icon of 32 and
        // a label of 12 make 44, so top is 3, the icon's centre 19 and the label's 41.
        const double totalH = b.height + ls.height;
        const double top = (o.height - totalH) / 2;
        State::Tab tab;
        // A clear rectangle over the whole slot takes the touches, so a finger beside the icon
        // still hits the tab.
        auto hit = Rect::make(bar.get(), {.x = cx, .y = o.height / 2, .width = slot, .height = o.height,
                                          .fill = Color{0, 0, 0, 0}});
        hit->setHitTestable(true);
        hit->setLabel(b.label);
        // Weak, because the bar owns this rectangle and the rectangle its handlers: a strong
        // pointer would keep the bar alive for good.
        std::weak_ptr<TabBar> wb = bar;
        hit->onTouch([wb, i](const TouchEvent& e) {
            if (e.phase == TouchEvent::Phase::Began)
                if (auto bb = wb.lock()) bb->setSelected(i, true);
            return true;
        });
        // The tap itself does nothing, as the tab was already selected when the touch began.
        hit->onTap([] {});
        hit->setAccessibleRole(AccessibleRole::Tab);
        // Asks the bar each time, so the answer follows later selections; it is false once the bar
        // is gone.
        hit->impl().a11yChecked = [wb, i] {
            auto bb = wb.lock();
            return bb && bb->selected() == i;
        };
        tab.normal = Image::make(bar.get(), {.file = b.defaultFile, .x = cx, .y = top + b.height / 2,
                                             .width = b.width, .height = b.height});
        if (!b.overFile.empty())
            tab.over = Image::make(bar.get(), {.file = b.overFile, .x = cx, .y = top + b.height / 2,
                                               .width = b.width, .height = b.height});
        tab.label = Text::make(bar.get(), {.text = b.label, .x = cx, .y = top + b.height + ls.height / 2,
                                           .font = Font::regular(b.size), .color = b.labelColor});
        st->tabs.push_back(tab);
    }
    // Shows the first selection directly, so no onPress runs while the bar is being made.
    st->show(initial);
    return bar;
}

// An index out of range is ignored, so -1 does not clear the selection. Choosing the tab that is
// already selected still runs its onPress when invokePress is set.
void TabBar::setSelected(int index, bool invokePress) {
    if (index < 0 || index >= int(state_->tabs.size())) return;
    // Comes before the callback, so an onPress that asks selected() gets the new tab.
    state_->show(index);
    if (invokePress && state_->o.buttons[index].onPress) {
        auto f = state_->o.buttons[index].onPress;
        f();
    }
}
int TabBar::selected() const { return state_->selected; }

// ---- Switch ----

struct Switch::State {
    SwitchOptions o{};
    bool on = false;
    // Either this pair of images exists or the box and check below do, never a mix; show updates
    // whichever was made.
    std::shared_ptr<Image> onImg{}, offImg{};
    std::shared_ptr<Rect> box{};
    std::shared_ptr<Text> check{};
    void show() {
        if (onImg) onImg->setVisible(on);
        if (offImg) offImg->setVisible(!on);
        if (box) box->setFill(on ? Color::rgb(0, 112, 218) : Color::gray(1));
        if (check) check->setVisible(on);
    }
};

std::shared_ptr<Switch> Switch::make(Group* parent, SwitchOptions o) {
    auto sw = detail::makeObject<Switch>(parent);
    auto st = std::make_shared<State>();
    sw->state_ = st;
    st->o = o;
    st->on = o.on;
    sw->setPosition(o.x, o.y);
    // Both files are needed; with only one of them the switch falls back to the drawn box.
    if (!o.onFile.empty() && !o.offFile.empty()) {
        st->offImg = Image::make(sw.get(), {.file = o.offFile, .width = o.width, .height = o.height});
        st->onImg = Image::make(sw.get(), {.file = o.onFile, .width = o.width, .height = o.height});
    } else {
        st->box = Rect::make(sw.get(), {.width = o.width, .height = o.height, .fill = Color::gray(1), .cornerRadius = 3,
                                        .stroke = {1, Color::gray(0.6f), {}}});
        // White, so it reads against the blue that show gives the box when on.
        st->check = Text::make(sw.get(), {.text = "✓", .font = Font::boldFont(o.height * 0.8), .color = Color::gray(1)});
    }
    // A clear touch area larger than the switch by 10 in each direction: a switch of 20 by 20
    // answers in 30 by 30.
    auto hit = Rect::make(sw.get(), {.width = o.width + 10, .height = o.height + 10, .fill = Color{0, 0, 0, 0}});
    hit->setHitTestable(true);
    sw->setLabel(o.accessibleLabel);
    std::weak_ptr<State> ws = st;
    sw->setAccessibleRole(AccessibleRole::CheckBox);
    sw->impl().a11yChecked = [ws] {
        auto s = ws.lock();
        return s && s->on;
    };
    // The state is flipped and drawn before the callback runs, so the value passed, isOn() and the
    // picture agree inside it.
    sw->onTap([ws] {
        auto s = ws.lock();
        if (!s) return;
        s->on = !s->on;
        s->show();
        if (s->o.onPress) { auto f = s->o.onPress; f(s->on); }
    });
    st->show();
    return sw;
}
bool Switch::isOn() const { return state_->on; }
// Does not run onPress, so the app can set the switch from its own callback without calling itself
// again.
void Switch::setState(bool on) { state_->on = on; state_->show(); }

// ---- Scroller: drag, momentum, bounce and limit events ----

namespace detail {
// How many scrollers are gliding, over all views. Only Scroller::glide changes it, once when a
// glide starts and once when it ends.
int& scrollersMoving() {
    static int n = 0;
    return n;
}
}  // namespace detail

namespace {

// The motion shared by both scrolling views. Touches reach it through touch, which feeds drag and
// released; these change offset through set, and set calls moved so that the view places its
// content. Spring-back, momentum and animated scrolls all run on the one momentum timer, so at
// most one of them moves the content at a time.
struct Scroller {
    bool gliding = false;  // momentum, spring-back or an animated scroll runs
    void glide(bool on) {
        // Without this check a repeated stop would lower the shared count several times for one
        // glide.
        if (on == gliding) return;
        gliding = on;
        detail::scrollersMoving() += on ? 1 : -1;
    }
    // A view taken down mid-glide: its timers die with it (they point here).
    ~Scroller() {
        // Gives back this scroller's part of the shared count, which would otherwise stay above
        // zero after the view is gone.
        glide(false);
        momentum.cancel();
        spring.cancel();
        *alive = false;
    }
    // Cleared when the scroller goes: a move's callback may take the view
    // down while the timer that moved it still runs.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    // With content of 1000 in a view of 400 it rests between 0 and -600; only a bouncing drag
    // takes it outside.
    double offset = 0;       // 0 at the top, negative when scrolled down
    double contentH = 0, viewH = 0;
    bool bounce = true;
    double lastY = 0, lastT = 0, velocity = 0;  // units per ms
    // Keeps LimitReached to once per gesture, however long the finger pushes against the end. A
    // new touch or a screen reader's scroll clears it.
    bool limitSent = false;
    TimerHandle momentum{};
    TweenHandle spring{};
    // For a table this draws rows and so runs the app's code, which may remove the view. Hence the
    // checks of alive after set in the timers.
    std::function<void()> moved{};                      // offset changed
    std::function<void(const ScrollEvent&)> listener{};

    // Content shorter than the view gives 0, so there is nothing to scroll: a view of 400 with
    // content of 300 yields min(0, 100).
    double minOffset() const { return std::min(0.0, viewH - contentH); }
    // Does not clamp, since an overscroll has to pass through here; callers keep the range where
    // they need it.
    void set(double o) {
        offset = o;
        if (moved) moved();
    }
    // Runs a copy: a listener that takes the view down may destroy this scroller and the listener
    // member with it, while the copy lasts until the call returns.
    void fire(ScrollEvent::Phase ph, const std::string& dir = {}) {
        if (listener) { auto l = listener; l({ph, dir}); }
    }
    // The direction is the finger's, not the content's: "down" is reported at the top of the
    // content, "up" at its bottom.
    void limit(const std::string& dir) {
        if (limitSent) return;
        limitSent = true;
        fire(ScrollEvent::Phase::LimitReached, dir);
    }
    // Cuts a running motion short without sending Ended for it.
    void stop() {
        glide(false);
        momentum.cancel();
        spring.cancel();
    }
    void began(double y) {
        // A touch catches a gliding view and holds it where it is.
        stop();
        lastY = y;
        lastT = now();
        velocity = 0;
        limitSent = false;
        fire(ScrollEvent::Phase::Began);
    }
    void drag(double y) {
        const double dy = y - lastY;
        const double t = now();
        // A smoothed speed, so one uneven move does not decide the glide. Moving 8 units in 16 ms
        // is 0.5; from rest that gives 0.35, and a second such move 0.455. Two moves at the same
        // time leave it unchanged, which also avoids dividing by zero.
        if (t > lastT) velocity = 0.7 * (dy / (t - lastT)) + 0.3 * velocity;
        lastY = y;
        lastT = t;
        double next = offset + dy;
        if (next > 0) {
            limit("down");
            // Beyond the end the content follows at 40 percent of the finger. From -2 a move of 10
            // would reach 8, so it lands at -2 + 4 = 2. Without bounce it stops at the end.
            next = bounce ? offset + dy * 0.4 : 0;
            if (!bounce) next = 0;
        } else if (next < minOffset()) {
            limit("up");
            next = bounce ? offset + dy * 0.4 : minOffset();
        }
        set(next);
        fire(ScrollEvent::Phase::Moved);
    }
    // Ends a gesture with the content back in range: at once when it is less than half a unit
    // away, else by springing back. Ended is sent once it has arrived.
    void settle() {
        const double target = std::clamp(offset, minOffset(), 0.0);
        if (std::abs(target - offset) < 0.5) {
            set(target);
            fire(ScrollEvent::Phase::Ended);
            return;
        }
        // Spring back from an overscroll with a short animated move.
        const double from = offset, start = now();
        glide(true);
        momentum = timer(1000.0 / 30, [this, from, target, start, alive = alive] {
            // Progress comes from the clock, not from counting ticks, so a late tick does not
            // lengthen the 250 ms. The move slows towards its end: halfway in time, at k = 0.5, it
            // has covered 0.75 of the distance.
            const double k = std::min(1.0, (now() - start) / 250.0);
            set(from + (target - from) * (1 - (1 - k) * (1 - k)));
            // Reads the captured copy of the flag, since the members may be gone by now.
            if (!*alive) return;
            // The timer is cancelled before Ended is sent, so a scroll that the listener starts
            // from there is not cancelled along with it.
            if (k >= 1) { momentum.cancel(); glide(false); fire(ScrollEvent::Phase::Ended); }
        }, 0);
    }
    void released() {
        // A finger that was nearly still, below 50 units a second, leaves no momentum, and an
        // overscrolled view springs back whatever its speed.
        if (std::abs(velocity) < 0.05 || offset > 0 || offset < minOffset()) {
            settle();
            return;
        }
        double v = std::clamp(velocity, -4.0, 4.0);
        double last = now();
        glide(true);
        // The speed and the time of the last step live in the closure, so each glide carries its
        // own.
        momentum = timer(1000.0 / 30, [this, v, last, alive = alive]() mutable {
            const double t = now();
            const double dt = t - last;
            last = t;
            double next = offset + v * dt;
            // The loss depends on elapsed time, not on the number of ticks: about 39 percent in
            // 100 ms. Even from the cap of 4 the speed falls to the 0.02 that ends the glide in
            // roughly a second.
            v *= std::pow(0.995, dt);
            bool hit = false;
            // A glide stops dead at the end of the content; only a dragging finger overscrolls.
            if (next > 0) { limit("down"); next = 0; hit = true; }
            else if (next < minOffset()) { limit("up"); next = minOffset(); hit = true; }
            if (!*alive) return;  // the limit's listener took the view down
            set(next);
            if (!*alive) return;
            if (hit || std::abs(v) < 0.02) {
                momentum.cancel();
                glide(false);
                fire(ScrollEvent::Phase::Ended);
            }
        }, 0);
    }
    // What a touch on the view became.
    enum class Gesture { Pressed, StartedDrag, Dragging, Tapped, Released, Still };
    // Set once a touch has moved far enough; from then until it ends, each of its moves scrolls.
    bool dragging = false;
    // Turns the touches of a scrolling view into scrolling: a touch that moves
    // more than 8 units drags the content, one that does not is a tap.
    Gesture touch(const TouchEvent& e) {
        switch (e.phase) {
        case TouchEvent::Phase::Began:
            dragging = false;
            began(e.y);
            return Gesture::Pressed;
        case TouchEvent::Phase::Moved:
            if (!dragging && std::abs(e.y - e.yStart) > 8) {
                dragging = true;
                // Dragging is measured from here, so the content does not jump by the distance
                // spent telling a drag from a tap.
                lastY = e.y;
                return Gesture::StartedDrag;
            }
            if (dragging) {
                drag(e.y);
                return Gesture::Dragging;
            }
            return Gesture::Still;
        case TouchEvent::Phase::Ended:
        case TouchEvent::Phase::Cancelled: {
            const bool wasDragging = dragging;
            dragging = false;
            if (wasDragging) {
                released();
                return Gesture::Released;
            }
            // The touch may have caught the content in the middle of a spring-back, which began
            // stopped; settle takes it up again. Otherwise Ended closes the Began sent for this
            // touch.
            if (offset > 0 || offset < minOffset()) settle();
            else fire(ScrollEvent::Phase::Ended);
            // A cancelled touch is no tap, even if the finger never moved.
            return e.phase == TouchEvent::Phase::Ended ? Gesture::Tapped : Gesture::Released;
        }
        }
        return Gesture::Still;
    }
    // A screen reader's scroll: most of a view further (+1 shows what lies
    // below); at that end, what a drag there reports (a list then loads its
    // next page).
    void page(int direction) {
        // In a view of 400 at offset -100, a step of +1 aims at -100 - 320 = -420, then is held
        // within the content.
        const double target = std::clamp(offset - direction * viewH * 0.8, minOffset(), 0.0);
        // Cleared for each request, so asking again at the end reports the limit again.
        limitSent = false;
        if (std::abs(target - offset) < 0.5) {
            limit(direction > 0 ? "up" : "down");
            return;
        }
        scrollTo(target, 0);
        fire(ScrollEvent::Phase::Ended);
    }
    // Takes an offset, so a position further down is negative; values outside the content are
    // clamped. A time of 0 or less jumps at once, otherwise the move runs evenly over that many
    // ms. It sends no Began or Ended itself.
    void scrollTo(double o, double time) {
        stop();
        o = std::clamp(o, minOffset(), 0.0);
        if (time <= 0) { set(o); return; }
        const double from = offset, start = now();
        glide(true);
        momentum = timer(1000.0 / 30, [this, from, o, start, time] {
            const double k = std::min(1.0, (now() - start) / time);
            set(from + (o - from) * k);
            if (k >= 1) { momentum.cancel(); glide(false); }
        }, 0);
    }
};

// Frames a scrolling view: placed by its top-left corner, clipped to its size,
// a background that takes touches, and the content group at its top-left.
GroupPtr frameScrolling(Group& view, double left, double top, double w, double h, bool hideBackground, Color fill,
                        Scroller& sc, bool bounce, std::function<void(const ScrollEvent&)> listener) {
    view.impl().scrollContainer = true;
    // The view's origin is its centre. At left 0 and width 320 it sits at x 160, and the content
    // group is moved back by half the size so that its own (0, 0) is the visible top-left corner.
    view.setPosition(left + w / 2, top + h / 2);
    view.setClip(w, h);
    // A hidden background is still there, only clear, so that touches between the children scroll
    // too.
    auto bg = Rect::make(&view, {.width = w, .height = h, .fill = hideBackground ? Color{0, 0, 0, 0} : fill});
    bg->setHitTestable(true);
    auto content = Group::make(&view);
    content->setPosition(-w / 2, -h / 2);
    sc.viewH = h;
    sc.bounce = bounce;
    sc.listener = std::move(listener);
    return content;
}

}  // namespace

// ---- TableView ----

// Rows come from a data source: the app's own, or the table's row list that
// insertRow fills. Only rows in view (and a margin) have a group; a row that
// leaves the view gives its group back to a pool, and the next row that comes
// into view takes it again, cleared of what the row before drew.
struct TableView::State {
    TableViewOptions o{};
    // Lets the closures on row groups hold this state weakly. It must be set before the first row
    // is drawn.
    std::weak_ptr<State> self{};
    TableDataSource source{};    // the app's; empty rowCount: the row list below
    std::vector<TableRow> own{};  // the row list insertRow fills
    std::vector<double> tops{};   // each row's top, from the source's heights
    // As long as tops and indexed the same way; a null entry is a row without a group.
    std::vector<GroupPtr> drawn{};  // the group showing each row, if any
    std::vector<GroupPtr> spare{};  // groups in the pool, ready to show a row
    GroupPtr pool{};                // hidden holder of the spare groups
    int built = 0;                  // row groups made so far
    double total = 0;
    GroupPtr content{};
    Scroller scroller{};
    // The row under the current touch, -1 for none.
    int pressed = -1;
    int drawnFirst = 0, drawnLast = -1;  // the drawn range, inclusive

    bool ownRows() const { return !source.rowCount; }
    int count() const { return int(tops.size()); }
    // Heights are not stored but taken from neighbouring tops: tops of 0, 40 and 100 with a total
    // of 130 give 40, 60 and 30.
    double heightOf(int i) const { return (i + 1 < count() ? tops[i + 1] : total) - tops[i]; }
    TableRowStyle styleOf(int i) const {
        if (ownRows()) {
            const TableRow& r = own[i];
            return {r.rowColor, r.rowOverColor, r.lineColor, r.lineVisible};
        }
        return source.rowStyle ? source.rowStyle(i) : TableRowStyle{};
    }
    // For the table's own rows this points into the row list, so it holds only until that list
    // changes.
    const std::any* paramsOf(int i) const {
        if (ownRows()) return &own[i].params;
        return source.rowParams ? source.rowParams(i) : nullptr;
    }

    // Reads the number of rows and their heights again.
    void measure() {
        // A negative count from the source is taken as no rows. Callers must resize drawn right
        // afterwards, since it has to match tops.
        const int n = ownRows() ? int(own.size()) : std::max(0, source.rowCount());
        tops.assign(size_t(n), 0);
        total = 0;
        for (int i = 0; i < n; ++i) {
            tops[size_t(i)] = total;
            // Rows are 40 high when the source gives no heights. Negative heights become 0, which
            // keeps tops in ascending order for the binary search.
            total += std::max(0.0, ownRows() ? own[size_t(i)].height : source.rowHeight ? source.rowHeight(i) : 40);
        }
        scroller.contentH = total;
    }

    // The row at a height within the content, or -1 above the first row, below the last or in an
    // empty table.
    int rowAt(double localY) const {
        // Binary search over row tops.
        auto it = std::upper_bound(tops.begin(), tops.end(), localY);
        if (it == tops.begin()) return -1;
        // The row before the first top beyond localY. With tops 0, 40 and 100, a y of 50 stops at
        // 100 and gives row 1; a y of exactly 40 belongs to row 1 as well. Rows of height 0 are
        // passed over.
        const int found = int(it - tops.begin()) - 1;
        return localY < tops[size_t(found)] + heightOf(found) ? found : -1;
    }

    // A group from the pool (its background resized and painted for the row),
    // or a new one.
    GroupPtr takeGroup(double h, const TableRowStyle& style) {
        if (!spare.empty()) {
            GroupPtr g = std::move(spare.back());
            spare.pop_back();
            content->insert(g);
            // Child 0 of a row group is its background; drop removes the children after it, and
            // highlight relies on the same order.
            auto bg = std::static_pointer_cast<Rect>(g->child(0));
            bg->setSize(o.width, h);
            bg->setFill(style.rowColor);
            return g;
        }
        auto g = Group::make(content);
        auto bg = Rect::make(g, {.width = o.width, .height = h, .fill = style.rowColor});
        bg->setAnchor(0, 0);
        bg->setHitTestable(true);
        ++built;
        return g;
    }

    void drawRow(int i) {
        const double h = heightOf(i);
        const TableRowStyle style = styleOf(i);
        GroupPtr g = takeGroup(h, style);
        g->setPosition(0, tops[size_t(i)]);
        if (!o.noLines && style.lineVisible)
            Line::make(g, {.points = {{0, h - 0.5}, {o.width, h - 0.5}}, .color = style.lineColor, .width = 1});
        // Recorded before the app draws into the group, so a callback that reaches back into the
        // table finds the row drawn.
        drawn[size_t(i)] = g;
        // A drawn row is a button to screen readers, pressed as a tap on it is.
        g->impl().a11yPress = [ws = self, i] {
            if (auto s = ws.lock()) s->pressRow(i);
        };
        const RowRenderEvent ev{i, g.get(), o.width, h, paramsOf(i)};
        if (!ownRows()) {
            if (source.renderRow) { auto f = source.renderRow; f(ev); }
        } else if (o.onRowRender) {
            auto f = o.onRowRender;
            f(ev);
        }
    }

    // The row's group goes back to the pool, emptied of what the row drew.
    void drop(int i) {
        GroupPtr g = std::move(drawn[size_t(i)]);
        // Rows without a group are skipped, so dropAll can go over the whole list.
        if (!g) return;
        drawn[size_t(i)].reset();
        // Otherwise a waiting group would still press the row it used to show.
        g->impl().a11yPress = nullptr;
        g->setLabel({});  // the next row names itself
        g->setAccessibleRole(AccessibleRole::Automatic);
        while (g->numChildren() > 1) g->child(g->numChildren() - 1)->removeSelf();
        if (g->removed()) return;  // taken down by the row's own drawing
        pool->insert(g);
        spare.push_back(std::move(g));
    }

    // Must run before the row list is replaced, as groups are found by their old indices. It
    // leaves the drawn range empty, 0 to -1.
    void dropAll() {
        for (int i = 0; i < int(drawn.size()); ++i) drop(i);
        drawnFirst = 0;
        drawnLast = -1;
    }

    // Rows drawn: those in view plus a margin, found by binary search so that
    // a scroll costs the rows in view, not the length of the list.
    void layout() {
        content->setY(-o.height / 2 + scroller.offset);
        const double margin = 40;
        // The visible stretch in content coordinates: at offset -600 a view 400 high shows 600 to
        // 1000, so with the margin rows from 560 to 1040 are wanted.
        const double top = -scroller.offset - margin, bottom = -scroller.offset + o.height + margin;
        int first = 0, last = -1;
        if (count() > 0 && bottom >= 0 && top <= total) {
            first = std::max(0, rowAt(std::max(0.0, top)));
            // Just inside the last row, because rowAt gives -1 at total itself.
            last = rowAt(std::min(bottom, total - 1e-6));
            if (last < 0) last = count() - 1;
        }
        // Rows leaving the view are dropped before new ones are drawn, so their groups are reused
        // in the same pass. The test against count() guards a range left from a longer list.
        for (int i = drawnFirst; i <= drawnLast && i < count(); ++i)
            if (i < first || i > last) drop(i);
        for (int i = first; i <= last; ++i)
            if (!drawn[size_t(i)]) drawRow(i);
        drawnFirst = first;
        drawnLast = last;
    }

    void highlight(int i, bool on) {
        // The pressed row may have lost its group since the touch began; then there is nothing to
        // paint.
        if (i < 0 || i >= count() || !drawn[size_t(i)]) return;
        if (auto bg = std::dynamic_pointer_cast<Rect>(drawn[size_t(i)]->child(0))) {
            const TableRowStyle style = styleOf(i);
            bg->setFill(on ? style.rowOverColor : style.rowColor);
        }
    }
    // An index of -1, as from a touch below the last row, sends nothing.
    void rowTouch(RowTouchEvent::Phase ph, int i) {
        if (o.onRowTouch && i >= 0 && i < count()) {
            auto f = o.onRowTouch;
            f({ph, i, paramsOf(i)});
        }
    }
    // What a tap on a drawn row does: its press, then its release.
    void pressRow(int i) {
        if (i < 0 || i >= count() || !drawn[size_t(i)]) return;
        rowTouch(RowTouchEvent::Phase::Press, i);
        // Checked again, because the app's press handler may have reloaded or emptied the table.
        if (i < count() && drawn[size_t(i)]) rowTouch(RowTouchEvent::Phase::Release, i);
    }
};

std::shared_ptr<TableView> TableView::make(Group* parent, TableViewOptions o) {
    auto tv = detail::makeObject<TableView>(parent);
    auto st = std::make_shared<State>();
    tv->state_ = st;
    st->self = st;
    st->o = o;
    st->source = o.source;
    st->content = frameScrolling(*tv, o.left, o.top, o.width, o.height, o.hideBackground, o.background, st->scroller,
                                 o.isBounceEnabled, o.listener);
    st->pool = Group::make(tv.get());
    st->pool->setVisible(false);
    State* raw = st.get();
    // A plain pointer, since the scroller is part of the state and cannot outlive it; a shared one
    // would make the state own itself.
    st->scroller.moved = [raw] { raw->layout(); };
    std::weak_ptr<State> ws = st;
    tv->setAccessibleRole(AccessibleRole::List);
    tv->impl().a11yScroll = [ws](int direction) {
        if (auto s = ws.lock()) s->scroller.page(direction);
    };
    tv->onTouch([ws](const TouchEvent& e) {
        auto s = ws.lock();
        if (!s) return false;
        using G = Scroller::Gesture;
        switch (s->scroller.touch(e)) {
        case G::Pressed: {
            // In the content's own coordinates the scroll is already accounted for, so y compares
            // directly with the row tops.
            Point local = s->content->contentToLocal(e.x, e.y);
            s->pressed = s->rowAt(local.y);
            s->highlight(s->pressed, true);
            s->rowTouch(RowTouchEvent::Phase::Press, s->pressed);
            break;
        }
        case G::StartedDrag:
            // Once the touch scrolls, it no longer means the row: the row is told so, and pressed
            // is cleared so that lifting the finger sends no release.
            s->highlight(s->pressed, false);
            s->rowTouch(RowTouchEvent::Phase::Cancelled, s->pressed);
            s->pressed = -1;
            break;
        case G::Tapped:
            s->highlight(s->pressed, false);
            s->rowTouch(RowTouchEvent::Phase::Release, s->pressed);
            s->pressed = -1;
            break;
        case G::Released:
            s->highlight(s->pressed, false);
            s->pressed = -1;
            break;
        default: break;
        }
        return true;
    });
    // A table with its own row list starts empty and draws as insertRow adds to it.
    if (!st->ownRows()) {
        st->measure();
        st->drawn.assign(size_t(st->count()), nullptr);
        st->layout();
    }
    return tv;
}

void TableView::insertRow(TableRow row) {
    auto& s = *state_;
    if (!s.ownRows()) return;  // a table on a data source grows through it (reloadData)
    const double h = std::max(0.0, row.height);
    s.own.push_back(std::move(row));
    // The new row's top is the total before its own height is added.
    s.tops.push_back(s.total);
    s.total += h;
    s.drawn.push_back(nullptr);
    s.scroller.contentH = s.total;
    // Only a row that lands in view is drawn now.
    const double bottom = -s.scroller.offset + s.o.height + 40;
    if (s.tops.back() <= bottom) {
        const int i = s.count() - 1;
        s.drawRow(i);
        // The first row drawn opens the range; later ones only extend its end.
        if (s.drawnLast < s.drawnFirst) s.drawnFirst = i;
        s.drawnLast = i;
    }
}

// Empties the table's own list and returns to the top. With a data source the rows are the
// source's, so they stay and are drawn afresh at the heights already measured.
void TableView::deleteAllRows() {
    auto& s = *state_;
    s.scroller.stop();
    s.dropAll();
    s.own.clear();
    if (s.ownRows()) s.measure();
    s.drawn.assign(size_t(s.count()), nullptr);
    s.scroller.offset = 0;
    s.pressed = -1;
    s.layout();
}

// Starts over at the top with the new source, discarding rows from insertRow. A source without
// rowCount turns the table back to its own, now empty, list.
void TableView::setDataSource(TableDataSource source) {
    auto& s = *state_;
    s.scroller.stop();
    s.dropAll();
    s.own.clear();
    s.source = std::move(source);
    s.scroller.offset = 0;
    s.pressed = -1;
    s.measure();
    s.drawn.assign(size_t(s.count()), nullptr);
    s.layout();
}

int TableView::numRows() const { return state_->count(); }
double TableView::rowHeight(int i) const { return i >= 0 && i < numRows() ? state_->heightOf(i) : 0; }
const std::any* TableView::rowParams(int i) const { return i >= 0 && i < numRows() ? state_->paramsOf(i) : nullptr; }
void TableView::scrollToY(double y, double time) { state_->scroller.scrollTo(y, time); state_->layout(); }
double TableView::contentOffset() const { return state_->scroller.offset; }
double TableView::contentHeight() const { return state_->total; }
int TableView::drawnRows() const {
    int n = 0;
    for (auto& g : state_->drawn) n += g ? 1 : 0;
    return n;
}
int TableView::rowGroupsBuilt() const { return state_->built; }
void TableView::reloadData() {
    auto& s = *state_;
    s.dropAll();
    s.measure();
    s.drawn.assign(size_t(s.count()), nullptr);
    // The offset stays where it was, within the new content.
    s.scroller.offset = std::clamp(s.scroller.offset, s.scroller.minOffset(), 0.0);
    s.layout();
}

// Asks the source only for the heights of the new rows and keeps the groups already drawn: growing
// from 50 rows to 75 reads 25 heights. A source that has shrunk gets a full reload instead.
void TableView::rowsAppended() {
    auto& s = *state_;
    if (s.ownRows()) return;
    const int n = std::max(0, s.source.rowCount());
    if (n < s.count()) {
        reloadData();
        return;
    }
    for (int i = s.count(); i < n; ++i) {
        s.tops.push_back(s.total);
        s.total += std::max(0.0, s.source.rowHeight ? s.source.rowHeight(i) : 40);
    }
    s.drawn.resize(size_t(n));
    s.scroller.contentH = s.total;
    s.layout();
}

// ---- ScrollView ----

struct ScrollView::State {
    ScrollViewOptions o{};
    GroupPtr content{};
    Scroller scroller{};
    // Above 0 it replaces the measured height.
    double fixedHeight = 0;
    // The scroll height: the lowest bottom edge of the content, measured on
    // screen relative to the content's top so that groups count too.
    void measure() {
        if (fixedHeight > 0) { scroller.contentH = fixedHeight; return; }
        const double top = content->localToContent(0, 0).y;
        // Bounds are on screen, the scroll height in content units, hence the division: a top at
        // 100 and a lowest edge at 900 under a scale of 2 give 400. The tiny minimum avoids
        // dividing by zero.
        const double sy = std::max(1e-9, content->yScale());
        double maxY = 0;
        for (auto& c : content->children())
            if (c->visible()) maxY = std::max(maxY, (c->contentBounds().yMax - top) / sy);
        scroller.contentH = maxY;
    }
};

std::shared_ptr<ScrollView> ScrollView::make(Group* parent, ScrollViewOptions o) {
    auto sv = detail::makeObject<ScrollView>(parent);
    auto st = std::make_shared<State>();
    sv->state_ = st;
    st->o = o;
    st->content = frameScrolling(*sv, o.left, o.top, o.width, o.height, o.hideBackground, o.background, st->scroller,
                                 o.isBounceEnabled, o.listener);
    State* raw = st.get();
    // Scrolling moves only the content group; its children keep their positions.
    st->scroller.moved = [raw] { raw->content->setY(-raw->o.height / 2 + raw->scroller.offset); };
    std::weak_ptr<State> ws = st;
    sv->setAccessibleRole(AccessibleRole::ScrollArea);
    if (!o.verticalScrollDisabled)
        sv->impl().a11yScroll = [ws](int direction) {
            if (auto s = ws.lock()) {
                // Children may have been added, moved or hidden since the last scroll.
                s->measure();
                s->scroller.page(direction);
            }
        };
    sv->onTouch([ws](const TouchEvent& e) {
        auto s = ws.lock();
        if (!s || s->o.verticalScrollDisabled) return false;
        // Measured once per touch, not on each move, as it goes through all the children.
        if (e.phase == TouchEvent::Phase::Began) s->measure();
        s->scroller.touch(e);
        return true;
    });
    return sv;
}

Group& ScrollView::content() const { return *state_->content; }
void ScrollView::insertContent(const ObjectPtr& child) { state_->content->insert(child); }
// Scrolls vertically only; the first argument is ignored.
void ScrollView::scrollTo(double, double y, double time) {
    state_->measure();
    state_->scroller.scrollTo(y, time);
}
Point ScrollView::contentOffset() const { return {0, state_->scroller.offset}; }
// A height of 0 or less goes back to measuring the children.
void ScrollView::setScrollHeight(double h) { state_->fixedHeight = h; state_->measure(); }
double ScrollView::viewHeight() const { return state_->o.height; }

}  // namespace engine
