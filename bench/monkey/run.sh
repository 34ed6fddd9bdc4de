#!/usr/bin/env bash
# The long monkey run: 100,000 seeded random events against a demo service
# that injects faults, then its figures (events, requests answered, screens
# visited, stuck checks passed, wall time). A failure names the seed, the
# event and the last events, and leaves monkey-SEED.fail.png and
# monkey-SEED.flow in the run's folder.
#   bench/monkey/run.sh [BUILD_DIR] [SEED] [EVENTS] [FAULTS]
# PARALLEL=n runs up to n clients side by side (default 1). SEEDS=k splits
# the events over k runs with the seeds SEED, SEED+1, ... (default: PARALLEL)
# on the client's default device. PROFILES=1 adds, with the same share of
# events and the seeds after those, a run on every device profile the client
# knows and a signed-in run (--signed-in) on every one of them. SIGNED_IN=1
# signs every run in. Each run works in WORK_DIR/seed-S/ (default
# BUILD_DIR/monkey-bench); the whole fails when any run fails.
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$here/build-test}" && pwd)
seed=${2:-20240601}
events=${3:-100000}
client=$build/legal-client
[ -x "$client" ] || { echo "no client at $client (build first)" >&2; exit 2; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
faults=()
[ $# -ge 4 ] && faults=(--faults "$4")
parallel=${PARALLEL:-1}
seeds=${SEEDS:-$parallel}
profiles=${PROFILES:-0}
signed=()
[ "${SIGNED_IN:-0}" = 1 ] && signed=(--signed-in)
if [ "$seeds" -le 1 ] && [ "$profiles" != 1 ]; then
    exec "$client" --monkey "$seed" --events "$events" "${signed[@]}" "${faults[@]}"
fi

# The runs: "SEED DEVICE SIGNED" (DEVICE "-": the client's default).
runs=()
for i in $(seq 0 $((seeds - 1))); do runs+=("$((seed + i)) - ${SIGNED_IN:-0}"); done
if [ "$profiles" = 1 ]; then
    # The profiles as the client's usage lists them ("devices: a b c").
    devices=$("$client" --help 2>&1 | sed -n 's/^devices: //p')
    [ -n "$devices" ] || { echo "the client names no device profiles" >&2; exit 2; }
    next=$((seed + seeds))
    for mode in 0 1; do
        for d in $devices; do runs+=("$next $d $mode"); next=$((next + 1)); done
    done
fi
share=$(( (events + seeds - 1) / seeds ))
work=${WORK_DIR:-$build/monkey-bench}
started=$(date +%s)
echo "${#runs[@]} runs of $share events, $parallel at a time (in $work/seed-S/)"
running=0
for run in "${runs[@]}"; do
    read -r s device mode <<<"$run"
    args=(--monkey "$s" --events "$share" "${faults[@]}")
    [ "$device" != - ] && args+=(--device "$device")
    [ "$mode" = 1 ] && args+=(--signed-in)
    dir="$work/seed-$s"
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && "$client" "${args[@]}" >out.txt 2>&1; echo "$?" >status) &
    running=$((running + 1))
    if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
total=0
checks=0
screens=()
for run in "${runs[@]}"; do
    read -r s device mode <<<"$run"
    dir="$work/seed-$s"
    rc=$(cat "$dir/status" 2>/dev/null || echo 1)
    [ "$rc" -eq 0 ] || status=1
    done_events=$(sed -nE 's/^ +events: +([0-9]+).*/\1/p' "$dir/out.txt" | tail -1)
    total=$((total + ${done_events:-0}))
    passed=$(sed -nE 's/^ +stuck checks passed: +([0-9]+).*/\1/p' "$dir/out.txt" | tail -1)
    checks=$((checks + ${passed:-0}))
    read -r -a seen <<<"$(sed -nE 's/^ +screens visited: +[0-9]+ \((.*)\)$/\1/p' "$dir/out.txt" | tail -1)"
    screens+=("${seen[@]}")
    what="device ${device/#-/default}$([ "$mode" = 1 ] && echo ", signed in")"
    echo "seed $s ($what): $(grep -E '^monkey: seed' "$dir/out.txt" | tail -1 | sed 's/^monkey: //') (exit $rc)"
    grep -E '^  (events|requests answered|screens visited|stuck checks passed|exits and relaunches|ways held / taken|wall time):' "$dir/out.txt" | tail -7
    # A run that died or failed shows how: the monkey's note and the sanitizer's report.
    [ "$rc" -eq 0 ] || grep -E '^(monkey: |==[0-9]+==|SUMMARY: )' "$dir/out.txt" | head -5
done
union=$(printf '%s\n' "${screens[@]}" | sort -u | grep -c .)
echo "all runs: ${#runs[@]} runs, $total events, $checks stuck checks passed, $union screens and overlays visited," \
     "$(( $(date +%s) - started )) s, $([ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
