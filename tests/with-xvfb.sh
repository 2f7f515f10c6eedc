#!/usr/bin/env bash
# Runs a command on an Xvfb of its own, on a free display from :400 to :499,
# and stops that server afterwards. Usage: with-xvfb.sh COMMAND [ARG...]
set -uo pipefail
log=$(mktemp)
xserver=
trap '[ -n "$xserver" ] && kill "$xserver" 2>/dev/null && wait "$xserver" 2>/dev/null; rm -f "$log"' EXIT
offset=$((RANDOM % 100))
for ((i = 0; i < 100; i++)); do
    n=$((400 + (offset + i) % 100))
    # A lock whose server is gone is stale; Xvfb takes such a display over.
    [ -e "/tmp/.X$n-lock" ] && kill -0 "$(tr -d ' ' <"/tmp/.X$n-lock")" 2>/dev/null && continue
    Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 2>"$log" &
    xserver=$!
    for _ in $(seq 50); do
        if [ -S "/tmp/.X11-unix/X$n" ] && kill -0 "$xserver" 2>/dev/null; then
            DISPLAY=":$n" QT_QPA_PLATFORM=xcb "$@"
            exit $?
        fi
        kill -0 "$xserver" 2>/dev/null || break
        sleep 0.1
    done
    kill "$xserver" 2>/dev/null; wait "$xserver" 2>/dev/null; xserver=
done
echo "with-xvfb.sh: no free X display from :400 to :499" >&2
exit 1
