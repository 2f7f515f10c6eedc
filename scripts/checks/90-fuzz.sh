#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The differential fuzzer of the bound conversion (tests/fuzz/): replays the
# seed corpus, then fuzzes for FUZZ_SECONDS (60 unless set). An input that
# makes it fail is copied into tests/fuzz/corpus/ as a regression case, to be
# committed with the fix.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
cmake --preset asan >/dev/null
cmake --build --preset asan --target fuzz_bound_text
fuzzer=build-asan/tests/fuzz/fuzz_bound_text
corpus=tests/fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
status=0
"$fuzzer" -runs=0 -artifact_prefix="$work/replay-" "$corpus" 2>"$work/replay.log" || status=$?
if [ "$status" -eq 0 ]; then
    # New inputs go to a scratch copy; only failing ones come back to the repo.
    "$fuzzer" -max_total_time="${FUZZ_SECONDS:-60}" -dict=tests/fuzz/bound.dict -artifact_prefix="$work/" \
        -print_final_stats=1 "$work" "$corpus" 2>"$work/fuzz.log" || status=$?
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|#[0-9]+[[:space:]]+DONE' "$work/fuzz.log" || true
    echo "seed corpus: $(find "$corpus" -type f | wc -l) inputs"
fi
if [ "$status" -ne 0 ]; then
    cat "$work"/*.log >&2
    for found in "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-*; do
        [ -e "$found" ] || continue
        cp "$found" "$corpus/regression-$(basename "$found")"
        echo "added $corpus/regression-$(basename "$found")" >&2
    done
    exit "$status"
fi
