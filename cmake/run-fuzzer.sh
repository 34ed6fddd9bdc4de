#!/usr/bin/env bash
# The fuzz.* ctest: fuzzes for SECONDS on a scratch copy of the seed corpus.
# usage: run-fuzzer.sh FUZZER WORKDIR SECONDS [CORPUS_DIR]
# libFuzzer writes new inputs into its first corpus folder, so it is handed
# the copy; crash, leak and timeout inputs land in WORKDIR.
set -euo pipefail
fuzzer="$1" work="$2" seconds="$3" corpus="${4:-}"
rm -rf "$work"
mkdir -p "$work/corpus"
[ -n "$corpus" ] && [ -d "$corpus" ] && cp -R "$corpus/." "$work/corpus/"
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
     -artifact_prefix="$work/" "$work/corpus"
