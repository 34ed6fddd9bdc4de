#!/usr/bin/python3
"""The client as a screen reader meets it, through the desktop's own
accessibility bus: run inside a private session bus (dbus-run-session) on a
display (tools/with-display.sh). The client is driven step by step
(--flow - --accessibility); between two commands it answers the bus, and
this script reads its accessible tree and presses controls through their
accessibility actions alone, then asks the flow runner which screen opened.

usage: accessibility_bridge_test.py CLIENT BUS_LAUNCHER
"""
import os
import subprocess
import sys
import time
import warnings

import gi

# get_action_name is marked deprecated in favour of a name the bindings hide
# behind Accessible.get_name.
warnings.filterwarnings("ignore", category=DeprecationWarning)

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

CLIENT, BUS_LAUNCHER = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, flush=True)
    return ok


class Client:
    def __init__(self):
        self.p = subprocess.Popen([CLIENT, "--flow", "-", "--accessibility"], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)

    def run(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        answer = self.p.stdout.readline().strip()
        if answer == "":
            raise SystemExit("the client ended at: " + line)
        return answer

    def must(self, line):
        answer = self.run(line)
        if answer != "ok":
            raise SystemExit(line + ": " + answer)

    def settle(self):
        # The activity indicator stays a second after each answer.
        for line in ("settle", "wait 1100", "settle"):
            self.must(line)

    def close(self):
        self.p.stdin.close()
        return self.p.wait(timeout=60)


def app_root():
    """The client's application object on the bus (it registers when its bridge starts)."""
    deadline = time.time() + 30
    while time.time() < deadline:
        desktop = Atspi.get_desktop(0)
        desktop.clear_cache()
        for i in range(desktop.get_child_count()):
            a = desktop.get_child_at_index(i)
            if a is not None and a.get_name() == "legal-client":
                return a
        time.sleep(0.2)
    raise SystemExit("the client did not appear on the accessibility bus")


def nodes(root):
    """Every object under the application, depth first, read afresh."""
    out = []

    def walk(o):
        o.clear_cache()
        out.append(o)
        for i in range(o.get_child_count()):
            c = o.get_child_at_index(i)
            if c is not None:
                walk(c)

    walk(root)
    return out


def view(root):
    """(role, name, focused) of every object the stage exposes, in its order."""
    return [(o.get_role_name(), o.get_name(), o.get_state_set().contains(Atspi.StateType.FOCUSED))
            for o in nodes(root)[2:]]  # past the application and the window


def find(root, name, role=None):
    for o in nodes(root):
        if o.get_name() == name and (role is None or o.get_role_name() == role):
            return o
    return None


def actions(o):
    return [o.get_action_name(i).lower() for i in range(o.get_n_actions())]


def act(o, action):
    """Runs the named action (press, scroll down ...) through the bus alone."""
    names = actions(o)
    if action not in names:
        raise SystemExit("%r has no action %r (has %s)" % (o.get_name(), action, names))
    o.do_action(names.index(action))


def press(root, name, role):
    o = find(root, name, role)
    if not check(o is not None, "no %s %r; seen %s" % (role, name, view(root))):
        raise SystemExit(1)
    act(o, "press")


def readable_texts(o):
    """Every text of `o` a reader can get from the bus: name, description, text."""
    texts = [o.get_name() or "", o.get_description() or ""]
    text = o.get_text_iface()
    if text is not None:
        texts.append(Atspi.Text.get_text(text, 0, Atspi.Text.get_character_count(text)) or "")
    return texts


def check_password_field(client, root):
    """The login form's password field is a password to a reader: its role is
    "password text" (readers echo no key typed into it), and what is typed is
    readable nowhere on the bus, neither in the tree nor in text events."""
    field = find(root, "密码", "password text")
    check(field is not None, "the password field is a password text: %s" % view(root))
    inserted = []
    listener = Atspi.EventListener.new(lambda e: inserted.append(str(e.any_data)))
    listener.register("object:text-changed:insert")
    client.must("input \"密码\" \"xyz\"")
    client.must("wait 300")
    context = GLib.MainContext.default()
    deadline = time.time() + 1
    while time.time() < deadline:
        context.iteration(False)
    listener.deregister("object:text-changed:insert")
    field = find(root, "密码", "password text")
    if check(field is not None, "the typed-in password field is still a password text: %s" % view(root)):
        check(field.get_state_set().contains(Atspi.StateType.FOCUSED), "the password field has the focus")
    for o in nodes(root):
        check(not any("xyz" in t for t in readable_texts(o)),
              "the password reads out of %s %r: %s" % (o.get_role_name(), o.get_name(), readable_texts(o)))
    check(not any(c in t for t in inserted for c in "xyz"), "the password reads out of text events: %s" % inserted)


def main():
    launcher = subprocess.Popen([BUS_LAUNCHER, "--launch-immediately"])
    client = None
    try:
        time.sleep(0.5)
        client = Client()
        client.must("launch")
        client.must("wait 3100")
        client.must("settle")
        client.must("expect scene guide1")
        root = app_root()

        # The onboarding: left by its skip button, pressed through the bus.
        press(root, "跳过", "push button")
        client.settle()
        client.must("expect scene home")

        # Home: the bars and their icons are buttons, the tabs page tabs,
        # the hints static text; the first control has the focus.
        seen = view(root)
        for role, name in [("push button", "找律师"), ("push button", "找律师列表"), ("label", "查查TA靠不靠谱"),
                           ("page tab", "搜索"), ("page tab", "我")]:
            check(any(r == role and n == name for r, n, _ in seen), "home shows %s %r: %s" % (role, name, seen))
        focused = [n for _, n, f in seen if f]
        check(len(focused) == 1, "one object has the focus at home: %s" % focused)

        # An alert takes the focus and covers home; closing it gives the focus back.
        client.must("key back")
        client.must("expect alert \"注意\" \"是否确定要关闭？\"")
        seen = view(root)
        names = [n for _, n, _ in seen]
        check("注意" in names and "是否确定要关闭？" in names, "the alert's texts: %s" % names)
        check(not any(n == "找律师列表" for n in names), "home is covered by the alert: %s" % names)
        alert_focus = [n for _, n, f in seen if f]
        check(alert_focus in (["取消"], ["确认"]), "an alert button has the focus: %s" % alert_focus)
        press(root, "取消", "push button")
        client.must("settle")
        client.must("expect scene home")
        seen = view(root)
        check([n for _, n, f in seen if f] == focused, "the focus came back to %s: %s" % (focused, seen))

        # A list: opened by the icon, its rows are buttons named by their texts.
        press(root, "找律师列表", "push button")
        client.settle()
        client.must("expect scene listLawyer")
        rows = [n for r, n, _ in view(root) if r == "push button" and n.startswith("吕伟，苏州英睿律师事务所")]
        check(len(rows) == 1, "the first row is a button named by its texts: %s" % view(root))
        check(find(root, "共找到60位律师", "label") is not None, "the list's count shows: %s" % view(root))
        press(root, rows[0], "push button")
        client.settle()
        client.must("expect scene lawyer")

        # A profile: scrolled by its scroll action until the count link of a
        # ranked row shows, which opens the judgments it counts.
        check(find(root, "吕伟 律师", "label") is not None, "the profile's name line: %s" % view(root))
        check(find(root, "返回", "push button") is not None, "the back button: %s" % view(root))
        link = "13份裁判文书，苏州市开发区人民法院"
        for _ in range(12):
            if find(root, link, "link") is not None:
                break
            scrollers = [o for o in nodes(root) if "scroll down" in actions(o)]
            if not check(scrollers, "the profile has a scroll area: %s" % view(root)):
                break
            act(scrollers[-1], "scroll down")
            client.must("settle")
        check(find(root, "吕伟 律师") is None, "the name line scrolled off is not exposed: %s" % view(root))
        check(any(n.startswith("查看全部") and n != "查看全部" for _, n, _ in view(root)),
              "see-all links carry their section: %s" % view(root))
        press(root, link, "link")
        client.settle()
        client.must("expect scene listReport")
        client.must("expect text \"共13份裁判文书\"")

        # The login form, reached by the account tab.
        press(root, "我", "page tab")
        client.settle()
        client.must("expect scene login")
        check_password_field(client, root)
    finally:
        if client is not None:
            rc = client.close()
            check(rc == 0, "the client's flow ended with %s" % rc)
        launcher.terminate()
        launcher.wait(timeout=10)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
