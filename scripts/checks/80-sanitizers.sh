#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole CTest suite again, built by Clang with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer (preset "asan" in
# CMakePresets.json, build-asan/). Any sanitizer report fails a test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
# One build of build-asan/ at a time: the fuzzing check builds there too,
# beside this one.
mkdir -p build-asan
exec 9>build-asan/.build-lock
flock 9
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)"
flock -u 9
ctest --preset asan --parallel "$(nproc)"
