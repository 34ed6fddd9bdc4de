// The flow runner: reads commands one a line and drives the runtime as a
// person would. Each command either holds or fails with what was expected and
// what was found; a failing script saves a screenshot beside itself.
#include "core/clock_impl.h"
#include "automation/flow_driver.h"
#include "core/internal.h"
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/accessibility.h>
#include <engine/automation/flow.h>
#include <engine/automation/inspect.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>
#include <engine/widgets.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <fstream>
#include <poll.h>
#include <iostream>
#include <sstream>
#include <sys/prctl.h>
#include <unistd.h>

namespace engine {

using namespace detail;

namespace {

// Splits a command line into words; double-quoted texts are one word.
std::vector<std::string> words(const std::string& line, std::string& error) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size() || line[i] == '#') break;
        if (line[i] == '"') {
            std::string w;
            ++i;
            while (i < line.size() && line[i] != '"') {
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                w += line[i++];
            }
            if (i >= line.size()) { error = "unclosed quote"; return {}; }
            ++i;
            out.push_back("\x01" + w);  // marks a quoted word
        } else {
            size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
            out.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return out;
}

bool isQuoted(const std::string& w) { return !w.empty() && w[0] == '\x01'; }
std::string unq(const std::string& w) { return isQuoted(w) ? w.substr(1) : w; }

// Whether an object shows on screen: visible up its chain, not transparent,
// inside the screen and inside every clipping parent.
bool onScreen(const ObjectPtr& o) {
    if (!o || o->removed()) return false;
    double alpha = 1;
    for (const DisplayObject* p = o.get(); p; p = p->parent()) {
        auto& pi = p->impl();
        if (!pi.visible || pi.removed) return false;
        alpha *= pi.alpha;
    }
    if (alpha < 0.02) return false;
    Bounds b = o->contentBounds();
    const auto& d = device();
    const double cx = (b.xMin + b.xMax) / 2, cy = (b.yMin + b.yMax) / 2;
    if (cx < 0 || cy < 0 || cx > d.contentWidth || cy > d.contentHeight) return false;
    for (const Group* p = o->parent(); p; p = p->parent()) {
        if (!p->clips()) continue;
        Bounds c = p->contentBounds();
        auto& pi = p->impl();
        QPointF centre = pi.item->sceneTransform().map(QPointF(0, 0));
        Bounds clip{centre.x() - pi.clipW / 2, centre.y() - pi.clipH / 2, centre.x() + pi.clipW / 2,
                    centre.y() + pi.clipH / 2};
        (void)c;
        if (cx < clip.xMin || cx > clip.xMax || cy < clip.yMin || cy > clip.yMax) return false;
    }
    return true;
}

// Every object in drawing order (bottom first): the stage, then the system layer.
void walk(const ObjectPtr& o, const std::function<void(const ObjectPtr&)>& fn) {
    fn(o);
    if (o->impl().isGroup)
        for (auto& c : o->impl().children) walk(c, fn);
}
void walkAll(const std::function<void(const ObjectPtr&)>& fn) {
    walk(rt().stage, fn);
    walk(rt().system, fn);
}

std::string shownText(const ObjectPtr& o) {
    if (auto* f = dynamic_cast<TextField*>(o.get())) return f->text();
    return o->impl().textContent();
}

// Whether an object shows a text as `expect text` finds it: its text holds
// the part, or its label is the whole of it.
bool holdsText(const ObjectPtr& o, const std::string& part) {
    if (part.empty()) return false;
    const std::string t = shownText(o);
    return (!t.empty() && t.find(part) != std::string::npos) || o->impl().label == part;
}

// The topmost object on screen that holds the text, in the sense of holdsText.
ObjectPtr topmostHolding(const std::string& part) {
    ObjectPtr found;
    walkAll([&](const ObjectPtr& o) {
        if (holdsText(o, part) && onScreen(o)) found = o;
    });
    return found;
}

// What takes a touch at a point before anything of the app can: the
// activity indicator while it blocks, an alert's dimmed screen, a modal
// overlay's blocker. Empty when the touch reaches the app.
std::string blockerAt(double x, double y) {
    // A blocker takes both the touch and the tap; anything of the app above
    // it that listens to either gets the touch first.
    auto touches = objectsAt(x, y, false), taps = objectsAt(x, y, true);
    if (touches.empty() || taps.empty() || touches.front() != taps.front()) return {};
    const std::string name = taps.front()->impl().name;
    if (name == "activityIndicatorBlocker") return "the activity indicator blocks touches";
    if (name == "alertBlocker") return "an alert covers the screen";
    if (name == "modalBlocker") return "a modal overlay's blocker covers the point";
    return {};
}

// Whether a table view on screen has rows not drawn yet, whose texts no
// object holds until they scroll into view.
bool undrawnRowsOnScreen() {
    bool found = false;
    walkAll([&](const ObjectPtr& o) {
        if (auto* t = dynamic_cast<TableView*>(o.get()); t && onScreen(o) && t->drawnRows() < t->numRows()) found = true;
    });
    return found;
}

ObjectPtr topmostShowing(const std::string& text, bool allowHidden = false) {
    ObjectPtr found;
    walkAll([&](const ObjectPtr& o) {
        if ((shownText(o) == text || o->impl().label == text) && (allowHidden || onScreen(o))) found = o;
    });
    return found;
}

bool anyTextContains(const std::string& part) {
    bool found = false;
    walkAll([&](const ObjectPtr& o) {
        if (found) return;
        const std::string t = shownText(o);
        if (!t.empty() && t.find(part) != std::string::npos && onScreen(o)) found = true;
    });
    // The text of loaded web pages shows too.
    if (!found)
        for (auto& w : rt().webViews)
            if (auto v = w.lock())
                if (!v->removed() && v->impl().effectivelyVisible() && v->pageText().find(part) != std::string::npos)
                    found = true;
    if (!found && alertShowing()) {
        auto a = currentAlert();
        found = a.title.find(part) != std::string::npos || a.message.find(part) != std::string::npos;
    }
    return found;
}

std::vector<std::string> visibleTexts() {
    std::vector<std::string> out;
    walkAll([&](const ObjectPtr& o) {
        const std::string t = shownText(o);
        if (!t.empty() && onScreen(o)) out.push_back(t);
    });
    return out;
}

std::string summary(const std::vector<std::string>& texts, size_t limit = 600) {
    std::string s;
    for (size_t i = 0; i < texts.size() && s.size() < limit; ++i) s += (i ? " | " : "") + texts[i];
    return s;
}

// Whether anything is still moving or loading: requests, tweens, screen
// changes, glides, web pages, pictures being decoded, or the activity indicator, which takes every touch.
bool busyNow() { return appMoving() || webLoading() || activityIndicatorShown(); }

ScreenTarget targetOf(const ObjectPtr& o) {
    Bounds b = o->contentBounds();
    std::string text = shownText(o);
    if (text.empty()) text = o->impl().label;
    return {b.xMin, b.yMin, b.width(), b.height(), text};
}

}  // namespace

namespace detail {

class FlowRunner {
public:
    FlowRunner(Runtime& r, const FlowOptions& o, std::function<void(bool)> launch)
        : rt_(r), options_(o), launch_(std::move(launch)) {}
    ~FlowRunner();

    // Answers an empty text when the command held, else why it did not.
    std::string run(const std::string& line) {
        reply_.clear();
        std::string err;
        auto w = words(line, err);
        if (!err.empty()) return err;
        if (w.empty()) return {};
        const std::string cmd = w[0];
        auto arg = [&](size_t i) { return i < w.size() ? unq(w[i]) : std::string(); };
        auto num = [&](size_t i, double& out) {
            try { out = std::stod(arg(i)); return true; } catch (...) { return false; }
        };
        if (cmd == "device") {
            if (launched_) return "device must come before launch";
            if (!rt_.setDevice(arg(1))) return "unknown device " + arg(1);
            return {};
        }
        if (cmd == "launch") return launch(arg(1) == "keep");
        if (!launched_) return "the app is not launched yet (use launch)";
        if (cmd == "wait") {
            double ms;
            if (!num(1, ms)) return "wait needs milliseconds";
            rt_.step(ms);
            return {};
        }
        if (cmd == "settle") return settle();
        if (cmd == "tap") {
            if (w.size() >= 3 && !isQuoted(w[1]) && w[1] == "image") return tapImage(arg(2));
            if (w.size() >= 3 && !isQuoted(w[1]) && w[1] == "link") return tapLink(arg(2));
            if (w.size() >= 3 && !isQuoted(w[1])) {
                double x, y;
                if (!num(1, x) || !num(2, y)) return "tap needs a text or two numbers";
                return tapAt(x, y);
            }
            return tapText(arg(1));
        }
        if (cmd == "drag") {
            double x1, y1, x2, y2;
            if (!num(1, x1) || !num(2, y1) || !num(3, x2) || !num(4, y2)) return "drag needs four numbers";
            drag(x1, y1, x2, y2);
            return {};
        }
        if (cmd == "reveal") return reveal(arg(1));
        if (cmd == "input") {
            auto f = field(arg(1));
            if (!f) return "no text field with placeholder or label \"" + arg(1) + "\"";
            rt_.typeInto(*f, arg(2));
            rt_.step(1000.0 / 30);
            return {};
        }
        if (cmd == "submit") {
            auto f = field(arg(1));
            if (!f) return "no text field with placeholder or label \"" + arg(1) + "\"";
            rt_.submit(*f);
            rt_.step(1000.0 / 30);
            return {};
        }
        if (cmd == "key") {
            rt_.key(arg(1), "down");
            rt_.key(arg(1), "up");
            rt_.step(1000.0 / 30);
            return {};
        }
        if (cmd == "alert") return pressAlert(arg(1));
        if (cmd == "press") return pressNamed(arg(1));
        if (cmd == "scroll") {
            if (arg(1) != "down" && arg(1) != "up") return "scroll needs down or up";
            return scrollLargest(arg(1) == "down" ? 1 : -1);
        }
        if (cmd == "expect") return expect(w);
        if (cmd == "screenshot") {
            const std::string path = resolve(arg(1));
            QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
            return engine::screenshot(path) ? std::string() : "cannot write " + path;
        }
        if (cmd == "frames") {
            auto& meter = detail::rt().frameMeter;
            if (arg(1) == "reset") {
                meter.reset();
                return {};
            }
            if (w.size() > 1) return "frames takes nothing or reset";
            const std::string line = describeFrames(frameFigures(meter.times()));
            if (options_.file == "-") reply_ = line;
            else std::cout << line << std::endl;
            return {};
        }
        if (cmd == "dump") {
            if (arg(1) == "-") {
                // Step by step the tree is the answer line itself; from a file it goes to standard output.
                // In ASCII, every other character escaped: no text in it can break the line (U+2028).
                const std::string tree = engine::dumpTree().dump(-1, ' ', true);
                if (options_.file == "-") reply_ = tree;
                else std::cout << tree << std::endl;
                return {};
            }
            const std::string path = resolve(arg(1));
            QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
            std::ofstream out(path);
            out << engine::dumpTree().dump(1);
            return out ? std::string() : "cannot write " + path;
        }
        return "unknown command " + cmd;
    }

    std::vector<ScreenTarget> tappables() const {
        std::vector<ScreenTarget> out;
        walkAll([&](const ObjectPtr& o) {
            if (o->tappable() && onScreen(o)) out.push_back(targetOf(o));
        });
        return out;
    }

    std::vector<ScreenTarget> scrollers() const {
        std::vector<ScreenTarget> out;
        walkAll([&](const ObjectPtr& o) {
            if (o->impl().scrollContainer && onScreen(o)) out.push_back(targetOf(o));
        });
        return out;
    }

    bool busy() const { return busyNow(); }

    std::vector<std::string> fieldsOnScreen() const {
        std::vector<std::string> out;
        for (auto& f : rt_.fields()) {
            if (!onScreen(f)) continue;
            const std::string name = fieldName(*f);
            if (!name.empty()) out.push_back(name);
        }
        return out;
    }

    std::vector<ScreenTarget> tabButtons(int& selected) const {
        std::vector<ScreenTarget> out;
        selected = -1;
        walkAll([&](const ObjectPtr& o) {
            auto* bar = dynamic_cast<TabBar*>(o.get());
            if (!bar || !out.empty() || !onScreen(o)) return;
            selected = bar->selected();
            walk(o, [&](const ObjectPtr& c) {
                // The buttons, not the bar's own background that swallows touches between them.
                if (c != o && c->tappable() && !c->impl().label.empty() && onScreen(c)) out.push_back(targetOf(c));
            });
        });
        std::sort(out.begin(), out.end(), [](const ScreenTarget& a, const ScreenTarget& b) { return a.x < b.x; });
        return out;
    }

    // What a command that held answers instead of "ok" step by step (dump -).
    const std::string& reply() const { return reply_; }

    std::string resolve(const std::string& p) const {
        if (p.empty() || p[0] == '/' || options_.file == "-") return p;
        return QFileInfo(QString::fromStdString(options_.file)).absolutePath().toStdString() + "/" + p;
    }

private:
    std::string launch(bool keep) {
        rt_.reset();
        if (!keep) {
            // A fresh folder of the runner's own, inside the given one when
            // there is one: nothing else in it is touched. The folder of the
            // launch before goes (the runner made it); with --documents the
            // last one stays for a look after the run.
            if (docs_) keepOnFatalSignal(docs_->path().toStdString());
            docs_.reset();
            if (!options_.documentsDir.empty()) {
                const QString given = QString::fromStdString(options_.documentsDir);
                QDir().mkpath(given);
                docs_ = std::make_unique<QTemporaryDir>(QDir(given).absoluteFilePath("flow-XXXXXX"));
            } else {
                docs_ = std::make_unique<QTemporaryDir>();
            }
            if (!docs_->isValid()) return "cannot make a documents folder in " + options_.documentsDir;
            removeOnFatalSignal(docs_->path().toStdString());
            rt_.setDocumentsDir(docs_->path().toStdString());
            setSecureStore(makeMemoryStore());
        }
        launch_(keep);
        launched_ = true;
        rt_.step(1000.0 / 30);
        return {};
    }

    std::string settle() {
        QElapsedTimer real;
        real.start();
        double waited = 0;
        int quiet = 0;
        while (waited < 60000 && real.elapsed() < 60000) {
            quiet = busyNow() ? 0 : quiet + 1;
            if (quiet >= 3) return {};
            if (http().inFlight() > 0 || webLoading() || imagesDecoding() > 0) rt_.processEvents(5);
            rt_.step(1000.0 / 30);
            waited += 1000.0 / 30;
        }
        return "still busy after " + std::to_string(int(waited / 1000)) + " s of app time and " +
               std::to_string(real.elapsed() / 1000) + " s of real time (requests in flight: " +
               std::to_string(http().inFlight()) + (activityIndicatorShown() ? ", the activity indicator up" : "") +
               (scenes().transitioning() ? ", a screen change running" : "") +
               (!clock().tweens.empty() ? ", " + std::to_string(clock().tweens.size()) + " tweens running" : "") +
               (rt_.scrolling() ? ", a scroll gliding" : "") + (webLoading() ? ", a page loading" : "") +
               (imagesDecoding() > 0 ? ", a picture decoding" : "") + ")";
    }

    std::string tapAt(double x, double y) {
        if (auto why = blockerAt(x, y); !why.empty())
            return "tap at " + std::to_string(int(std::lround(x))) + " " + std::to_string(int(std::lround(y))) + ": " + why;
        rt_.touch(0, x, y);
        rt_.step(1000.0 / 30);
        rt_.touch(2, x, y);
        rt_.step(1000.0 / 30);
        return {};
    }

    std::string tapText(const std::string& text) {
        auto o = topmostShowing(text);
        if (!o) return "no visible \"" + text + "\"; visible: " + summary(visibleTexts());
        // A native field is focused by a tap.
        if (auto f = std::dynamic_pointer_cast<TextField>(o)) {
            {
                FrameWork work(detail::rt().frameMeter);
                f->focus();
            }
            rt_.step(1000.0 / 30);
            return {};
        }
        Bounds b = o->contentBounds();
        return tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }

    std::string tapImage(const std::string& file) {
        ObjectPtr found;
        walkAll([&](const ObjectPtr& o) {
            if (o->impl().imageFile() == file && onScreen(o)) found = o;
        });
        if (!found) return "no visible image " + file;
        Bounds b = found->contentBounds();
        return tapAt((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }

    void drag(double x1, double y1, double x2, double y2, bool stopBeforeRelease = false) {
        // A finger moving over about 200 ms, in frame-sized steps.
        const int steps = 8;
        rt_.touch(0, x1, y1);
        rt_.step(1000.0 / 30);
        for (int i = 1; i <= steps; ++i) {
            rt_.touch(1, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps);
            rt_.step(25);
        }
        // Resting before the release leaves no glide: the view moves by the drag alone.
        for (int i = 0; stopBeforeRelease && i < 4; ++i) {
            rt_.touch(1, x2, y2);
            rt_.step(1000.0 / 30);
        }
        rt_.touch(2, x2, y2);
        rt_.step(1000.0 / 30);
    }

    std::string reveal(const std::string& text) {
        const auto& d = device();
        for (int attempt = 0; attempt < 40; ++attempt) {
            // In view: wholly inside the scrolling view that holds it (or, outside
            // one, clear of the tab bar's strip at the bottom of the screen).
            if (auto shown = topmostHolding(text)) {
                Bounds b = shown->contentBounds();
                double top = 0, limit = d.contentHeight - 40;
                for (Group* p = shown->parent(); p; p = p->parent())
                    if (p->impl().scrollContainer) {
                        Bounds c = p->contentBounds();
                        top = c.yMin;
                        limit = std::min(c.yMax, d.contentHeight);
                        break;
                    }
                if (b.yMax <= limit + 0.5 && b.yMin >= top - 0.5) return {};
            }
            // Off-screen in a shown screen first: a hidden screen may hold the same text.
            ObjectPtr any;
            walkAll([&](const ObjectPtr& o) {
                if (holdsText(o, text) && o->impl().effectivelyVisible()) any = o;
            });
            if (!any)
                walkAll([&](const ObjectPtr& o) {
                    if (holdsText(o, text)) any = o;
                });
            // No object holds it and no table has rows still to draw: dragging cannot bring it.
            if (!any && !undrawnRowsOnScreen()) return "no object shows a text containing \"" + text + "\"";
            // Find the scrolling view to drag: the one holding the text, or the
            // largest one on screen.
            ObjectPtr container;
            if (any)
                for (Group* p = any->parent(); p; p = p->parent())
                    if (p->impl().scrollContainer) { container = p->shared_from_this(); break; }
            if (!container) {
                double best = 0;
                walkAll([&](const ObjectPtr& o) {
                    if (!o->impl().scrollContainer || !onScreen(o)) return;
                    Bounds b = o->contentBounds();
                    if (b.width() * b.height() > best) { best = b.width() * b.height(); container = o; }
                });
            }
            if (!container) return "no scrolling view holds \"" + text + "\"";
            Bounds c = container->contentBounds();
            const double cx = (c.xMin + c.xMax) / 2;
            bool up = true;
            if (any) {
                Bounds b = any->contentBounds();
                up = b.yMin > c.yMin;  // below the top: scroll the content up
            }
            const double a = c.yMin + c.height() * 0.7, z = c.yMin + c.height() * 0.3;
            if (up) drag(cx, a, cx, z, true); else drag(cx, z, cx, a, true);
            settle();
        }
        return "\"" + text + "\" did not come into view";
    }

    // ---- links and text inside web pages --------------------------------
    // A page still loading is waited for, within this time.
    static constexpr int kWebWaitMs = 20000;

    static std::vector<std::shared_ptr<WebView>> shownWebViews() {
        std::vector<std::shared_ptr<WebView>> out;
        for (auto& w : rt().webViews)
            if (auto v = w.lock())
                if (!v->removed() && v->impl().effectivelyVisible()) out.push_back(v);
        return out;
    }

    // Steps the app until `ready` holds or the wait is over; answers `ready`.
    bool waitFor(const std::function<bool()>& ready) {
        QElapsedTimer real;
        real.start();
        while (!ready()) {
            if (real.elapsed() > kWebWaitMs) return false;
            rt_.processEvents(5);
            rt_.step(1000.0 / 30);
        }
        return true;
    }

    static bool pagesIn() {
        const auto views = shownWebViews();
        if (views.empty()) return false;
        for (auto& v : views)
            if (v->loading()) return false;
        return true;
    }

    // Clicks the link inside the page, so the request meets the same check
    // as a user's tap on it.
    std::string tapLink(const std::string& text) {
        if (!waitFor(pagesIn)) return shownWebViews().empty() ? "no web view on screen" : "the page did not finish loading";
        for (auto& view : shownWebViews()) {
            auto answer = std::make_shared<std::optional<bool>>();
            {
                FrameWork work(detail::rt().frameMeter);
                view->clickLink(text, [answer](bool found) { *answer = found; });
            }
            if (!waitFor([answer] { return answer->has_value(); })) return "the page did not answer the click";
            if (**answer) {
                rt_.step(1000.0 / 30);
                return {};
            }
        }
        return "no link showing \"" + text + "\" in the page";
    }

    std::string expectWebText(const std::string& text) {
        auto holds = [&text] {
            if (!pagesIn()) return false;
            for (auto& v : shownWebViews())
                if (v->pageText().find(text) != std::string::npos) return true;
            return false;
        };
        if (waitFor(holds)) return {};
        if (shownWebViews().empty()) return "expected a page with \"" + text + "\"; no web view on screen";
        std::string shown = shownWebViews().front()->pageText();
        std::size_t cut = std::min<std::size_t>(shown.size(), 300);
        while (cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
        shown.resize(cut);
        return "expected a page with \"" + text + "\"; the page shows: " + shown;
    }

    // The field showing this placeholder; failing that, a field on screen
    // without one whose accessible name (its row label) is this text.
    std::shared_ptr<TextField> field(const std::string& name) {
        for (auto& f : rt_.fields())
            if (f->placeholder() == name) return f;
        for (auto& f : rt_.fields())
            if (f->placeholder().empty() && f->label() == name && onScreen(f)) return f;
        return nullptr;
    }

    std::string pressAlert(const std::string& button) {
        if (!alertShowing()) {
            // The popup overlay of older systems is drawn like any screen.
            auto o = topmostShowing(button);
            if (!o) return "no alert or popup with \"" + button + "\"";
            return tapText(button);
        }
        auto a = currentAlert();
        for (size_t i = 0; i < a.buttons.size(); ++i)
            if (a.buttons[i] == button) {
                {
                    FrameWork work(detail::rt().frameMeter);
                    pressAlertButton(int(i));
                }
                rt_.step(1000.0 / 30);
                return {};
            }
        return "the alert has no button \"" + button + "\"";
    }

    // Presses the accessible object of that name through its press action
    // alone, as a screen reader does.
    std::string pressNamed(const std::string& name) {
        for (const auto& n : accessibleNodes())
            if (n.pressable && n.name == name) {
                if (!pressAccessible(n)) return "\"" + name + "\" cannot be pressed now";
                rt_.step(1000.0 / 30);
                return {};
            }
        return "no pressable accessible object \"" + name + "\"; pressable: " + accessibleSummary(true);
    }

    // Scrolls the largest list or scroll area on screen through its scroll
    // action, as a screen reader does.
    std::string scrollLargest(int direction) {
        const AccessibleNode* best = nullptr;
        const auto nodes = accessibleNodes();
        for (const auto& n : nodes)
            if (n.scrollable && (!best || n.box.width() * n.box.height() > best->box.width() * best->box.height())) best = &n;
        if (!best) return "no list or scroll area on screen";
        if (!scrollAccessible(*best, direction)) return "the " + roleWord(best->role) + " cannot scroll now";
        rt_.step(1000.0 / 30);
        return {};
    }

    std::string expectAccessible(const std::string& name, const std::string& role) {
        for (const auto& n : accessibleNodes())
            if (n.name == name && (role.empty() || roleWord(n.role) == role)) return {};
        return "expected an accessible object \"" + name + "\"" + (role.empty() ? "" : " (" + role + ")") +
               "; exposed: " + accessibleSummary(false);
    }

    // Every pressable object on screen has a name.
    std::string expectNamed() {
        std::string unnamed;
        for (const auto& n : accessibleNodes())
            if (n.pressable && n.name.empty()) {
                auto o = n.object.lock();
                unnamed += std::string(unnamed.empty() ? "" : ", ") + roleWord(n.role) + " at " +
                           std::to_string(int(n.box.xMin)) + " " + std::to_string(int(n.box.yMin)) +
                           (o && !o->impl().name.empty() ? " (" + o->impl().name + ")" : "");
            }
        return unnamed.empty() ? std::string() : "pressable objects without a name: " + unnamed;
    }

    static std::string accessibleSummary(bool pressableOnly) {
        std::vector<std::string> out;
        for (const auto& n : accessibleNodes())
            if (!pressableOnly || n.pressable) out.push_back(roleWord(n.role) + " \"" + n.name + "\"");
        return summary(out, 4000);
    }

    std::string expect(const std::vector<std::string>& w) {
        auto arg = [&](size_t i) { return i < w.size() ? unq(w[i]) : std::string(); };
        const std::string what = arg(1);
        if (what == "scene") {
            const std::string cur = scenes().currentName();
            const std::string ov = scenes().overlayName();
            if (cur == arg(2) || (!ov.empty() && ov == arg(2))) return {};
            return "expected scene " + arg(2) + ", found " + (cur.empty() ? "(none)" : cur) +
                   (ov.empty() ? "" : " with overlay " + ov);
        }
        if (what == "text") {
            if (anyTextContains(arg(2))) return {};
            return "expected a text containing \"" + arg(2) + "\"; visible: " + summary(visibleTexts());
        }
        if (what == "web-text") return expectWebText(arg(2));
        if (what == "no-text") {
            if (!anyTextContains(arg(2))) return {};
            return "expected no text containing \"" + arg(2) + "\"";
        }
        if (what == "accessible") return expectAccessible(arg(2), w.size() > 3 ? arg(3) : std::string());
        if (what == "named") return expectNamed();
        if (what == "alert") {
            if (alertShowing()) {
                auto a = currentAlert();
                if (a.title == arg(2) && (w.size() < 4 || a.message == arg(3))) return {};
                return "expected alert \"" + arg(2) + "\" \"" + arg(3) + "\", found \"" + a.title + "\" \"" + a.message + "\"";
            }
            // The popup overlay.
            if (topmostShowing(arg(2)) && (w.size() < 4 || topmostShowing(arg(3)))) return {};
            return "expected alert \"" + arg(2) + "\" \"" + arg(3) + "\", found none";
        }
        return "unknown expectation " + what;
    }

    Runtime& rt_;
    FlowOptions options_{};
    std::function<void(bool)> launch_{};
    bool launched_ = false;
    std::unique_ptr<QTemporaryDir> docs_{};
    std::string reply_{};
};

FlowRunner::~FlowRunner() {
    if (!docs_) return;
    keepOnFatalSignal(docs_->path().toStdString());
    if (!options_.documentsDir.empty()) docs_->setAutoRemove(false);  // kept for a look after the run
}

FlowSession::FlowSession(Runtime& runtime, const FlowOptions& options, std::function<void(bool)> launch)
    : runner_(std::make_unique<FlowRunner>(runtime, options, std::move(launch))) {}
FlowSession::~FlowSession() = default;
std::string FlowSession::run(const std::string& line) { return runner_->run(line); }
std::vector<ScreenTarget> FlowSession::tappables() const { return runner_->tappables(); }
std::vector<ScreenTarget> FlowSession::scrollers() const { return runner_->scrollers(); }
bool FlowSession::busy() const { return runner_->busy(); }
std::string FlowSession::visibleText() const {
    std::string out;
    for (const auto& t : visibleTexts()) out += t + "\n";
    return out;
}
std::vector<std::string> FlowSession::fields() const { return runner_->fieldsOnScreen(); }
std::vector<ScreenTarget> FlowSession::tabButtons(int& selected) const { return runner_->tabButtons(selected); }
const std::string& FlowSession::reply() const { return runner_->reply(); }

// A line from standard input; until one has come, the event loop runs (the
// accessibility bridge answers a screen reader between two commands) and
// wakes when input arrives.
bool readLineServing(std::string& buffer, std::string& line) {
    for (;;) {
        if (auto nl = buffer.find('\n'); nl != std::string::npos) {
            line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            return true;
        }
        pollfd in{0, POLLIN, 0};
        if (::poll(&in, 1, 0) == 0) {
            QSocketNotifier readable(0, QSocketNotifier::Read);
            QEventLoop loop;
            QObject::connect(&readable, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
            loop.exec();
        }
        char chunk[4096];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (buffer.empty()) return false;
            line = std::move(buffer);
            buffer.clear();
            return true;
        }
        buffer.append(chunk, size_t(n));
    }
}

std::string fieldName(const TextField& field) {
    return field.placeholder().empty() ? field.label() : field.placeholder();
}

std::string oneLine(const std::string& text) {
    static const char hex[] = "0123456789abcdef";
    auto unicode = [](std::string& out, unsigned code) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out += hex[(code >> shift) & 0xF];
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0u;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0u;
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) unicode(out, c);
        else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // C1 controls, NEL among them
            unicode(out, next);
            ++i;
        } else if (c == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {  // line and paragraph separators
            unicode(out, 0x2000u | (third & 0x3Fu));
            i += 2;
        } else out += char(c);
    }
    return out;
}

// Answers each line `next` gives with one line on `out`.
int answerEach(FlowSession& session, const std::function<bool(std::string&)>& next, std::ostream& out) {
    std::string line;
    int failures = 0;
    while (next(line)) {
        const std::string why = session.run(line);
        if (!why.empty()) {
            // The reason quotes texts of the app and its pages, which must not
            // start answer lines of their own.
            out << "fail: " << oneLine(why) << std::endl;
            ++failures;
        } else {
            out << (session.reply().empty() ? std::string("ok") : session.reply()) << std::endl;
        }
    }
    return failures ? 1 : 0;
}

int runFlowSteps(FlowSession& session, std::istream& in, std::ostream& out) {
    return answerEach(session, [&in](std::string& line) { return bool(std::getline(in, line)); }, out);
}

}  // namespace detail

int runFlow(Runtime& runtime, const FlowOptions& options, std::function<void(bool)> launch) {
    if (options.file == "-") {
        // Step by step: one answer line per command.
        FlowSession session(runtime, options, std::move(launch));
        if (detail::rt().options.accessibilityBridge) {
            std::string buffer;
            return answerEach(session, [&buffer](std::string& line) { return readLineServing(buffer, line); }, std::cout);
        }
        return runFlowSteps(session, std::cin, std::cout);
    }
    FlowRunner runner(runtime, options, std::move(launch));
    std::ifstream in(options.file);
    if (!in) {
        std::cerr << "cannot read flow " << options.file << "\n";
        return 2;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::string why = runner.run(line);
        if (!why.empty()) {
            const std::string shot = options.file + ".fail.png";
            engine::screenshot(shot);
            std::cerr << options.file << ":" << number << ": " << line << "\n  " << why << "\n  screenshot: " << shot
                      << "\n";
            return 1;
        }
    }
    return 0;
}

}  // namespace engine
