#!/usr/bin/env python3
"""What a client run leaves behind: nothing in the temporary folder after a
flow ends or the client is stopped by SIGINT or SIGTERM, and no demo service
or service data folder after the client is killed outright (SIGKILL).

Usage: process_lifetime_test.py LEGAL_CLIENT
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

CLIENT = sys.argv[1]
failures = []


def check(cond, what):
    print(("ok   " if cond else "FAIL ") + what)
    if not cond:
        failures.append(what)


def wait_until(pred, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if pred():
            return True
        time.sleep(0.05)
    return pred()


def env_with(tmp):
    env = dict(os.environ, TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
    env.setdefault("XDG_RUNTIME_DIR", tmp)
    return env


def leftovers(tmp):
    return sorted(n for n in os.listdir(tmp) if n.startswith("legal-client-"))


def children(pid):
    out = []
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/children") as f:
                out += [int(p) for p in f.read().split()]
    except OSError:
        pass
    return out


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[-1][0] != "Z"
    except OSError:
        return False


def data_folder(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        args = f.read().split(b"\0")
    return args[args.index(b"--data") + 1].decode()


def interactive_client(tmp):
    """A client reading flow commands from a pipe, launched, with its service up."""
    p = subprocess.Popen([CLIENT, "--flow", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, env=env_with(tmp), text=True)
    p.stdin.write("launch\n")
    p.stdin.flush()
    answer = p.stdout.readline().strip()
    check(answer == "ok", f"launch answered {answer!r}")
    services = [c for c in children(p.pid) if alive(c)]
    check(len(services) == 1, f"one demo service child (found {services})")
    return p, services[0] if services else None


def flow_file_run():
    with tempfile.TemporaryDirectory() as tmp:
        flow = os.path.join(tmp, "short.flow")
        with open(flow, "w") as f:
            f.write("launch\nwait 3200\nsettle\nlaunch\nwait 100\n")
        r = subprocess.run([CLIENT, "--flow", flow], env=env_with(tmp), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=120)
        check(r.returncode == 0, f"a flow file runs (status {r.returncode})")
        check(leftovers(tmp) == [], f"a finished flow leaves no folder ({leftovers(tmp)})")


def stopped_by(sig):
    with tempfile.TemporaryDirectory() as tmp:
        p, service = interactive_client(tmp)
        check(len(leftovers(tmp)) >= 1, "the running client has its folders")
        p.send_signal(sig)
        status = p.wait(timeout=10)
        name = signal.Signals(sig).name
        check(status == -sig, f"{name} ends the client by that signal (status {status})")
        check(wait_until(lambda: leftovers(tmp) == [], 5), f"{name} leaves no folder ({leftovers(tmp)})")
        if service:
            check(wait_until(lambda: not alive(service), 5), f"{name}: the demo service ends too")


def killed():
    with tempfile.TemporaryDirectory() as tmp:
        p, service = interactive_client(tmp)
        if not service:
            return
        data = data_folder(service)
        check(os.path.isdir(data), "the service has its data folder")
        p.kill()
        p.wait(timeout=10)
        check(wait_until(lambda: not alive(service), 2), "SIGKILL: the demo service is gone within 2 s")
        check(wait_until(lambda: not os.path.exists(data), 2), "SIGKILL: its data folder is gone too")


def windowed_run_stopped():
    # The simulator window's run (offscreen here) talking to a given origin:
    # no demo service, the engine's own folder only.
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.Popen([CLIENT, "--origin", "http://127.0.0.1:9"], env=env_with(tmp),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        p.send_signal(signal.SIGTERM)
        p.wait(timeout=10)
        check(wait_until(lambda: leftovers(tmp) == [], 5), f"a stopped windowed run leaves no folder ({leftovers(tmp)})")


flow_file_run()
stopped_by(signal.SIGTERM)
stopped_by(signal.SIGINT)
killed()
windowed_run_stopped()
sys.exit(1 if failures else 0)
