#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced: waiting for X windows by their exact title (xwindows.py).
#
# xdotool's search ends with an X error, BadWindow, when any window on the
# display goes away while it walks the tree, as Wine's and Qt's short-lived
# windows do at start-up, and with windows that come and go all the time,
# on a busy machine, a walk without one may not happen for many seconds.
# xwindows.py walks the same tree and leaves out a window that goes.

XWINDOWS_SEARCH=$(dirname "${BASH_SOURCE[0]}")/xwindows.py

# x_window TITLE [SECONDS]: prints the id of a shown window titled TITLE,
# waiting up to SECONDS (30) for one; fails when none shows.
x_window() {
    local deadline=$((SECONDS + ${2:-30})) id
    while true; do
        id=$(/usr/bin/python3 "$XWINDOWS_SEARCH" "$1" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}

# x_gone TITLE [SECONDS]: waits up to SECONDS (10) until no shown window is
# titled TITLE; fails when one still is.
x_gone() {
    local deadline=$((SECONDS + ${2:-10})) status
    while true; do
        status=0
        /usr/bin/python3 "$XWINDOWS_SEARCH" "$1" >/dev/null 2>&1 || status=$?
        # 1: none; 2: the display did not answer, which says nothing.
        ((status == 1)) && return 0
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
