#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the program and its tests for 64-bit Windows in
# build-windows/, on the static Qt of scripts/windows-qt.sh (built first
# when its cache folder is missing). The build runs one of its tools through
# Wine: in the WINEPREFIX given, else in a private one made for this run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$((($(nproc) + 1) / 2))}
VELETLEN_QT_WINDOWS=$("$root/scripts/windows-qt.sh" | tail -n 1)
export VELETLEN_QT_WINDOWS
if [ -z "${WINEPREFIX:-}" ]; then
    source "$root/scripts/wine.sh"
    trap stop_wine EXIT
    start_wine
fi
cd "$root"
cmake --preset windows
cmake --build --preset windows --parallel "$jobs"
