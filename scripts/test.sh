#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up and builds (scripts/setup.sh), runs every test registered with
# CTest, then every further check in scripts/checks/ (in name order).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
ctest --test-dir "$root/build" --output-on-failure --parallel "$(nproc)"
shopt -s nullglob
for check in "$root"/scripts/checks/*.sh; do
    echo "== ${check#"$root"/}"
    bash "$check"
done
