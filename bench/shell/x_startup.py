#!/usr/bin/env python3
"""Start-up and memory of legal-client on a real X server, beside the minimal
Qt Widgets program, round by round in the same run.

    bench/shell/x_startup.py [BUILD_DIR] [--runs N] [--keychain slow|none] [--delay S]
                             [--base OTHER_BUILD_DIR]

Starts a private Xvfb; with --keychain slow (the default) also a private
session bus (dbus-daemon --session) with bench/shell/slow_secret_service.py on
it, answering every call DELAY seconds late (default 4); with --keychain none
no session bus at all (DBUS_SESSION_BUS_ADDRESS unset). Each round runs
x_first_frame on the minimal program, on the client (at home: its documents
folder says onboarding is done) and, with --base, on OTHER_BUILD_DIR's client.
Figures: start to the first settled frame (no change for 300 ms), and at
5 s after the start (the client at home) RSS, PSS and private memory from
/proc/PID/smaps_rollup; min / median / max and the round-by-round ratio to
the minimal program.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SYSTEM_PYTHON = "/usr/bin/python3"  # python3-dbus and python3-gi are the system's


def spread(values):
    v = sorted(values)
    return v[0], v[len(v) // 2], v[-1]


def fmt(values, unit=""):
    lo, mid, hi = spread(values)
    return f"{lo:.1f} / {mid:.1f} / {hi:.1f}{unit}"


def fmt_ratio(values):
    lo, mid, hi = spread(values)
    return f"{lo:.2f} / {mid:.2f} / {hi:.2f}"


def start_xvfb(env):
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1400x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    display = os.read(r, 64).decode().strip()
    os.close(r)
    env["DISPLAY"] = ":" + display
    env["QT_QPA_PLATFORM"] = "xcb"
    return xvfb


def start_bus(env, delay):
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], stdout=subprocess.PIPE,
                           env=env, text=True)
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
    fake = subprocess.Popen([SYSTEM_PYTHON, os.path.join(HERE, "slow_secret_service.py"), str(delay)],
                            stdout=subprocess.PIPE, env=env, text=True)
    if fake.stdout.readline().strip() != "ready":
        sys.exit("slow_secret_service.py did not start")
    return [fake, bus]


def watch(build, program, env):
    out = subprocess.run([os.path.join(build, "x_first_frame"), "--memory-at", "5000", "--"] + program, env=env,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, timeout=60)
    words = out.stdout.split()
    if out.returncode != 0 or len(words) < 10:
        sys.exit(f"x_first_frame {' '.join(program)} failed: status {out.returncode}, {out.stdout!r}")
    f = dict(zip(words[0::2], words[1::2]))
    return {k: float(f[k]) for k in ("settled", "rss", "pss", "private")}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build-test")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--keychain", choices=("slow", "none"), default="slow")
    ap.add_argument("--delay", type=float, default=4.0)
    ap.add_argument("--base")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    env = dict(os.environ)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    helpers = [start_xvfb(env)]
    docs = tempfile.mkdtemp(prefix="x-startup-")
    try:
        if args.keychain == "slow":
            helpers = start_bus(env, args.delay) + helpers
        with open(os.path.join(docs, "guide"), "w") as f:
            f.write("true")
        programs = [("minimal", [os.path.join(build, "minimal_widgets"), "--window"]),
                    ("client", [os.path.join(build, "legal-client"), "--documents", docs])]
        if args.base:
            programs.append(("base client", [os.path.join(os.path.abspath(args.base), "legal-client"), "--documents", docs]))
        figures = {name: [] for name, _ in programs}
        for _ in range(args.runs):
            for name, program in programs:
                figures[name].append(watch(build, program, env))
        print(f"Xvfb, {args.runs} rounds, keychain: "
              + (f"a Secret Service answering {args.delay:g} s late" if args.keychain == "slow" else "no session bus"))
        print("min / median / max")
        minimal = figures["minimal"]
        for name, _ in programs:
            runs = figures[name]
            print(f"{name}:")
            print(f"  start to the first settled frame: {fmt([r['settled'] for r in runs], ' ms')}")
            for key in ("rss", "pss", "private"):
                print(f"  {key} at 5 s: {fmt([r[key] / 1024 for r in runs], ' MB')}")
            if name == "minimal":
                continue
            print(f"  ratio to minimal, round by round: first frame {fmt_ratio([r['settled'] / m['settled'] for r, m in zip(runs, minimal)])}"
                  f"; rss {fmt_ratio([r['rss'] / m['rss'] for r, m in zip(runs, minimal)])}"
                  f"; pss {fmt_ratio([r['pss'] / m['pss'] for r, m in zip(runs, minimal)])}"
                  f"; private {fmt_ratio([r['private'] / m['private'] for r, m in zip(runs, minimal)])}")
    finally:
        for p in helpers:
            p.send_signal(signal.SIGTERM)
            p.wait()
        shutil.rmtree(docs, ignore_errors=True)


if __name__ == "__main__":
    main()
