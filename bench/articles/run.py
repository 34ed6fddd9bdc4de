#!/usr/bin/env python3
"""The article list scrolled to the end of its 240 rows while their pictures
download and decode: frame figures (main-thread time per frame, from the
flow runner's `frames`) and the client's memory over the scroll, beside a
baseline of the same scroll whose pictures all fail (the same rows, no
picture downloaded or decoded), run by run, alternately.

    bench/articles/run.py [BUILD_DIR] [--before BUILD_DIR] [--runs N] [--rows N] [--window]
    tools/with-display.sh bench/articles/run.py build-test --window     # the same in a window (Xvfb)

Starts two demo services at the large scale (240 articles; about 15 s each
on a fresh data folder, side by side), the second one answering every
picture with 404, and drives build-test/legal-client step by step
(`--flow -`) against each. The drags go on until `--rows` rows (default
200) have been asked for, then six more, which page on to the list's end.
With `--before`, each run first scrolls the pictures with that build's
client ("before"), against the same service. Prints per run and then
min/median/max of each figure, with the ratios of the medians of
"pictures" to the baseline and to "before". The figures:

  pages, pictures pages asked for; pictures the service answered with 200
                  (its request log; the baseline's are all 404)
  rss growth MB   resident memory (smaps_rollup `Rss`, = status `VmRSS`)
                  after the scroll less before it
  anon growth MB  of it, anonymous memory (smaps_rollup `Anonymous`): the
                  heap, where decoded pictures live
  held, held left decoded pictures the client holds after the scroll and
                  after going to the first tab (the display tree's
                  `decodedPictures`; "-" for a build without it)
  anon left MB    anonymous memory after going to the first tab less before
                  the scroll
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def start_service(build, faults, log):
    data = tempfile.mkdtemp(prefix="articles-bench-")
    os.rmdir(data)  # --ephemeral wants a missing or empty folder
    args = [os.path.join(build, "legal-demo-service"), "--port", "0", "--scale", "large", "--data", data,
            "--ephemeral", "--request-log", log]
    if faults:
        args += ["--faults", faults]
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
    line = proc.stdout.readline().strip()
    m = re.match(r"listening on (http://\S+)", line)
    if not m:
        sys.exit("the demo service did not start: " + line)
    return proc, m.group(1)


def wait_ready(origin):
    # The data set is generated on the first request's way; a page of posts
    # answers once it is ready.
    import urllib.request
    for _ in range(600):
        try:
            urllib.request.urlopen(origin + "/rest/blog/valid_categs", timeout=60).read()
            return
        except Exception:
            time.sleep(0.1)
    sys.exit("the demo service never answered")


class Client:
    rss_apart = 0.0  # the largest difference seen between smaps_rollup's Rss and status's VmRSS, MB
    window = False  # --window: on the display of the environment (tools/with-display.sh), not offscreen

    def __init__(self, build, origin):
        env = dict(os.environ) if Client.window else dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.proc = subprocess.Popen([os.path.join(build, "legal-client"), "--flow", "-", "--origin", origin],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, env=env)

    def cmd(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        answer = self.proc.stdout.readline().strip()
        if answer.startswith("fail"):
            sys.exit(f"{line}: {answer}")
        return answer

    def memory_mb(self):
        """Resident and anonymous memory from smaps_rollup, checked against
        the resident figure of status."""
        fields = {}
        with open(f"/proc/{self.proc.pid}/smaps_rollup") as f:
            for l in f:
                parts = l.split()
                if len(parts) == 3 and parts[2] == "kB":
                    fields[parts[0].rstrip(":")] = int(parts[1]) / 1024
        with open(f"/proc/{self.proc.pid}/status") as f:
            status = {l.split()[0].rstrip(":"): int(l.split()[1]) / 1024 for l in f if l.startswith("VmRSS:")}
        Client.rss_apart = max(Client.rss_apart, abs(status["VmRSS"] - fields["Rss"]))
        return {"rss": fields["Rss"], "anon": fields["Anonymous"]}

    def decoded_pictures(self):
        tree = json.loads(self.cmd("dump -"))
        return tree.get("decodedPictures")

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=30)


def log_since(log, since):
    with open(log) as f:
        return [json.loads(l) for l in f.readlines()[since:]]


def pages_asked(log, since):
    return sum(e["path"] == "/rest/blog/posts" for e in log_since(log, since))


def pictures_answered(log, since):
    return sum(e["path"].startswith("/blog/wp-content/") and e["status"] == 200 for e in log_since(log, since))


def log_lines(log):
    try:
        with open(log) as f:
            return len(f.readlines())
    except FileNotFoundError:
        return 0


def one_run(build, origin, log, rows):
    c = Client(build, origin)
    for line in ["launch", "wait 3100", "settle"] + ["drag 300 240 10 240", "settle"] * 4 + [
            'tap "观点"', "settle", "wait 1100", "settle", 'expect scene listRecommend']:
        c.cmd(line)
    since = log_lines(log)
    before = c.memory_mb()
    c.cmd("frames reset")
    pages = rows // 10
    drags = 0
    # Scrolls on while pages and pictures come in; a drag past the end asks
    # for the next page.
    while drags < 400:
        c.cmd("drag 160 460 160 140")
        c.cmd("wait 300")
        drags += 1
        if pages_asked(log, since) >= pages:
            break
    for _ in range(6):  # to the end of the last page, its pictures on screen
        c.cmd("drag 160 460 160 140")
        c.cmd("wait 300")
    c.cmd("settle")
    figures = c.cmd("frames")
    after = c.memory_mb()
    held = c.decoded_pictures()
    # The first tab: the list is left for good.
    c.cmd('tap "搜索"')
    c.cmd("settle")
    c.cmd("expect scene home")
    left = c.memory_mb()
    held_left = c.decoded_pictures()
    c.close()
    m = re.match(r"frames (\d+), over 16 ms (\d+), over 33 ms (\d+), p50 ([\d.]+) ms, p90 ([\d.]+) ms, "
                 r"p99 ([\d.]+) ms, worst ([\d.]+) ms", figures)
    if not m:
        sys.exit("unexpected frames answer: " + figures)
    return {"frames": int(m.group(1)), "over16": int(m.group(2)), "p50": float(m.group(4)),
            "p99": float(m.group(6)), "worst": float(m.group(7)),
            "rss growth MB": after["rss"] - before["rss"], "anon growth MB": after["anon"] - before["anon"],
            "anon left MB": left["anon"] - before["anon"], "held": held, "held left": held_left,
            "pages": pages_asked(log, since), "pictures": pictures_answered(log, since), "drags": drags}


def summary(values):
    if any(v is None for v in values):
        return "-"
    return f"{min(values):.2f}/{statistics.median(values):.2f}/{max(values):.2f}"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "..", "build-test"))
    ap.add_argument("--before", help="an earlier build whose client scrolls the pictures too, in the same runs")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--window", action="store_true",
                    help="run the clients on the display of the environment instead of offscreen")
    ap.add_argument("--rows", type=int, default=200)
    a = ap.parse_args()
    Client.window = a.window
    build = os.path.abspath(a.build)
    work = tempfile.mkdtemp(prefix="articles-bench-logs-")
    logs = {k: os.path.join(work, k + ".jsonl") for k in ("pictures", "baseline")}
    services = {"pictures": start_service(build, "", logs["pictures"]),
                "baseline": start_service(build, "/blog/wp-content/*:status=404", logs["baseline"])}
    # What each run does, in this order: (name, client build, service).
    kinds = [("pictures", build, "pictures"), ("baseline", build, "baseline")]
    if a.before:
        kinds.insert(0, ("before", os.path.abspath(a.before), "pictures"))
    try:
        for _, origin in services.values():
            wait_ready(origin)
        results = {name: [] for name, _, _ in kinds}
        for run in range(a.runs):
            for name, client, service in kinds:
                r = one_run(client, services[service][1], logs[service], a.rows)
                results[name].append(r)
                print(f"run {run + 1} {name:8}: " + ", ".join(
                    f"{k} {v:.2f}" if isinstance(v, float) else f"{k} {'-' if v is None else v}"
                    for k, v in r.items()), flush=True)
        print()
        for key in ("p50", "p99", "worst", "over16", "rss growth MB", "anon growth MB", "anon left MB", "held",
                    "held left", "pages", "pictures"):
            line = [f"{name} {summary([r[key] for r in results[name]])}" for name, _, _ in kinds]
            ratios = []
            mine = statistics.median(r[key] for r in results["pictures"])
            for other in ("baseline", "before"):
                if other not in results or any(r[key] is None for r in results[other]):
                    continue
                theirs = statistics.median(r[key] for r in results[other])
                ratios.append(f"/ {other} {mine / theirs:.2f}" if theirs else f"/ {other} n/a")
            print(f"{key:14} min/median/max: {'; '.join(line)}; ratio of medians pictures {', '.join(ratios)}")
        print(f"smaps_rollup Rss and status VmRSS at most {Client.rss_apart:.2f} MB apart in these runs")
    finally:
        for proc, _ in services.values():
            proc.terminate()
            proc.wait(timeout=30)


if __name__ == "__main__":
    main()
