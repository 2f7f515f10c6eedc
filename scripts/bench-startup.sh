#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up to first paint, the program beside a bare Qt window: builds
# (scripts/setup.sh), starts one Xvfb on a free display from :300 to :399,
# runs the two alternately RUNS times each (default 31) and prints the median
# wall time and peak resident memory of each and their ratio and difference;
# with valgrind installed, also the instructions of one run of each.
set -euo pipefail
declare -A instructions
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${RUNS:-31}
"$root/scripts/setup.sh" >/dev/null

program=$root/build/bench/startup_program
baseline=$root/build/bench/startup_baseline
work=$(mktemp -d)
source "$root/scripts/xvfb.sh"
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb 300 399 || exit 1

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
"$program" && "$baseline"
for i in $(seq "$runs"); do
    # Alternate which goes first, so a drift of the machine hits both alike.
    if ((i % 2)); then
        measure "$program" "$work/program"; measure "$baseline" "$work/baseline"
    else
        measure "$baseline" "$work/baseline"; measure "$program" "$work/program"
    fi
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
column() { awk -v c="$1" '{ print $c }' "$2"; }
time_program=$(column 1 "$work/program" | median)
time_baseline=$(column 1 "$work/baseline" | median)
rss_program=$(column 2 "$work/program" | median)
rss_baseline=$(column 2 "$work/baseline" | median)
# The ratio of each round's pair too: it cancels what the machine did meanwhile.
paired=$(paste "$work/program" "$work/baseline" | awk '{ printf "%.4f\n", $1 / $3 }' | median)

echo "display $XVFB_DISPLAY, $runs runs each, $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-)"
printf '%-22s %12s %12s\n' "" "wall (ms)" "peak RSS (KiB)"
awk -v t="$time_program" -v r="$rss_program" 'BEGIN { printf "%-22s %12.2f %12d\n", "program", t / 1000, r }'
awk -v t="$time_baseline" -v r="$rss_baseline" 'BEGIN { printf "%-22s %12.2f %12d\n", "baseline", t / 1000, r }'
awk -v a="$time_program" -v b="$time_baseline" -v p="$paired" -v ra="$rss_program" -v rb="$rss_baseline" 'BEGIN {
    printf "ratio of medians       %12.3f\nmedian of paired ratios %11.3f\nRSS difference         %12d KiB (%.2f MiB)\n", a / b, p, ra - rb, (ra - rb) / 1024 }'

# Instructions, a second measure that the machine's load does not move.
if command -v valgrind >/dev/null; then
    for which in program baseline; do
        valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.$which.%p" "${!which}" >/dev/null 2>&1
        # The largest count is the program's own; a child it forks has fewer.
        instructions[${which}]=$(awk '/^summary:/ { print $2 }' "$work"/callgrind."$which".* | sort -n | tail -1)
    done
    awk -v a="${instructions[program]}" -v b="${instructions[baseline]}" 'BEGIN {
        printf "instructions            program %d, baseline %d, ratio %.3f\n", a, b, a / b }'
fi
