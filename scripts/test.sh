#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up and builds (scripts/setup.sh), runs the fast checks of
# scripts/checks/ (numbered below 50), every test registered with CTest, then
# the slow checks, each group in name order.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
shopt -s nullglob
checks=("$root"/scripts/checks/[0-9][0-9]-*.sh)
for check in "$root"/scripts/checks/*.sh; do
    [[ " ${checks[*]} " == *" $check "* ]] || { echo "test: ${check#"$root"/} has no NN- number" >&2; exit 1; }
done
run_checks() {
    local check number
    for check in "${checks[@]}"; do
        number=$(basename "$check")
        number=$((10#${number%%-*}))
        if { [ "$1" = fast ] && ((number < 50)); } || { [ "$1" = slow ] && ((number >= 50)); }; then
            echo "== ${check#"$root"/}"
            bash "$check"
        fi
    done
}
run_checks fast
(cd "$root" && ctest --preset default --parallel "$(nproc)")
run_checks slow
