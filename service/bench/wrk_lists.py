#!/usr/bin/env python3
"""The service's list queries under wrk, beside the fixed-JSON server.

    service/bench/wrk_lists.py BUILD [--scales default,large] [--runs 5] [--seconds 3]
                               [--data-root /tmp] [--only NAME,...]

BUILD is a build folder holding legal-demo-service and legal-demo-fixed-json.
For each scale the service starts on the data folder DATA_ROOT/legal-demo-wrk-SCALE
(generated on first use, reused after). Each call is loaded with
`wrk -t2 -c16 -dSECONDSs --latency`, then, in the same run, the fixed-JSON
server with a body of the size of that call's answer; each run gives the
requests per second, p50 and p99 of both and their ratio. Printed: min /
median / max over the runs, and with two scales the growth of the median
time per request from the first scale to the last.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import urllib.request

WRK = ["wrk", "-t2", "-c16", "--latency"]


def start(argv):
    proc = subprocess.Popen(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    first = proc.stdout.readline().strip()
    if not first.startswith("listening on "):
        proc.kill()
        raise SystemExit(f"{argv[0]}: no listening line ({first!r})")
    return proc, first[len("listening on "):]


def stop(proc):
    proc.terminate()
    proc.wait(timeout=10)


def get(origin, path):
    with urllib.request.urlopen(origin + path, timeout=120) as r:
        return r.read()


def first_id(origin, path):
    return json.loads(get(origin, path))["response"]["list"][0]["id"]


def cases(origin):
    """(name, path) of the calls measured; ids are read from the service."""
    firm = first_id(origin, "/rest/lawfirm/search?page=1&count=1")
    lawyer = first_id(origin, "/rest/lawyer/search?page=1&count=1")
    opposing = json.loads(get(origin, f"/rest/lawfirm/rel/{firm}"))["response"]["lawfirmData"]["list"][0]["id"]
    return [
        ("busiest firm's statistics", f"/rest/lawfirm/rel/{firm}"),
        ("lawyer list page 1", "/rest/lawyer/search?t=&page=1&count=10&sidx=value.count"),
        ("firm list page 1", "/rest/lawfirm/search?t=&page=1&count=10&sidx=value.count"),
        ("court list page 1", "/rest/court/search?t=&page=1&count=10"),
        ("judge list page 1", "/rest/judge/search?t=&page=1&count=10"),
        ("company list page 1", "/rest/corporate/search?t=&page=1&count=10"),
        ("lawyer list, filtered", "/rest/lawyer/search?t=&page=3&count=10&sidx=practiceYear&location=3&cause=1,2"),
        ("lawyer keyword 王", "/rest/lawyer/search?t=%E7%8E%8B&page=1&count=10"),
        ("firm keyword 北京", "/rest/lawfirm/search?t=%E5%8C%97%E4%BA%AC&page=1&count=10"),
        ("judge keyword 王", "/rest/judge/search?t=%E7%8E%8B&page=1&count=10"),
        ("court keyword 中级", "/rest/court/search?t=%E4%B8%AD%E7%BA%A7&page=1&count=10"),
        ("company keyword 科技", "/rest/corporate/search?t=%E7%A7%91%E6%8A%80&page=1&count=10"),
        ("busiest firm's judgments", f"/rest/search?page=1&count=10&baseType=lawfirm&id={firm}"),
        ("busiest firm's judgments, page 5", f"/rest/search?page=5&count=10&baseType=lawfirm&id={firm}"),
        ("busiest lawyer's judgments, one year", f"/rest/search?page=1&count=10&baseType=lawyer&id={lawyer}&year=2014"),
        ("busiest firm's judgments against a firm",
         f"/rest/search?page=1&count=10&baseType=lawfirm&id={firm}&relType=lawfirm&relId={opposing}"),
        ("busiest firm's court options", f"/rest/search?page=1&count=10&baseType=lawfirm&id={firm}&filter=courtList"),
    ]


def seconds_of(text):
    m = re.fullmatch(r"([0-9.]+)(us|ms|s|m)", text)
    value, unit = float(m.group(1)), m.group(2)
    return value * {"us": 1e-6, "ms": 1e-3, "s": 1.0, "m": 60.0}[unit]


def wrk(url, seconds):
    out = subprocess.run(WRK + [f"-d{seconds}s", url], capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([0-9.]+)", out).group(1))
    p50 = seconds_of(re.search(r"^\s+50%\s+(\S+)", out, re.M).group(1))
    p99 = seconds_of(re.search(r"^\s+99%\s+(\S+)", out, re.M).group(1))
    errors = re.search(r"Non-2xx or 3xx responses: (\d+)|Socket errors: (.*)", out)
    if errors:
        raise SystemExit(f"wrk {url}: {errors.group(0)}")
    return {"rps": rps, "p50": p50 * 1e3, "p99": p99 * 1e3}


def spread(values, fmt):
    return f"{fmt(statistics.median(values))} ({fmt(min(values))}–{fmt(max(values))})"


def measure_scale(args, scale):
    data = os.path.join(args.data_root, f"legal-demo-wrk-{scale}")
    service, origin = start([os.path.join(args.build, "legal-demo-service"), "--port", "0", "--scale", scale,
                             "--data", data])
    service.stdout.readline()  # the data-set line: the data is ready
    fixed = {}
    try:
        chosen = [c for c in cases(origin) if not args.only or any(o in c[0] for o in args.only)]
        sizes = {}
        for name, path in chosen:
            sizes[name] = len(get(origin, path))  # also fills the statistics' keep
            if sizes[name] not in fixed:
                fixed[sizes[name]] = start([os.path.join(args.build, "legal-demo-fixed-json"), "--bytes",
                                            str(sizes[name])])
        runs = {name: [] for name, _ in chosen}
        for run in range(args.runs):
            for name, path in chosen:
                svc = wrk(origin + path, args.seconds)
                bare = wrk(fixed[sizes[name]][1] + "/fixed", args.seconds)
                runs[name].append({"svc": svc, "fixed": bare, "ratio": svc["rps"] / bare["rps"]})
            print(f"[{scale}] run {run + 1} of {args.runs} done", file=sys.stderr, flush=True)
    finally:
        stop(service)
        for proc, _ in fixed.values():
            stop(proc)
    print(f"\n{scale} scale, wrk -t2 -c16 -d{args.seconds}s, median (min–max) of {args.runs} runs")
    print("| call | bytes | req/s | p50 ms | p99 ms | fixed-JSON req/s | fixed-JSON p99 ms | service / fixed |")
    print("|---|---|---|---|---|---|---|---|")
    for name, _ in chosen:
        r = runs[name]
        print(f"| {name} | {sizes[name]:,} | {spread([x['svc']['rps'] for x in r], lambda v: f'{v:,.0f}')} "
              f"| {spread([x['svc']['p50'] for x in r], lambda v: f'{v:.2f}')} "
              f"| {spread([x['svc']['p99'] for x in r], lambda v: f'{v:.2f}')} "
              f"| {spread([x['fixed']['rps'] for x in r], lambda v: f'{v:,.0f}')} "
              f"| {spread([x['fixed']['p99'] for x in r], lambda v: f'{v:.2f}')} "
              f"| {spread([x['ratio'] for x in r], lambda v: f'{v:.2f}')} |", flush=True)
    return {name: statistics.median(x["svc"]["rps"] for x in runs[name]) for name in runs}


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--scales", default="default,large")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=int, default=3)
    ap.add_argument("--data-root", default="/tmp")
    ap.add_argument("--only", type=lambda s: s.split(","), default=None)
    args = ap.parse_args()
    scales = args.scales.split(",")
    medians = {scale: measure_scale(args, scale) for scale in scales}
    if len(scales) > 1:
        first, last = scales[0], scales[-1]
        print(f"\ntime per request at {last} over {first} (median req/s at {first} / at {last})")
        print("| call | growth |")
        print("|---|---|")
        for name in medians[last]:
            if name in medians[first]:
                print(f"| {name} | {medians[first][name] / medians[last][name]:.2f} × |")


if __name__ == "__main__":
    main()
