#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a source file of the program or its tests differs from what
# clang-format makes of it (.clang-format at the root). The release's own
# clang-format: .clang-format is written so that 14 (Debian 12) and 19
# (Debian 13) leave the same sources alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$root"
mapfile -d '' files < <(find app application bench core forms tests uireader -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
((${#files[@]})) || { echo "format: no sources found" >&2; exit 1; }
if ! clang-format --dry-run --Werror "${files[@]}"; then
    echo "format: run clang-format -i on the files above" >&2
    exit 1
fi
echo "format: ${#files[@]} files as $(clang-format --version | grep -o 'version [0-9]*') leaves them"
