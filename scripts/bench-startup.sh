#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up to first paint, the program beside two plain-Qt yardsticks that
# do the same work (both windows, the dialog hidden): "code" makes them in
# code, "uiloader" reads the same .ui files with a bare QUiLoader. Builds
# (scripts/setup.sh), starts one Xvfb of its own (scripts/xvfb.sh), runs the
# three in turn RUNS times each (default 31; the order rotates) and prints
# the median wall time and peak resident memory of each and the program's
# ratios to both; with valgrind installed, also the instructions of one run
# of each. BEFORE=path/to/an/older/startup_program adds that build as
# "before", measured in the same rounds.
set -euo pipefail
declare -A instructions
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-31}
"$root/scripts/setup.sh" >/dev/null

program=$root/build/bench/startup_program
code=$root/build/bench/startup_baseline
uiloader=$root/build/bench/startup_uiloader
names=(program code uiloader)
if [ -n "${BEFORE:-}" ]; then
    before=$BEFORE
    names+=(before)
fi
work=$(mktemp -d)
source "$root/scripts/xvfb.sh"
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb || exit 1

mkdir -m 700 "$work/runtime"
export DISPLAY="$XVFB_DISPLAY" XDG_RUNTIME_DIR="$work/runtime"
# No session bus: without an address, both would fork dbus-launch to look
# for one, a cost of the machine and not of either program.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# One run: wall time in microseconds and peak RSS in KiB, appended to $2.
measure() {
    local start end
    start=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$1"
    end=$(date +%s%N)
    echo "$(((end - start) / 1000)) $(cat "$work/rss")" >>"$2"
}

# One untimed run each fills the page cache and the font cache.
for which in "${names[@]}"; do
    "${!which}"
done
for i in $(seq "$runs"); do
    # Rotate which goes first, so a drift of the machine hits all alike.
    for j in "${!names[@]}"; do
        which=${names[$(((i + j) % ${#names[@]}))]}
        measure "${!which}" "$work/$which"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }' "$2"; }

echo "display $XVFB_DISPLAY, $runs runs each, $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
printf '%-22s %12s %15s\n' "" "wall (ms)" "peak RSS (KiB)"
declare -A wall rss
for which in "${names[@]}"; do
    wall[$which]=$(column 1 "$work/$which" | median)
    rss[$which]=$(column 2 "$work/$which" | median)
    awk -v n="$which" -v t="${wall[$which]}" -v r="${rss[$which]}" 'BEGIN { printf "%-22s %12.2f %15d\n", n, t / 1000, r }'
done
for yardstick in "${names[@]:1}"; do
    # The ratio of each round's pair too: it cancels what the machine did meanwhile.
    paired=$(paste "$work/program" "$work/$yardstick" | awk '{ printf "%.4f\n", $1 / $3 }' | median)
    awk -v n="$yardstick" -v a="${wall[program]}" -v b="${wall[$yardstick]}" -v p="$paired" \
        -v ra="${rss[program]}" -v rb="${rss[$yardstick]}" 'BEGIN {
        printf "program / %-9s wall: ratio of medians %.3f, median of paired ratios %.3f; RSS %+d KiB (%.2f MiB)\n",
            n, a / b, p, ra - rb, (ra - rb) / 1024 }'
done

# Instructions, a second measure that the machine's load does not move.
if command -v valgrind >/dev/null; then
    for which in "${names[@]}"; do
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$which.%p" "${!which}" >/dev/null 2>&1
        # The largest count is the program's own; a child it forks has fewer.
        instructions[${which}]=$(awk '/^summary:/ { print $2 }' "$work"/callgrind."$which".* | sort -n | tail -1)
    done
    awk -v a="${instructions[program]}" -v b="${instructions[code]}" -v c="${instructions[uiloader]}" 'BEGIN {
        printf "instructions            program %d, code %d, uiloader %d\n", a, b, c
        printf "program / code %.3f, program / uiloader %.3f, uiloader / code %.3f\n", a / b, a / c, c / b }'
    if [ -n "${BEFORE:-}" ]; then
        awk -v a="${instructions[program]}" -v d="${instructions[before]}" -v b="${instructions[code]}" 'BEGIN {
            printf "instructions            before %d; program / before %.3f, before / code %.3f\n", d, a / d, d / b }'
    fi
fi
