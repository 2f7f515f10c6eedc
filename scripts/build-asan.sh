#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds build-asan/ (preset "asan": Clang with the
# sanitizers and the fuzzers), all of it or the TARGETs given. One build
# there at a time: the sanitizers' and the fuzzers' checks and the test
# command's early build share the tree, so each waits for the lock.
# Usage: build-asan.sh [TARGET...]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
mkdir -p build-asan
exec 9>build-asan/.build-lock
flock 9
cmake --preset asan >/dev/null
cmake --build --preset asan --parallel "$(nproc)" ${1:+--target "$@"}
