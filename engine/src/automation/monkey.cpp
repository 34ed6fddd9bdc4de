// The monkey: seeded random use of the app through the flow runner's own
// commands (tap, drag, key, input, alert, wait, settle), against a service
// that may answer slowly, wrongly or not at all. It fails on a crash or on a
// screen that no longer answers the back key or the tab bar, naming the seed,
// the event and the events that led there (as flow lines, to replay). With
// the client's ways it also takes, now and then, a scripted way into screens
// that random events seldom reach (a sign-in, a captcha read from the demo
// service's outbox) and goes on at random from there.
#include "core/clock_impl.h"
#include "automation/flow_driver.h"
#include "core/internal.h"
#include "core/object_impl.h"
#include "core/runtime_impl.h"

#include <engine/clock.h>
#include <engine/automation/flow.h>
#include <engine/automation/inspect.h>
#include <engine/native.h>
#include <engine/platform.h>
#include <engine/runtime.h>
#include <engine/scenes.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <unistd.h>

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace engine {

using namespace detail;

namespace {

// ---- deterministic network ----

// Wraps the real transport so that answers reach the app at app times drawn
// from the run's seed, not when the bytes happen to arrive: requests go to
// the service one at a time, in the order the app made them (the service's
// fault draws follow that order), and an answer due at a frame the service
// has not answered yet holds the frame until it has.
class HeldTransport : public HttpTransport {
public:
    HeldTransport(std::unique_ptr<HttpTransport> inner, std::uint64_t seed) : inner_(std::move(inner)), draw_(seed) {}

    int send(const HttpRequest& request, std::function<void(const HttpResponse&)> done) override {
        Entry e;
        e.id = ++lastId_;
        e.request = request;
        e.done = std::move(done);
        e.due = now() + latency();
        entries_.push_back(std::move(e));
        pump();
        return lastId_;
    }

    void cancel(int id) override {
        auto it = find(id);
        if (it == entries_.end()) return;
        if (it->sent && !it->answered) inner_->cancel(it->innerId);
        const bool wasOnWire = it->sent && !it->answered;
        entries_.erase(it);
        if (wasOnWire) pump();
    }

    int inFlight() const override { return static_cast<int>(entries_.size()); }

    // Hands the app every answer due by now, in due order, waiting (in real
    // time, the app's clock held) for the service where it is late.
    void deliverDue() {
        while (true) {
            auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due < b.due || (a.due == b.due && a.id < b.id);
            });
            if (next == entries_.end() || next->due > now() + 1e-6) return;
            const int id = next->id;
            QElapsedTimer waited;
            waited.start();
            while (!answeredOrGone(id) && waited.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
            auto it = find(id);
            if (it == entries_.end()) continue;  // cancelled meanwhile
            Entry e = std::move(*it);
            entries_.erase(it);
            HttpResponse r = e.answered ? e.response : timedOut();
            if (!e.answered && e.sent) inner_->cancel(e.innerId);
            pump();
            ++answered_;
            if (e.done) e.done(r);
        }
    }

    long answered() const { return answered_; }

private:
    struct Entry {
        int id = 0, innerId = 0;
        HttpRequest request{};
        std::function<void(const HttpResponse&)> done{};
        double due = 0;
        bool sent = false, answered = false;
        HttpResponse response{};
    };

    // Mostly a frame or a few; now and then slow; rarely slower than a person waits.
    double latency() {
        std::uniform_real_distribution<double> u(0, 1);
        const double p = u(draw_);
        if (p < 0.8) return 1000.0 / 30 * (1 + std::floor(u(draw_) * 4));
        if (p < 0.97) return 300 + u(draw_) * 1700;
        return 3000 + u(draw_) * 6000;
    }

    static HttpResponse timedOut() {
        HttpResponse r;
        r.isError = true;
        r.errorMessage = "Operation timed out";
        return r;
    }

    std::vector<Entry>::iterator find(int id) {
        return std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    }
    bool answeredOrGone(int id) {
        auto it = find(id);
        return it == entries_.end() || it->answered;
    }

    // Puts the oldest waiting request on the wire when none is there.
    void pump() {
        for (auto& e : entries_)
            if (e.sent && !e.answered) return;
        for (auto& e : entries_) {
            if (e.sent) continue;
            e.sent = true;
            const int id = e.id;
            e.innerId = inner_->send(e.request, [this, id](const HttpResponse& r) {
                auto it = find(id);
                if (it == entries_.end()) return;
                it->answered = true;
                it->response = r;
                pump();
            });
            return;
        }
    }

    std::unique_ptr<HttpTransport> inner_{};
    std::mt19937_64 draw_{};
    std::vector<Entry> entries_{};
    int lastId_ = 0;
    long answered_ = 0;
};

// ---- what a crash prints ----

// The report a dying process writes: kept formatted after every event, so a
// signal handler or the sanitizer's death callback only writes it out.
struct CrashNote {
    char text[16384] = {};
    size_t length = 0;
};
CrashNote& crashNote() {
    static CrashNote n;
    return n;
}
void writeCrashNote() {
    auto& n = crashNote();
    if (n.length && ::write(2, n.text, n.length) < 0) return;
}
extern "C" void onCrashSignal(int sig) {
    writeCrashNote();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void installCrashReport() {
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction current {};
        if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_DFL) continue;  // a sanitizer's
        std::signal(sig, onCrashSignal);
    }
    if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(writeCrashNote);
    std::set_terminate([] {
        writeCrashNote();
        if (auto e = std::current_exception()) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                std::fprintf(stderr, "monkey: uncaught exception: %s\n", x.what());
            } catch (...) {
                std::fprintf(stderr, "monkey: uncaught exception\n");
            }
        }
        std::abort();
    });
}

// ---- the monkey ----

std::string inQuotes(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string fmt(double v) {
    std::ostringstream o;
    o << std::lround(v);
    return o.str();
}

class Monkey {
public:
    Monkey(Runtime& rt, const MonkeyOptions& o, std::function<void(bool)> launch)
        : options_(o), session_(rt, {"-", o.documentsDir}, std::move(launch)), draw_(o.seed) {}

    int run() {
        QElapsedTimer wall;
        wall.start();
        installCrashReport();
        auto net = std::make_unique<HeldTransport>(makeNetworkTransport(), options_.seed ^ 0x9e3779b97f4a7c15ull);
        net_ = net.get();
        setHttpTransport(std::move(net));
        if (!launch(false)) return finish(1, wall);
        if (!options_.ways.empty() && !open()) return finish(1, wall);
        for (event_ = 1; event_ <= options_.events; ++event_) {
            randomEvent();
            afterEvent();
            if (failed_) return finish(1, wall);
            if (event_ % options_.burst == 0 || event_ == options_.events) {
                stuckCheck();
                if (failed_) return finish(1, wall);
                if (!options_.ways.empty() && chance(options_.wayChance)) {
                    takeWay(options_.ways[size_t(pick(int(options_.ways.size())))]);
                    if (failed_) return finish(1, wall);
                }
            }
        }
        return finish(0, wall);
    }

private:
    // One command through the flow runner; its line goes into the log. The
    // trace takes `traced` when given: a way's line as written, before the
    // outbox's values (captchas differ from run to run) went in.
    std::string cmd(const std::string& line, const std::string& traced = {}) {
        remember(line, traced);
        return session_.run(line);
    }

    void remember(const std::string& line, const std::string& traced = {}) {
        all_.push_back(line);
        last_.push_back("#" + std::to_string(event_) + " " + line);
        if (last_.size() > 25) last_.pop_front();
        trace_ = (trace_ ^ std::hash<std::string>{}(traced.empty() ? line : traced)) * 1099511628211ull;
        noteCrashContext();
    }

    // ---- ways (the signed-in mode) ----

    // The opening lines, then the first way until it holds.
    bool open() {
        remember("# opening");
        for (const auto& line : options_.opening) {
            const std::string why = cmd(line);
            afterEvent();
            if (failed_) return false;
            if (!why.empty()) {
                fail("the opening line \"" + line + "\" did not hold: " + why);
                return false;
            }
        }
        const MonkeyWay& first = options_.ways.front();
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (takeWay(first)) return true;
            if (failed_) return false;
            closeAlerts();
        }
        fail("the way \"" + first.name + "\" did not hold in five tries");
        return false;
    }

    // Runs a way's lines; answers whether every line that must hold held.
    bool takeWay(const MonkeyWay& way) {
        auto& figures = ways_[way.name];
        ++figures.first;
        ++wayRuns_;
        const std::string n = std::to_string(options_.seed) + "x" + std::to_string(wayRuns_);
        remember("# way " + way.name);
        closeAlerts();  // one that came late, after the check
        for (const auto& written : way.lines) {
            const bool mayFail = written.rfind("? ", 0) == 0;
            const std::string line = mayFail ? written.substr(2) : written;
            std::string expanded, missing;
            if (!expand(line, n, expanded, missing)) {
                remember("# way " + way.name + " ends: no " + missing + " in the outbox");
                return false;
            }
            const std::string why = cmd(expanded, line);
            afterEvent();
            if (failed_) return false;
            if (why.empty()) continue;
            if (line == "settle") {
                fail("stuck in the way " + way.name + ": " + why);
                return false;
            }
            if (mayFail) continue;
            // Why names what showed (typed codes too): the trace takes the line alone.
            remember("# way " + way.name + " ends: " + why.substr(0, 120), "# way " + way.name + " ends: " + line);
            return false;
        }
        ++figures.second;
        return true;
    }

    // The line with its "{n}" and "{outbox ...}" filled in; false (with what
    // was missing) when the outbox holds no such line.
    bool expand(const std::string& line, const std::string& n, std::string& out, std::string& missing) const {
        std::string s = line;
        for (size_t at; (at = s.find("{n}")) != std::string::npos;) s.replace(at, 3, n);
        out.clear();
        size_t from = 0;
        for (size_t at; (at = s.find("{outbox ", from)) != std::string::npos;) {
            const size_t end = s.find('}', at);
            if (end == std::string::npos) break;
            std::istringstream words(s.substr(at + 8, end - at - 8));
            std::string kind, account;
            words >> kind >> account;
            const std::string value = newestInOutbox(kind, account);
            if (value.empty()) {
                missing = account.empty() ? kind : kind + " for " + account;
                return false;
            }
            out += s.substr(from, at - from) + value;
            from = end + 1;
        }
        out += s.substr(from);
        return true;
    }

    // The value of the outbox's newest line of `kind` (for `account`, when
    // given). The service writes a line before it answers the call that made
    // it, so what the app has been answered is in the file.
    std::string newestInOutbox(const std::string& kind, const std::string& account) const {
        QFile file(QString::fromStdString(options_.outbox));
        if (options_.outbox.empty() || !file.open(QIODevice::ReadOnly)) return {};
        std::string value;
        while (!file.atEnd()) {
            const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
            if (o.value("kind").toString().toStdString() != kind) continue;
            if (!account.empty() && o.value("account").toString().toStdString() != account) continue;
            value = o.value("value").toString().toStdString();
        }
        return value;
    }

    bool launch(bool keep) {
        const std::string why = cmd(keep ? "launch keep" : "launch");
        frameHook();
        if (why.empty()) return true;
        fail("launch failed: " + why);
        return false;
    }

    // Answers reach the app at the frames they are due: a frame callback,
    // made again after every launch (a launch drops the old ones).
    void frameHook() {
        auto* net = net_;
        onFrame([net] { net->deliverDue(); });
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(draw_); }
    double real(double a, double b) { return std::uniform_real_distribution<double>(a, b)(draw_); }
    bool chance(double p) { return real(0, 1) < p; }

    void randomEvent() {
        const auto& d = device();
        if (alertShowing() && chance(0.7)) {
            auto a = currentAlert();
            if (!a.buttons.empty()) {
                // Mostly the last button (the cancelling one of a question),
                // so that the close question ends the app only now and then.
                const int n = int(a.buttons.size());
                const int i = n == 1 || chance(0.75) ? n - 1 : pick(n - 1);
                cmd("alert " + inQuotes(a.buttons[size_t(i)]));
                return;
            }
        }
        // Now and then the first link of a page on display (a judgment's
        // links open profiles), clicked inside the page.
        if (webPageShown() && chance(0.08)) {
            cmd("tap link \"\"");
            return;
        }
        const double p = real(0, 1);
        if (p < 0.45) {
            auto targets = session_.tappables();
            // Labelled objects (texts, named buttons) count three times, and
            // so do scroll and table views, which take taps on their rows.
            std::vector<size_t> weighted;
            for (size_t i = 0; i < targets.size(); ++i)
                for (int k = 0; k < (targets[i].text.empty() ? 1 : 3); ++k) weighted.push_back(i);
            const size_t tappables = targets.size();
            for (auto& s : session_.scrollers()) {
                targets.push_back(s);
                for (int k = 0; k < 3; ++k) weighted.push_back(targets.size() - 1);
            }
            if (!weighted.empty()) {
                const size_t chosen = weighted[size_t(pick(int(weighted.size())))];
                const auto& t = targets[chosen];
                double x = t.x + t.width / 2, y = t.y + t.height / 2;
                if (chosen >= tappables || chance(0.5)) {
                    x = t.x + real(0.05, 0.95) * t.width;
                    y = t.y + real(0.05, 0.95) * t.height;
                }
                x = std::clamp(x, 1.0, d.contentWidth - 1);
                y = std::clamp(y, 1.0, d.contentHeight - 1);
                cmd("tap " + fmt(x) + " " + fmt(y) + (t.text.empty() ? "" : "  # " + t.text.substr(0, 40)));
                return;
            }
        }
        if (p < 0.52) {
            cmd("tap " + fmt(real(1, d.contentWidth - 1)) + " " + fmt(real(1, d.contentHeight - 1)));
            return;
        }
        if (p < 0.67) {
            drag();
            return;
        }
        if (p < 0.73) {
            cmd("key back");
            return;
        }
        if (p < 0.82) {
            auto fields = session_.fields();
            if (!fields.empty()) {
                const std::string f = fields[size_t(pick(int(fields.size())))];
                if (chance(0.3)) cmd("submit " + inQuotes(f));
                else cmd("input " + inQuotes(f) + " " + inQuotes(randomText()));
                return;
            }
        }
        if (chance(0.1)) {
            cmd("settle");
            return;
        }
        cmd("wait " + fmt(chance(0.7) ? real(30, 600) : real(600, 3000)));
    }

    static bool webPageShown() {
        for (auto& w : detail::rt().webViews)
            if (auto v = w.lock())
                if (!v->removed() && v->impl().effectivelyVisible()) return true;
        return false;
    }

    void drag() {
        const auto& d = device();
        auto scrollers = session_.scrollers();
        if (!scrollers.empty() && chance(0.75)) {
            const auto& s = scrollers[size_t(pick(int(scrollers.size())))];
            const double x = s.x + real(0.2, 0.8) * s.width;
            const double a = s.y + real(0.55, 0.9) * s.height, b = s.y + real(0.1, 0.45) * s.height;
            if (chance(0.65)) cmd("drag " + fmt(x) + " " + fmt(a) + " " + fmt(x) + " " + fmt(b));
            else cmd("drag " + fmt(x) + " " + fmt(b) + " " + fmt(x) + " " + fmt(a));
            return;
        }
        // A swipe across the screen: pages, panels.
        const double y = real(80, d.contentHeight - 80);
        const double from = real(0.75, 0.95) * d.contentWidth, to = real(0.03, 0.3) * d.contentWidth;
        if (chance(0.7)) cmd("drag " + fmt(from) + " " + fmt(y) + " " + fmt(to) + " " + fmt(y));
        else cmd("drag " + fmt(to) + " " + fmt(y) + " " + fmt(from) + " " + fmt(y));
    }

    std::string randomText() {
        static const std::vector<std::string> neutral = {"a", "test", "123", "13800138000", "demo@example.com",
                                                         "demo12345", "中文", "%", "'\"", "😀", " "};
        const auto& words = options_.words.empty() ? neutral : options_.words;
        const int n = 1 + pick(3);
        std::string s;
        for (int i = 0; i < n; ++i) s += words[size_t(pick(int(words.size())))];
        if (chance(0.05)) s = std::string(size_t(200 + pick(300)), 'x');
        if (chance(0.05)) s.clear();
        return s;
    }

    // After each event: what is on display now, and a relaunch when the
    // close question was confirmed (the run goes on with the next app).
    void afterEvent() {
        noteScreen();
        if (exitRequested()) {
            ++exits_;
            remember("# the app asked to exit: launch keep");
            initSystem(true);  // the next app starts without the request
            launch(true);
            noteScreen();
        }
    }

    std::string screenNow() const {
        std::string s = scenes().currentName();
        if (!scenes().overlayName().empty()) s += "+" + scenes().overlayName();
        return s;
    }

    void noteScreen() {
        const std::string s = screenNow();
        if (!s.empty()) visited_.insert(s);
        trace_ = (trace_ ^ std::hash<std::string>{}(s)) * 1099511628211ull;
    }

    // Whether the screen still answers: any alert closed, everything at
    // rest, then the back key (and the tab bar, when it shows) must change
    // what is on display or raise the close question.
    void stuckCheck() {
        remember("# check");
        closeAlerts();
        if (exitRequested()) afterEvent();
        if (!rest("before the check")) return;

        // A screen may sit twice in the history (the same one shown again):
        // a person presses back once more. Stuck is three presses that change
        // neither the screen nor what it shows.
        bool changed = false;
        for (int press = 0; press < 3 && !changed; ++press) {
            const std::string before = screenNow(), shown = session_.visibleText();
            cmd("key back");
            if (!rest("after the back key")) return;
            changed = alertShowing() || screenNow() != before || session_.visibleText() != shown;
        }
        if (!changed) {
            fail("stuck: the back key changed nothing on " + screenNow());
            return;
        }
        closeAlerts();
        if (exitRequested()) afterEvent();
        if (!rest("after the back key's answer")) return;
        ++checksPassed_;

        int selected = -1;
        auto tabs = session_.tabButtons(selected);
        if (tabs.empty()) return;
        // On a small screen the keyboard covers the tab bar: a person puts it
        // away first, with its return key.
        if (const std::string field = editedField(); !field.empty()) {
            cmd("submit " + inQuotes(field) + "  # the keyboard away");
            closeAlerts();
            if (exitRequested()) afterEvent();
            if (!rest("after the return key")) return;
            tabs = session_.tabButtons(selected);
            if (tabs.empty()) return;
        }
        const std::string onTabs = screenNow(), shownOnTabs = session_.visibleText();
        changed = false;
        for (int i = 0; i < int(tabs.size()) && !changed; ++i) {
            if (i == selected) continue;
            const auto& t = tabs[size_t(i)];
            cmd("tap " + fmt(t.x + t.width / 2) + " " + fmt(t.y + t.height / 2) + "  # tab " + t.text);
            if (!rest("after a tab tap")) return;
            changed = screenNow() != onTabs || alertShowing() || session_.visibleText() != shownOnTabs;
            closeAlerts();
            if (!rest("after the tab's answer")) return;
        }
        if (!changed) {
            fail("stuck: no tab of the tab bar changed the screen from " + onTabs);
            return;
        }
        ++checksPassed_;
    }

    // The field being edited (the keyboard shows), by the name a flow line
    // takes: its placeholder, else its label; empty when none is.
    static std::string editedField() {
        for (auto& w : detail::rt().fields)
            if (auto f = w.lock())
                if (!f->removed() && f->focused()) return fieldName(*f);
        return {};
    }

    void closeAlerts() {
        for (int i = 0; i < 5 && alertShowing(); ++i) {
            auto a = currentAlert();
            // The last button, the cancelling one of a question: the check
            // must not end the app.
            const std::string button = a.buttons.empty() ? std::string() : a.buttons.back();
            if (button.empty()) {
                remember("# alert without buttons");
                break;
            }
            cmd("alert " + inQuotes(button));
        }
    }

    // At rest the way a person waits before judging a screen: settled, then
    // a second more, for what lingers on timers (a keyboard's cover, an
    // indicator's fade), then settled again.
    bool rest(const std::string& when) {
        if (!settle(when)) return false;
        cmd("wait 1000");
        return settle(when);
    }

    bool settle(const std::string& when) {
        const std::string why = cmd("settle");
        if (why.empty()) return true;
        fail("stuck " + when + ": " + why);
        return false;
    }

    void fail(const std::string& why) {
        failed_ = true;
        std::ostringstream o;
        o << "monkey: seed " << options_.seed << ": event " << event_ << ": " << why << "\n" << lastEvents();
        std::cerr << o.str() << std::flush;
        const std::string base = "monkey-" + std::to_string(options_.seed);
        if (engine::screenshot(base + ".fail.png")) std::cerr << "  screenshot: " << base << ".fail.png\n";
        if (session_.run("dump " + base + ".tree.json").empty()) std::cerr << "  display tree: " << base << ".tree.json\n";
        // The whole run as a flow script: near enough to replay the way there
        // (the flow runner's answers come as the network brings them).
        std::ofstream script(base + ".flow");
        for (const auto& l : all_) script << l << "\n";
        if (script) std::cerr << "  every event: " << base << ".flow\n";
    }

    std::string lastEvents() const {
        std::string s = "  last events (flow lines; replay with --flow):\n";
        for (const auto& l : last_) s += "    " + l + "\n";
        s += "  screen: " + screenNow() + "\n";
        return s;
    }

    void noteCrashContext() {
        std::ostringstream o;
        o << "\nmonkey: seed " << options_.seed << ": the process died at event " << event_ << "\n" << lastEvents();
        auto& n = crashNote();
        const std::string s = o.str();
        n.length = std::min(s.size(), sizeof n.text);
        std::memcpy(n.text, s.data(), n.length);
    }

    int finish(int status, const QElapsedTimer& wall) {
        crashNote().length = 0;
        std::cout << "monkey: seed " << options_.seed << (status ? " FAILED" : " passed") << "\n"
                  << "  events:               " << std::min(event_, options_.events) << "\n"
                  << "  requests answered:    " << (net_ ? net_->answered() : 0) << "\n"
                  << "  screens visited:      " << visited_.size() << " (";
        bool first = true;
        for (const auto& s : visited_) {
            std::cout << (first ? "" : " ") << s;
            first = false;
        }
        std::cout << ")\n"
                  << "  stuck checks passed:  " << checksPassed_ << "\n"
                  << "  exits and relaunches: " << exits_ << "\n";
        if (!ways_.empty()) {
            std::cout << "  ways held / taken:   ";
            for (const auto& [name, figures] : ways_)
                std::cout << " " << name << " " << figures.second << "/" << figures.first;
            std::cout << "\n";
        }
        std::cout << "  wall time:            " << wall.elapsed() / 1000.0 << " s\n"
                  << "  trace:                " << std::hex << trace_ << std::dec << "\n"
                  << std::flush;
        return status;
    }

    MonkeyOptions options_{};
    FlowSession session_;
    std::mt19937_64 draw_{};
    HeldTransport* net_ = nullptr;
    long event_ = 0;
    bool failed_ = false;
    std::deque<std::string> last_{};
    std::vector<std::string> all_{};
    std::set<std::string> visited_{};
    long checksPassed_ = 0, exits_ = 0;
    long wayRuns_ = 0;
    std::map<std::string, std::pair<long, long>> ways_{};  // name: taken, held to the end
    std::uint64_t trace_ = 1469598103934665603ull;
};

}  // namespace

int runMonkey(Runtime& runtime, const MonkeyOptions& options, std::function<void(bool keep)> launch) {
    Monkey monkey(runtime, options, std::move(launch));
    return monkey.run();
}

}  // namespace engine
