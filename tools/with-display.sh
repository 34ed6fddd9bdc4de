#!/usr/bin/env bash
# Runs a command under a private X server when Xvfb is installed (web views
# need one to paint), else on Qt's offscreen platform.
set -u
if command -v Xvfb >/dev/null 2>&1; then
    fdfile=$(mktemp)
    Xvfb -displayfd 9 -screen 0 1280x1400x24 -nolisten tcp 9>"$fdfile" >/dev/null 2>&1 &
    xpid=$!
    for _ in $(seq 1 200); do [ -s "$fdfile" ] && break; sleep 0.05; done
    if [ -s "$fdfile" ]; then
        export DISPLAY=":$(head -n1 "$fdfile")"
        export QT_QPA_PLATFORM=xcb
    else
        export QT_QPA_PLATFORM=offscreen
    fi
    "$@"
    rc=$?
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    rm -f "$fdfile"
    exit $rc
fi
export QT_QPA_PLATFORM=offscreen
exec "$@"
