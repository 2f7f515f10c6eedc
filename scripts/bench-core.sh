#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The core's speed beside the standard parsers: builds (scripts/setup.sh),
# runs build/bench/core_bench REPS times (default 15) with the benchmarks
# interleaved at random, and prints the median of each and the ratios.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" >/dev/null
csv=$(mktemp)
trap 'rm -f "$csv"' EXIT
"$root/build/bench/core_bench" --benchmark_repetitions="${REPS:-15}" --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true --benchmark_min_time=0.05 --benchmark_format=csv >"$csv" 2>/dev/null

echo "$(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2-), ${REPS:-15} repetitions, medians"
awk -F, '
    $1 ~ /_median"$/ {
        name = $1; gsub(/"|_median/, "", name)
        # Per text for the parsers, per call for the rest.
        ns[name] = $11 * 1e9
        order[++n] = name
    }
    END {
        for (i = 1; i <= n; ++i)
            printf "%-44s %10.2f ns\n", order[i], ns[order[i]] | "sort"
        close("sort")
        split("decimal hex invalid", mix, " ")
        for (m = 0; m < 3; ++m) {
            p = ns["BM_ParseBoundText/" m]
            printf "%-44s %10.3f\n", "ParseBoundText / from_chars, " mix[m + 1], p / ns["BM_FromChars/" m]
            printf "%-44s %10.3f\n", "ParseBoundText / strtol, " mix[m + 1], p / ns["BM_Strtol/" m]
            printf "%-44s %10.3f\n", "ParseBoundText / QString::toInt, " mix[m + 1], p / ns["BM_QStringToInt/" m]
        }
        printf "%-44s %10.3f\n", "ParseBoundText invalid / message and throw", ns["BM_ParseBoundText/2"] / ns["BM_MessageAndThrow"]
        printf "%-44s %10.3f\n", "message alone / message and throw", ns["BM_MessageOnly"] / ns["BM_MessageAndThrow"]
    }' "$csv"
