#!/usr/bin/env bash
# Long fuzzing run: every fuzz_* program of the sanitizer build for at least
# EXECUTIONS inputs each (default 10,000,000), the targets side by side, each
# on a scratch copy of its seed corpus (the CORPUS given to legal_add_fuzzer,
# listed in BUILD_DIR/fuzz-corpora/<name>). Prints per
# target the executions, libFuzzer's final coverage ("cov:" edges, "ft:"
# features), the crashes found and the wall time; exits non-zero on a crash.
#
#   bench/fuzz/run.sh [EXECUTIONS] [NAME...]     # NAMEs: only fuzz_NAME
#
# Environment: BUILD_DIR (default build-san/, built by ./test), JOBS (targets
# run at once, default all), WORKERS (processes per target sharing its
# corpus, default 1: for the slow screen and service targets), WORK_DIR (default BUILD_DIR/fuzz-bench; crash
# inputs are left in WORK_DIR/<name>/).
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
RUNS="${1:-10000000}"
shift $(( $# > 0 ? 1 : 0 ))
BUILD="$(cd "${BUILD_DIR:-$ROOT/build-san}" && pwd)"
WORK="${WORK_DIR:-$BUILD/fuzz-bench}"
shopt -s nullglob
if [ $# -gt 0 ]; then
    targets=()
    for n in "$@"; do targets+=("$BUILD/fuzz_$n"); done
else
    targets=("$BUILD"/fuzz_*)
fi
for exe in "${targets[@]}"; do
    [ -x "$exe" ] || { echo "no fuzzer $exe" >&2; exit 2; }
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz_* programs in $BUILD: build the sanitizer build first (./test builds it)" >&2
    exit 2
fi
JOBS="${JOBS:-${#targets[@]}}"
WORKERS="${WORKERS:-1}"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"

run_one() {
    local exe="$1" name dir start rc
    name="$(basename "$exe")"; name="${name#fuzz_}"
    dir="$WORK/$name"
    rm -rf "$dir"; mkdir -p "$dir/corpus"
    local seeds=""
    [ -f "$BUILD/fuzz-corpora/$name" ] && seeds="$(head -n1 "$BUILD/fuzz-corpora/$name")"
    [ -n "$seeds" ] && [ -d "$seeds" ] && cp -R "$seeds/." "$dir/corpus/"
    start=$(date +%s.%N)
    if [ "$WORKERS" -gt 1 ]; then
        # WORKERS processes share the corpus, each for its part of the runs;
        # libFuzzer writes their logs as fuzz-N.log in the working folder.
        (cd "$dir" && "$exe" -jobs="$WORKERS" -workers="$WORKERS" -runs=$(( (RUNS + WORKERS - 1) / WORKERS )) \
             -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$dir/" "$dir/corpus" \
             >"$dir/log.txt" 2>&1)
    else
        "$exe" -runs="$RUNS" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
               -artifact_prefix="$dir/" "$dir/corpus" >"$dir/log.txt" 2>&1
    fi
    rc=$?
    echo "$rc $(date +%s.%N) $start" >"$dir/status"
}

echo "fuzzing ${#targets[@]} targets for $RUNS executions each, $JOBS at a time (logs in $WORK/<name>/log.txt)"
running=0
for exe in "${targets[@]}"; do
    run_one "$exe" &
    running=$((running + 1))
    if [ "$running" -ge "$JOBS" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf '%-20s %14s %8s %8s %8s %10s\n' target executions cov ft crashes wall
for exe in "${targets[@]}"; do
    name="$(basename "$exe")"; name="${name#fuzz_}"
    dir="$WORK/$name"
    read -r rc end start <"$dir/status"
    # With WORKERS the workers' own logs count (log.txt repeats them).
    logs=("$dir"/fuzz-*.log)
    [ ${#logs[@]} -eq 0 ] && logs=("$dir/log.txt")
    execs=$(cat "${logs[@]}" | grep -o 'stat::number_of_executed_units: [0-9]*' | awk '{n += $2} END {if (NR) print n}')
    line=$(cat "${logs[@]}" | grep -E '^#[0-9]+.*cov: ' | sort -t: -k2 -n | awk '{c = $0} END {print c}')
    cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$line")
    ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$line")
    crashes=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
    [ "$rc" -ne 0 ] && [ "$crashes" -eq 0 ] && crashes="exit $rc"
    { [ "$rc" -ne 0 ] || [ "$crashes" != 0 ]; } && status=1
    printf '%-20s %14s %8s %8s %8s %9.1fs\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$crashes" \
           "$(awk -v a="$start" -v b="$end" 'BEGIN{print b-a}')"
done
exit $status
