#!/usr/bin/env python3
"""Frame figures of real use, by the flow runner's own `frames`: the busiest
lawyer's profile scrolled and slid back, the lawyer list's filter panel, the
case report list's filter panel (of that lawyer's judgments), and the lawyer
list paged to 1,000 rows and scrolled back, all on the demo
service's default data. Each build runs every flow once a round, the builds
alternating, so that all see the same machine load; the figures are given as
min/median/max over the rounds, with the ratio of the medians (last build /
first build) when two builds are given.

    bench/frames/run.py BUILD [BUILD] [--rounds N] [--only profile filter report list judgment] [--window]
    tools/with-display.sh bench/frames/run.py BUILD [BUILD] --window --only judgment   # in a window (Xvfb)

A line of `frames` figures follows each `# figures: NAME` comment of a flow.
"""
import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
FIELDS = [("frames", r"frames (\d+)"), ("over 16 ms", r"over 16 ms (\d+)"), ("over 33 ms", r"over 33 ms (\d+)"),
          ("p50 ms", r"p50 ([\d.]+) ms"), ("p90 ms", r"p90 ([\d.]+) ms"), ("p99 ms", r"p99 ([\d.]+) ms"),
          ("worst ms", r"worst ([\d.]+) ms")]

LIST_HEAD = """# The lawyer list of the default data paged to {rows} rows (a page of ten a
# drag at its end), then scrolled back to the top.
launch
wait 3100
settle
drag 300 240 10 240
settle
drag 300 240 10 240
settle
drag 300 240 10 240
settle
drag 300 240 10 240
settle
tap "找律师列表"
settle
wait 1100
expect text "依诉讼排序"
# figures: list paged to {rows} rows
frames reset
"""


def list_flow(rows, folder):
    """Writes the flow of the long list: one upward drag a page, then as many down."""
    drags = rows // 10 + 5
    text = LIST_HEAD.format(rows=rows)
    text += "drag 160 500 160 100\nsettle\n" * drags
    text += "frames\n# figures: {} rows scrolled back\nframes reset\n".format(rows)
    text += "drag 160 180 160 500\nsettle\n" * drags
    text += "frames\n"
    path = os.path.join(folder, "list_thousand.flow")
    with open(path, "w") as f:
        f.write(text)
    return path


def figure_names(flow):
    with open(flow) as f:
        return [m.group(1).strip() for m in re.finditer(r"^# figures: (.+)$", f.read(), re.M)]


def start_service(build, data):
    proc = subprocess.Popen([os.path.join(build, "legal-demo-service"), "--port", "0", "--scale", "default",
                             "--data", data], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in proc.stdout:
        m = re.search(r"listening on (http://\S+)", line)
        if m:
            origin = m.group(1)
            break
    else:
        sys.exit("the demo service did not start")
    for line in proc.stdout:
        if line.startswith("data "):
            break
    return proc, origin


def run_flow(build, flow, origin, docs, window):
    # In the window: the X server of the environment (tools/with-display.sh), where pages paint.
    env = dict(os.environ) if window else dict(os.environ, QT_QPA_PLATFORM="offscreen")
    proc = subprocess.run([os.path.join(build, "legal-client"), "--flow", flow, "--origin", origin,
                           "--documents", docs], capture_output=True, text=True, env=env, cwd=docs, timeout=1800)
    if proc.returncode != 0:
        print(f"{build}: {os.path.basename(flow)} ended with status {proc.returncode}:\n{proc.stdout[-2000:]}",
              file=sys.stderr)
    return [line for line in proc.stdout.splitlines() if line.startswith("frames ")]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("builds", nargs="+")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--rows", type=int, default=1000)
    ap.add_argument("--only", nargs="*", default=["profile", "filter", "report", "list", "judgment"])
    ap.add_argument("--window", action="store_true",
                    help="run the flows on the display of the environment instead of offscreen")
    args = ap.parse_args()
    args.builds = [os.path.abspath(b) for b in args.builds]
    with tempfile.TemporaryDirectory(prefix="frames-bench-") as tmp:
        flows = {"profile": os.path.join(HERE, "profile_busiest.flow"),
                 "filter": os.path.join(HERE, "filter_panel.flow"),
                 "report": os.path.join(HERE, "report_filter.flow"),
                 "list": list_flow(args.rows, tmp),
                 "judgment": os.path.join(HERE, "judgment_open.flow")}
        service, origin = start_service(args.builds[0], os.path.join(tmp, "data"))
        # figures[name][build] -> list of parsed lines
        figures = {}
        order = []
        try:
            for r in range(args.rounds):
                for build in args.builds:
                    for key in args.only:
                        names = figure_names(flows[key])
                        lines = run_flow(build, flows[key], origin, tmp, args.window)
                        for name, line in zip(names, lines):
                            if name not in figures:
                                figures[name] = {}
                                order.append(name)
                            values = {f: float(re.search(rx, line).group(1)) for f, rx in FIELDS}
                            figures[name].setdefault(build, []).append(values)
                print(f"round {r + 1} of {args.rounds} done", file=sys.stderr)
        finally:
            service.terminate()
            service.wait()
    for name in order:
        print(f"\n{name}")
        print("  {:<12}".format("") + "".join(f"{os.path.basename(os.path.normpath(b)):>26}" for b in args.builds)
              + ("      ratio" if len(args.builds) == 2 else ""))
        for field, _ in FIELDS:
            row = f"  {field:<12}"
            medians = []
            for b in args.builds:
                vals = [v[field] for v in figures[name].get(b, [])]
                if not vals:
                    row += f"{'-':>26}"
                    medians.append(None)
                    continue
                med = statistics.median(vals)
                medians.append(med)
                row += f"{f'{min(vals):g} / {med:g} / {max(vals):g}':>26}"
            if len(medians) == 2 and medians[0] and medians[1] is not None:
                row += f"   {medians[1] / medians[0]:8.2f}"
            print(row)


if __name__ == "__main__":
    main()
