#!/bin/sh
# The long monkey run: 100,000 seeded random events against a demo service
# that injects faults, then its figures (events, requests answered, screens
# visited, stuck checks passed, wall time). A failure names the seed, the
# event and the last events, and leaves monkey-SEED.fail.png and
# monkey-SEED.flow in the working folder.
#   bench/monkey/run.sh [BUILD_DIR] [SEED] [EVENTS] [FAULTS]
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build-test}
seed=${2:-20240601}
events=${3:-100000}
client=$build/legal-client
[ -x "$client" ] || { echo "no client at $client (build first)" >&2; exit 2; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
if [ $# -ge 4 ]; then
  exec "$client" --monkey "$seed" --events "$events" --faults "$4"
fi
exec "$client" --monkey "$seed" --events "$events"
