# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced by the scripts and tests that need an X server of their own.
# start_xvfb FIRST LAST starts Xvfb on a free display from :FIRST to :LAST and
# sets XVFB_PID and XVFB_DISPLAY; stop_xvfb ends it. A lock whose server is
# gone is stale and Xvfb takes that display over.
XVFB_PID=
XVFB_DISPLAY=

start_xvfb() {
    local first=$1 last=$2 span n i ready
    span=$((last - first + 1))
    ready=$(mktemp)
    for ((i = 0; i < span; i++)); do
        # Start at a random place so that parallel callers rarely collide.
        n=$((first + (RANDOM + i) % span))
        [ -e "/tmp/.X$n-lock" ] && kill -0 "$(tr -d ' ' 2>/dev/null <"/tmp/.X$n-lock")" 2>/dev/null && continue
        # Xvfb writes the display number to -displayfd once it accepts clients.
        Xvfb ":$n" -nolisten tcp -screen 0 1280x1024x24 -displayfd 3 3>"$ready" 2>/dev/null &
        XVFB_PID=$!
        for _ in $(seq 100); do
            if [ -s "$ready" ]; then
                XVFB_DISPLAY=":$n"
                rm -f "$ready"
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
        stop_xvfb
    done
    rm -f "$ready"
    echo "no free X display from :$first to :$last" >&2
    return 1
}

stop_xvfb() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    XVFB_PID=
    XVFB_DISPLAY=
}
