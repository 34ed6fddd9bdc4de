#!/usr/bin/env bash
# The long monkey run: 100,000 seeded random events against a demo service
# that injects faults, then its figures (events, requests answered, screens
# visited, stuck checks passed, wall time). A failure names the seed, the
# event and the last events, and leaves monkey-SEED.fail.png and
# monkey-SEED.flow in the run's folder.
#   bench/monkey/run.sh [BUILD_DIR] [SEED] [EVENTS] [FAULTS]
# PARALLEL=n splits the events over n seeds (SEED, SEED+1, ...) run side by
# side, each in WORK_DIR/seed-S/ (default BUILD_DIR/monkey-bench); the run
# fails when any of them fails.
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
if [ "$parallel" -le 1 ]; then
    exec "$client" --monkey "$seed" --events "$events" "${faults[@]}"
fi

work=${WORK_DIR:-$build/monkey-bench}
share=$(( (events + parallel - 1) / parallel ))
started=$(date +%s)
for i in $(seq 0 $((parallel - 1))); do
    s=$((seed + i))
    mkdir -p "$work/seed-$s"
    (cd "$work/seed-$s" && "$client" --monkey "$s" --events "$share" "${faults[@]}" >out.txt 2>&1
     echo "$?" >status) &
done
wait
status=0
total=0
for i in $(seq 0 $((parallel - 1))); do
    s=$((seed + i))
    dir="$work/seed-$s"
    rc=$(cat "$dir/status" 2>/dev/null || echo 1)
    [ "$rc" -eq 0 ] || status=1
    done_events=$(sed -nE 's/^ +events: +([0-9]+).*/\1/p' "$dir/out.txt" | tail -1)
    total=$((total + ${done_events:-0}))
    echo "seed $s: $(grep -E '^monkey: seed' "$dir/out.txt" | tail -1 | sed 's/^monkey: //') (exit $rc)"
    grep -E '^  (events|requests answered|screens visited|stuck checks passed|exits and relaunches|wall time):' "$dir/out.txt" | tail -6
done
echo "all seeds: $total events in $(( $(date +%s) - started )) s, $([ $status -eq 0 ] && echo passed || echo FAILED)"
exit $status
