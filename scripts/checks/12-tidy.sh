#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails on any clang-tidy warning (.clang-tidy at the root) in the program's
# own sources, compiled as build/compile_commands.json says (or the build
# folder given as the argument: a second release's build beside build/);
# generated files (moc, rcc, everything under the build) are left out. The
# release's own clang-tidy: .clang-tidy is written so that 14 (Debian 12) and
# 19 (Debian 13) give the same verdict.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${1:-$root/build}")
db=$build/compile_commands.json
[ -f "$db" ] || { echo "tidy: $db is missing; run scripts/setup.sh" >&2; exit 1; }
mapfile -t files < <(/usr/bin/python3 - "$db" "$root" <<'PY'
import json, os, sys
db, root = sys.argv[1], sys.argv[2]
own = tuple(os.path.join(root, d) + os.sep for d in ("app", "application", "bench", "core", "forms", "tests", "uireader"))
for entry in json.load(open(db)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if path.startswith(own):
        print(path)
PY
)
((${#files[@]})) || { echo "tidy: no sources of our own in $db" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# clang-tidy 19 takes HeaderFilterRegex from the working folder's .clang-tidy.
cd "$root"
# One file per clang-tidy, as many at once as there are processors.
if ! printf '%s\0' "${files[@]}" | sort -zu \
    | xargs -0 -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet >"$log" 2>&1; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$log" >&2 || true
    echo "tidy: clang-tidy found problems" >&2
    exit 1
fi
echo "tidy: ${#files[@]} files clean for $(clang-tidy --version | grep -o 'LLVM version [0-9]*')"
