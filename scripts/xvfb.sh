#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The one way the scripts and tests start an X server of their own.
#
# Run as a command, `xvfb.sh [XVFB-ARGUMENT...]` is Xvfb on a free display
# that the server picks itself (-displayfd with no number: the first display
# whose socket no live server holds, taken atomically, so parallel callers
# never collide and a stale socket is taken over). It writes the display's
# number on a line to standard output once it takes clients and runs until
# it is ended. The screen is 1280x1024x24 unless a -screen is given.
#
# Sourced, it gives start_xvfb [XVFB-ARGUMENT...], which runs that command in
# the background and sets XVFB_PID and XVFB_DISPLAY once the server takes
# clients, and stop_xvfb, which ends it.

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    [[ " $* " == *" -screen "* ]] || set -- -screen 0 1280x1024x24 "$@"
    exec Xvfb -nolisten tcp -displayfd 1 "$@"
fi

XVFB_COMMAND=$(realpath "${BASH_SOURCE[0]}")
XVFB_PID=
XVFB_DISPLAY=

start_xvfb() {
    local ready number=
    ready=$(mktemp)
    bash "$XVFB_COMMAND" "$@" >"$ready" 2>"$ready.err" &
    XVFB_PID=$!
    for _ in $(seq 400); do
        # Only a whole line: the number may come in more than one write.
        if IFS= read -r number <"$ready" && [ -n "$number" ]; then
            break
        fi
        number=
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if [ -z "$number" ]; then
        echo "Xvfb did not come up within 20 s: $(head -c 2000 "$ready.err")" >&2
        rm -f "$ready" "$ready.err"
        stop_xvfb
        return 1
    fi
    rm -f "$ready" "$ready.err"
    XVFB_DISPLAY=":$number"
}

stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    XVFB_PID=
    XVFB_DISPLAY=
}
