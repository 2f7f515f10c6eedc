#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The window waits the scripts and tests share (scripts/xwindows.sh and its
# search, xwindows.py), on an X server where other windows come and go all
# the time: a window that shows during the wait is found, one that never
# shows is waited for to the end, and one that goes is seen to go.
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../scripts/xvfb.sh"
source "$here/../scripts/xwindows.sh"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; done
    stop_xvfb
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

start_xvfb || exit 1
export DISPLAY=$XVFB_DISPLAY
# Short-lived windows, hundreds a second, from one client (so cheaply): a
# walk of the window tree nearly always meets one that has gone, which
# ended xdotool's search with an X error every time.
/usr/bin/python3 - <<'PY' &
import collections, ctypes, ctypes.util, time
x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
x.XOpenDisplay.restype, x.XOpenDisplay.argtypes = ctypes.c_void_p, [ctypes.c_char_p]
x.XDefaultRootWindow.restype, x.XDefaultRootWindow.argtypes = ctypes.c_ulong, [ctypes.c_void_p]
x.XCreateSimpleWindow.restype = ctypes.c_ulong
x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x.XMapWindow.argtypes = x.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x.XStoreName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_char_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
display = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(display)
shown = collections.deque()
while True:
    window = x.XCreateSimpleWindow(display, root, 0, 0, 10, 10, 0, 0, 0)
    x.XStoreName(display, window, b"churn")
    x.XMapWindow(display, window)
    shown.append(window)
    if len(shown) > 20:
        x.XDestroyWindow(display, shown.popleft())
    x.XSync(display, 0)
    time.sleep(0.001)
PY
pids+=($!)

for round in 1 2 3 4 5; do
    # Form1 shows a second into a wait of 30 s: on a machine busy with a
    # whole suite, an X program may take seconds to start.
    (sleep 1 && exec xmessage -title Form1 Form1) >/dev/null 2>&1 &
    shown=$!
    pids+=("$shown")
    id=$(x_window Form1 30) || { fail "round $round: Form1 not found"; continue; }
    name=$(xdotool getwindowname "$id" 2>/dev/null)
    [ "$name" = Form1 ] || fail "round $round: $id is \"$name\", not Form1"
    x_gone Form1 1 && fail "round $round: Form1 gone while it shows"
    kill "$shown" && wait "$shown" 2>/dev/null
    x_gone Form1 10 || fail "round $round: Form1 still there after it ended"
done

# A window that never shows: the wait takes its whole time.
start=$SECONDS
x_window Missing 3 && fail "found a window Missing"
((SECONDS - start >= 2)) || fail "gave up on Missing after $((SECONDS - start)) s of 3"

((failures == 0)) && echo "x_window and x_gone: 5 rounds amid other windows"
exit $((failures > 0))
