#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a process: SIGTERM and SIGINT end it with code 0 and
# nothing on stderr (so no sanitizer report either), from the main window
# and from the open dialog; an X server that goes away ends it with one
# line on stderr and a non-zero code, neither hanging nor crashing.
# Usage: lifecycle.sh PROGRAM
set -uo pipefail
program=$1
# With a Wayland compositor named, Qt would take it over the X server here.
unset WAYLAND_DISPLAY
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../scripts/xvfb.sh"
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# An Xvfb of our own (scripts/xvfb.sh).
start_x() {
    start_xvfb || exit 1
    export DISPLAY=$XVFB_DISPLAY
}
# Killed as by a crash, so it leaves its socket file; that goes too, unless
# another server has taken the display over since.
stop_x() {
    local n=${DISPLAY#:}
    kill -KILL "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix || rm -f "/tmp/.X11-unix/X$n"
    XVFB_PID=
}

# The centre of a control of the main window, as its description places it
# (read as the end-to-end cases read it).
read -r interval_x interval_y < <(/usr/bin/python3 -B -c '
import sys
sys.path.insert(0, sys.argv[1])
from harness import read_form
_, x, y, w, h = read_form(sys.argv[2])["Button1"]
print(x + w // 2, y + h // 2)' "$here/e2e" "$here/../forms/TFORM1.ui")
[ -n "$interval_y" ] || { echo "FAIL: no Button1 in forms/TFORM1.ui" >&2; exit 1; }

# Window id of a shown window whose title is exactly $1, waiting up to 10 s.
window() { timeout 10 xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }

open_dialog() {
    local main
    main=$(window Form1) || return 1
    [ -n "$main" ] || return 1
    # "Intervallum beállítás"
    xdotool mousemove --window "$main" "$interval_x" "$interval_y" click 1
    [ -n "$(window 'Intervallum beállítás')" ]
}

# Ready for a signal once the program, no longer the timeout that starts it,
# has its SIGTERM and SIGINT handlers in place: /proc shows the signals a
# process catches (SigCgt, bit N-1 for signal N). Sets $pid.
timeout_exe=$(realpath "$(command -v timeout)")
handlers_installed() {
    local caught
    pid=$(tr -d ' ' <"/proc/$runner/task/$runner/children" 2>/dev/null)
    [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" != "$timeout_exe" ] || return 1
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$caught" ] && (((16#$caught >> ($(kill -l TERM) - 1)) & (16#$caught >> ($(kill -l INT) - 1)) & 1))
}

# run_case NAME SETUP ACTION: starts the program, waits until its handlers
# are in place, runs SETUP (which waits for what the case needs, e.g. a
# window), then ACTION with the program's pid (which ends it one way or
# another), and leaves its exit code in $code and its stderr in $work/err.
run_case() {
    # A hang ends at timeout's SIGKILL (code 137).
    timeout -s KILL 15 "$program" 2>"$work/err" &
    runner=$!
    local _
    for _ in $(seq 300); do
        handlers_installed && break
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.05
    done
    if ! handlers_installed; then
        fail "$1: no SIGTERM and SIGINT handlers in place within 15 s: $(head -c 2000 "$work/err")"
        [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    elif ! $2; then
        fail "$1: the program did not come up as $2 expects: $(head -c 2000 "$work/err")"
        kill -KILL "$pid" 2>/dev/null
    else
        $3 "$pid"
    fi
    wait "$runner"
    code=$?
}

# Offscreen nothing more is seen from outside; a signal that comes before
# the event loop runs waits for it in the handlers' pipe.
up_offscreen() { true; }
up_on_x() { [ -n "$(window Form1)" ]; }
term() { kill -TERM "$1"; }
int() { kill -INT "$1"; }
x_gone() { stop_x; }

expect_clean_end() {
    [ "$code" -eq 0 ] || fail "$1: exit code $code, expected 0"
    [ ! -s "$work/err" ] || fail "$1: stderr not empty: $(head -c 2000 "$work/err")"
}

expect_one_message() {
    [ "$code" -ne 0 ] && [ "$code" -lt 128 ] || fail "$1: exit code $code, expected an error code (1..127)"
    [ "$(grep -c . "$work/err")" -eq 1 ] || fail "$1: expected one line on stderr, got: $(head -c 2000 "$work/err")"
}

QT_QPA_PLATFORM=offscreen run_case "SIGTERM" up_offscreen term; expect_clean_end "SIGTERM"
QT_QPA_PLATFORM=offscreen run_case "SIGINT" up_offscreen int; expect_clean_end "SIGINT"

start_x
run_case "SIGTERM with the dialog open" open_dialog term; expect_clean_end "SIGTERM with the dialog open"
run_case "X server gone" up_on_x x_gone; expect_one_message "X server gone"
start_x
run_case "X server gone with the dialog open" open_dialog x_gone; expect_one_message "X server gone with the dialog open"
[ "$failures" -eq 0 ] && echo "lifecycle: all cases passed"
exit $((failures > 0))
