#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole CTest suite again, built by Clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (preset "asan" in
# CMakePresets.json, build-asan/). Any sanitizer report fails a test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
"$root/scripts/build-asan.sh"
ctest --preset asan --parallel "$(nproc)"
