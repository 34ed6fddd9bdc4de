#!/usr/bin/env python3
"""Runs the client's benchmarks of two builds side by side, alternating
between them round by round so that both see the same machine load, and
prints min/median/max of every figure for each build and the ratio of the
medians (new / base).

    bench/compare.py BASE_BUILD NEW_BUILD [--rounds N] [--only NAME...]

NAME is one of: startup, idle, slide, search, profiles.
"""
import argparse
import json
import os
import re
import statistics
import subprocess
import sys

# name -> (program, arguments, how the output is read)
BENCHES = {
    "startup": ("shell_bench", ["--startup", "10"], "startup"),
    "idle": ("shell_bench", ["--idle"], "idle"),
    "slide": ("shell_bench", ["--benchmark_format=json"], "gbench"),
    "search": ("search_bench", ["--benchmark_format=json"], "gbench"),
    "profiles": ("profiles_bench", ["--benchmark_format=json"], "gbench"),
}


def read_figures(kind, out):
    figures = {}
    if kind == "startup":
        m = re.search(r"median ([\d.]+) ms", out)
        if m:
            figures["start to first frame, median ms"] = float(m.group(1))
    elif kind == "idle":
        m = re.search(r"resident memory at home: ([\d.]+) MB", out)
        if m:
            figures["RSS at home, MB"] = float(m.group(1))
        m = re.search(r"CPU while idle at home: ([\d.]+) ms", out)
        if m:
            figures["CPU idle 5 s, ms"] = float(m.group(1))
    else:
        data, _ = json.JSONDecoder().raw_decode(out[out.index("{"):])
        for b in data.get("benchmarks", []):
            name = b["name"].split("/")[0]
            unit = b.get("time_unit", "ns")
            figures[f"{name} real, {unit}"] = b["real_time"]
            for key in ("frames", "over_16ms", "over_33ms", "p50_ms", "p90_ms", "p99_ms", "max_ms"):
                if key in b:
                    figures[f"{name} {key}"] = b[key]
    return figures


def run(build, bench):
    program, args, kind = BENCHES[bench]
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.run([os.path.join(build, program)] + args, capture_output=True, text=True, env=env,
                          timeout=1800)
    if proc.returncode != 0:
        print(f"{build}/{program} ended with status {proc.returncode}", file=sys.stderr)
    return read_figures(kind, proc.stdout if kind == "gbench" else proc.stdout + proc.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("base")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", nargs="*", default=list(BENCHES))
    a = parser.parse_args()
    results = {}  # (bench, figure) -> {"base": [...], "new": [...]}
    for r in range(a.rounds):
        for bench in a.only:
            order = [("base", a.base), ("new", a.new)] if r % 2 == 0 else [("new", a.new), ("base", a.base)]
            for label, build in order:
                for figure, value in run(build, bench).items():
                    results.setdefault((bench, figure), {"base": [], "new": []})[label].append(value)
        print(f"round {r + 1} of {a.rounds} done", file=sys.stderr)

    def span(v):
        return f"{min(v):.4g} / {statistics.median(v):.4g} / {max(v):.4g}" if v else "-"

    print(f"| figure | base min / median / max | new min / median / max | new / base |")
    print("|---|---|---|---|")
    for (bench, figure), v in results.items():
        ratio = (statistics.median(v["new"]) / statistics.median(v["base"])
                 if v["base"] and v["new"] and statistics.median(v["base"]) else float("nan"))
        print(f"| {bench}: {figure} | {span(v['base'])} | {span(v['new'])} | {ratio:.2f} |")


if __name__ == "__main__":
    main()
