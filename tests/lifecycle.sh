#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a process: SIGTERM ends it with code 0, SIGINT ends it as
# well and then the process by SIGINT (130), each with nothing on stderr (so
# no sanitizer report either), from the main window and from the open
# dialog; one that was ignored at start stays ignored; during a start
# stalled on a bus that never
# answers (the session bus, the accessibility bus) they end it at once the
# default way; an X server that goes away ends it with one line on stderr
# and a non-zero code, neither hanging nor crashing; a standard error whose
# reader has gone does not end it; a broken libQt6Core.so.6 in the folder
# it starts from is not loaded.
# Usage: lifecycle.sh PROGRAM
set -uo pipefail
program=$(realpath "$1")
# With a Wayland compositor named, Qt would take it over the X server here.
unset WAYLAND_DISPLAY
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../scripts/xvfb.sh"
source "$here/../scripts/xwindows.sh"
bus_pids=()
# What starts the program, in front of it (run_case).
launch=()
cleanup() {
    local i
    # The last first: silent_bus.py needs its session bus until it ends.
    for ((i = ${#bus_pids[@]} - 1; i >= 0; i--)); do
        kill -TERM "${bus_pids[i]}" 2>/dev/null
        wait "${bus_pids[i]}" 2>/dev/null
    done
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
window() { x_window "$1" 10; }

open_dialog() {
    local main
    main=$(window Form1) || return 1
    [ -n "$main" ] || return 1
    # "Intervallum beállítás"
    xdotool mousemove --window "$main" "$interval_x" "$interval_y" click 1
    [ -n "$(window 'Intervallum beállítás')" ]
}

# The program, no longer the timeout that starts it (or the python that
# starts it in turn): sets $pid.
started() {
    pid=$({ tr -d ' ' <"/proc/$runner/task/$runner/children"; } 2>/dev/null)
    [ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" = "$(realpath "$program")" ]
}

# Whether the program ($pid) catches every signal named: /proc shows the
# signals a process catches (SigCgt, bit N-1 for signal N).
catches() {
    local caught signal
    caught=$(awk '/^SigCgt:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$caught" ] || return 1
    for signal in "$@"; do
        (((16#$caught >> ($(kill -l "$signal") - 1)) & 1)) || return 1
    done
}

# Whether the program ($pid) ignores every signal named (SigIgn).
ignores() {
    local mask signal
    mask=$(awk '/^SigIgn:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$mask" ] || return 1
    for signal in "$@"; do
        (((16#$mask >> ($(kill -l "$signal") - 1)) & 1)) || return 1
    done
}

# The signals of the two the program is started with ignored (start_ignoring).
ignored=()
# Ready for a signal once the program's event loop serves SIGTERM and
# SIGINT (those not ignored at start): then it also catches SIGALRM, the
# loop's deadline for taking one up. Sets $pid.
handlers_installed() {
    local signal
    started || return 1
    for signal in TERM INT; do
        [[ " ${ignored[*]-} " == *" $signal "* ]] && continue
        catches "$signal" || return 1
    done
    catches ALRM
}

# run_case NAME SETUP ACTION: starts the program, waits until its handlers
# are in place, runs SETUP (which waits for what the case needs, e.g. a
# window), then ACTION with the program's pid (which ends it one way or
# another), and leaves its exit code in $code and its stderr in $work/err.
run_case() {
    # A hang ends at timeout's SIGKILL (code 137).
    timeout -s KILL 15 ${launch[@]+"${launch[@]}"} "$program" 2>"$work/err" &
    runner=$!
    local _
    for _ in $(seq 300); do
        handlers_installed && break
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.05
    done
    if ! handlers_installed; then
        fail "$1: SIGTERM and SIGINT not served by the event loop within 15 s: $(head -c 2000 "$work/err")"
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

# Offscreen nothing more is seen from outside (the handlers are in place
# once the event loop runs).
up_offscreen() { true; }
up_on_x() { [ -n "$(window Form1)" ]; }
term() { kill -TERM "$1"; }
x_server_gone() { stop_x; }

# The signals of $sent in turn, a second apart: each but the last is one the
# program ignores, which must still ignore it (SigIgn) and outlive it.
send_signals() {
    local signal last=${sent##* }
    for signal in $sent; do
        [ "$signal" = "$last" ] && break
        ignores "$signal" && ! catches "$signal" || fail "$case_name: SIG$signal not left ignored"
        kill "-$signal" "$1"
        sleep 1
        kill -0 "$1" 2>/dev/null || fail "$case_name: ended by SIG$signal, which it was started ignoring"
    done
    kill "-$last" "$1"
}

expect_end() {
    [ "$code" -eq "$2" ] || fail "$1: exit code $code, expected $2"
    [ ! -s "$work/err" ] || fail "$1: stderr not empty: $(head -c 2000 "$work/err")"
}

expect_one_message() {
    [ "$code" -ne 0 ] && [ "$code" -lt 128 ] || fail "$1: exit code $code, expected an error code (1..127)"
    [ "$(grep -c . "$work/err")" -eq 1 ] || fail "$1: expected one line on stderr, got: $(head -c 2000 "$work/err")"
}

# A bus of our own (dbus-daemon, as the session bus) or one that takes
# connections and never answers (silent_bus.py); each runs until the end.
# Sets $bus_address.
start_bus() {
    local announce=$work/bus-${#bus_pids[@]}
    bus_address=
    if [ "$1" = dbus-daemon ]; then
        printf '%s\n' "<busconfig><type>session</type><listen>unix:dir=$work</listen><auth>EXTERNAL</auth>" \
            '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>' \
            '<allow own="*"/></policy></busconfig>' \
            >"$work/bus.conf"
        dbus-daemon --nofork --config-file "$work/bus.conf" --print-address=1 >"$announce" 2>"$work/bus.err" &
        bus_pids+=($!)
        for _ in $(seq 200); do grep -q . "$announce" 2>/dev/null && break; sleep 0.05; done
        bus_address=$(head -n1 "$announce")
    else
        shift
        /usr/bin/python3 -B "$here/silent_bus.py" "$work/silent" "$@" >"$work/silent.log" &
        bus_pids+=($!)
        for _ in $(seq 200); do
            [ -S "$work/silent" ] && { [ $# -eq 0 ] || grep -q named "$work/silent.log"; } && break
            sleep 0.05
        done
        [ -S "$work/silent" ] && { [ $# -eq 0 ] || grep -q named "$work/silent.log"; } \
            && bus_address=unix:path=$work/silent
    fi
    [ -n "$bus_address" ] || { echo "FAIL: the bus ($*) did not come up" >&2; exit 1; }
}

# run_stalled NAME SIGNAL STALLED CODE: starts the program, waits until it has
# reached the stall (STALLED, with $pid set), sends SIGNAL and expects the
# program ended by it (the shell's code CODE) rather than by timeout's
# SIGKILL; prints how long the end took.
run_stalled() {
    timeout -s KILL 15 "$program" 2>"$work/err" &
    runner=$!
    local _ sent
    for _ in $(seq 200); do
        started && $3 && break
        kill -0 "$runner" 2>/dev/null || break
        sleep 0.05
    done
    if ! { started && $3; }; then
        fail "$1: the program did not reach the stall ($3) within 10 s: $(head -c 2000 "$work/err")"
        [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
    else
        sent=$(date +%s%N)
        kill "-$2" "$pid"
    fi
    wait "$runner"
    code=$?
    [ -n "${sent:-}" ] && echo "$1: ended with $code, $((($(date +%s%N) - sent) / 1000000)) ms after SIG$2"
    [ "$code" -eq "$4" ] || fail "$1: exit code $code, expected $4 (ended by SIG$2)"
}

# The program has connected to the silent bus (one more connection than
# before the case), where it waits for an answer that never comes: before
# its event loop runs (its handlers in place, the loop's deadline not yet)
# or inside it.
connections_before=0
on_silent_bus() { [ "$(grep -c taken "$work/silent.log")" -gt "$connections_before" ]; }
on_silent_bus_before_loop() { on_silent_bus && catches TERM INT && ! catches ALRM; }
on_silent_bus_in_loop() { on_silent_bus && handlers_installed; }

start_x

# The signals as a shell and a session manager expect. SIGTERM ends the
# program with 0; SIGINT ends it the same way and then by SIGINT, so that a
# shell sees the interrupt (130) and a loop stops. One ignored at start, as a
# shell without job control starts a background job, stays ignored.
# name | platform | setup | ignored at start | signals sent | exit code
signal_cases=(
    "SIGTERM|offscreen|up_offscreen||TERM|0"
    "SIGINT|offscreen|up_offscreen||INT|130"
    "SIGTERM with the dialog open|xcb|open_dialog||TERM|0"
    "SIGINT with the dialog open|xcb|open_dialog||INT|130"
    "SIGINT ignored at start|offscreen|up_offscreen|INT|INT TERM|0"
    "SIGTERM ignored at start|offscreen|up_offscreen|TERM|TERM INT|130"
)
for row in "${signal_cases[@]}"; do
    IFS='|' read -r case_name platform setup ignore sent expected <<<"$row"
    read -ra ignored <<<"$ignore"
    launch=()
    [ ${#ignored[@]} -eq 0 ] || launch=(/usr/bin/python3 -B -c '
import os, signal, sys
for name in sys.argv[1].split():
    signal.signal(getattr(signal, "SIG" + name), signal.SIG_IGN)
os.execv(sys.argv[2], sys.argv[2:])' "$ignore")
    QT_QPA_PLATFORM=$platform run_case "$case_name" "$setup" send_signals
    expect_end "$case_name" "$expected"
done
ignored=()
launch=()

# A session bus that never answers: Qt waits for it before the first window
# (in the accessibility bridge, as the first label is set).
start_bus silent
for signal in TERM INT; do
    connections_before=$(grep -c taken "$work/silent.log")
    DBUS_SESSION_BUS_ADDRESS=$bus_address run_stalled "SIG$signal, session bus silent" $signal on_silent_bus_before_loop \
        $((128 + $(kill -l $signal)))
done
# A session bus that answers and names an accessibility bus that never does:
# Qt waits for that one inside the event loop, with the main window up.
kill -TERM "${bus_pids[-1]}"
# Gone before the next one takes its socket's path and its log.
wait "${bus_pids[-1]}" 2>/dev/null || true
unset 'bus_pids[-1]'
start_bus dbus-daemon
session_bus=$bus_address
DBUS_SESSION_BUS_ADDRESS=$session_bus start_bus silent --accessibility
for signal in TERM INT; do
    connections_before=$(grep -c taken "$work/silent.log")
    DBUS_SESSION_BUS_ADDRESS=$session_bus run_stalled "SIG$signal, accessibility bus silent" $signal \
        on_silent_bus_in_loop $((128 + $(kill -l $signal)))
done

# Started from a folder holding a broken libQt6Core.so.6, it starts as
# anywhere else: no run path names the current directory.
mkdir "$work/start"
echo "not a library" >"$work/start/libQt6Core.so.6"
(
    cd "$work/start" || exit 1
    failures=0
    case_name="started beside a broken libQt6Core.so.6" sent=TERM
    QT_QPA_PLATFORM=xcb run_case "$case_name" up_on_x send_signals
    expect_end "$case_name" 0
    exit "$failures"
) || failures=$((failures + $?))
# Without XDG_RUNTIME_DIR Qt warns on standard error as it starts.
launch=(/usr/bin/python3 -B -c '
import os, signal, sys
read, write = os.pipe()
os.close(read)
os.dup2(write, 2)
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # python ignores it, and exec would pass that on
os.execv(sys.argv[1], sys.argv[1:])')
(
    unset XDG_RUNTIME_DIR
    failures=0
    run_case "standard error with no reader" up_on_x term
    [ "$code" -eq 0 ] || fail "standard error with no reader: exit code $code, expected 0"
    exit "$failures"
) || failures=$((failures + $?))
launch=()
run_case "X server gone" up_on_x x_server_gone; expect_one_message "X server gone"
start_x
run_case "X server gone with the dialog open" open_dialog x_server_gone; expect_one_message "X server gone with the dialog open"
[ "$failures" -eq 0 ] && echo "lifecycle: all cases passed"
exit $((failures > 0))
