#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The fuzzers (tests/fuzz/): the differential one of the bound conversion and
# the one of the .ui reader, both at once (each takes one processor). Each
# replays its seed corpus, then fuzzes for FUZZ_SECONDS (60 unless set). An
# input that makes one fail is copied into its corpus folder as a
# regression case, to be committed with the fix.
# test.sh: beside (it times nothing and drives no window)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
"$root/scripts/build-asan.sh" fuzz_bound_text fuzz_ui_reader
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizers/lsan.supp:print_suppressions=0 QT_QPA_PLATFORM=offscreen

# fuzz NAME CORPUS DICTIONARY [SEED FOLDER...]: the seed folders are read, never written.
fuzz() {
    local name=$1 corpus=$2 dict=$3 status=0
    shift 3
    local fuzzer=build-asan/tests/fuzz/$name scratch=$work/$name
    mkdir -p "$scratch"
    echo "== $name"
    "$fuzzer" -runs=0 -artifact_prefix="$scratch/replay-" "$corpus" "$@" 2>"$scratch/replay.log" || status=$?
    if [ "$status" -eq 0 ]; then
        # New inputs go to a scratch copy; only failing ones come back to the repo.
        "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -dict="$dict" -artifact_prefix="$scratch/" \
            -print_final_stats=1 "$scratch" "$corpus" "$@" 2>"$scratch/fuzz.log" || status=$?
        grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|#[0-9]+[[:space:]]+DONE' "$scratch/fuzz.log" || true
        echo "seed corpus: $(find "$corpus" "$@" -type f | wc -l) inputs"
    fi
    if [ "$status" -ne 0 ]; then
        cat "$scratch"/*.log >&2
        for found in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
            [ -e "$found" ] || continue
            cp "$found" "$corpus/regression-$(basename "$found")"
            echo "added $corpus/regression-$(basename "$found")" >&2
        done
        return "$status"
    fi
}

fuzz fuzz_bound_text tests/fuzz/corpus tests/fuzz/bound.dict >"$work/bound.out" 2>&1 &
bound=$!
# The reader's seeds include the real descriptions, which the build copies.
fuzz fuzz_ui_reader tests/fuzz/ui-corpus tests/fuzz/ui.dict build-asan/tests/fuzz/ui-seeds >"$work/ui.out" 2>&1 &
ui=$!
status=0
wait "$bound" || status=1
wait "$ui" || status=1
cat "$work/bound.out" "$work/ui.out"
exit "$status"
