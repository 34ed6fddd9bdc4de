#!/usr/bin/env bash
# Runs every program of a build to its end, ROUNDS times, and prints each
# exit status: every test program whole (all its cases in one process, not
# case by case as ctest runs them), the client through each flow script, the
# demo service stopped by SIGTERM, and every benchmark (short runs). A crash
# or a sanitizer report at exit shows as a status other than 0.
#
#   tools/exit-statuses.sh [BUILD_DIR] [ROUNDS]     defaults: build-test, 3
#
# Ends with status 1 when any run ended otherwise than with 0.
set -u
build=$(cd "${1:-build-test}" && pwd)
rounds=${2:-3}
export QT_QPA_PLATFORM=offscreen
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
logs=$(mktemp -d)
failed=0

check() {  # NAME COMMAND...: runs it, prints its status
    local name=$1; shift
    "$@" >"$logs/$name.log" 2>&1
    local rc=$?
    printf '%-44s %s\n' "$name" "$rc"
    if [ "$rc" != 0 ]; then failed=1; cp "$logs/$name.log" "$logs/$name.round$round.failed.log"; fi
}

service() {  # the demo service, stopped by SIGTERM once it answers
    local data; data=$(mktemp -d)
    "$build/legal-demo-service" --port 0 --data "$data/d" --scale small --ephemeral &
    local pid=$!
    sleep 2
    kill -TERM "$pid"
    wait "$pid"
    local rc=$?
    rm -rf "$data"
    return $rc
}

for round in $(seq 1 "$rounds"); do
    echo "== round $round"
    for t in "$build"/*_tests "$build"/assetgen_manifest_test; do
        [ -x "$t" ] && check "$(basename "$t")" "$t"
    done
    # The client through every flow script with the options its test gives
    # it: ctest passes only a run that ended with 0.
    check "legal-client --flow (ctest -L flow)" ctest --test-dir "$build" -L flow -j3
    check "legal-demo-service (SIGTERM)" service
    check "shell_bench --startup" "$build/shell_bench" --startup 3
    check "shell_bench --idle" "$build/shell_bench" --idle 1
    check "shell_bench" "$build/shell_bench" --benchmark_min_time=0.01
    for b in search_bench profiles_bench; do
        [ -x "$build/$b" ] && check "$b" "$build/$b" --benchmark_min_time=0.01
    done
    [ -x "$build/legal-demo-service-bench" ] &&
        check "legal-demo-service-bench" "$build/legal-demo-service-bench" --benchmark_min_time=0.01 --benchmark_filter=-16
done
echo "logs of failed runs: $logs"
exit $failed
