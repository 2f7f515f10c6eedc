#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced: waiting for X windows by their exact title (xdotool).
#
# xdotool's own wait (search --sync) gives up with an X error, BadWindow,
# when any window on the display goes away while it walks the tree, as
# Wine's and Qt's short-lived windows do at start-up; so these ask again
# until their time is up, and take a search that ended in an error for
# neither an answer nor the lack of one.

# x_window TITLE [SECONDS]: prints the id of a shown window titled TITLE,
# waiting up to SECONDS (30) for one; fails when none shows.
x_window() {
    local deadline=$((SECONDS + ${2:-30})) id
    while true; do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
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
    local deadline=$((SECONDS + ${2:-10})) out status
    while true; do
        status=0
        out=$(xdotool search --onlyvisible --name "^$1\$" 2>&1) || status=$?
        # Nothing found is exit code 1 with nothing printed; an X error
        # prints its report.
        ((status == 1)) && [ -z "$out" ] && return 0
        ((SECONDS < deadline)) || return 1
        sleep 0.1
    done
}
