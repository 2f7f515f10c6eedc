#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# No run path in what is built or installed on Linux: an empty entry, or one
# that names a folder relative to the start, loads a library from wherever
# the program happens to start, and every library it needs is in a system
# folder. And the program names Qt's libraries ahead of libxcb and
# libwayland-client in its needed list, so that the dynamic linker does not
# search those two first for every symbol Qt binds at start.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build
[ -x "$build/app/veletlen" ] || { echo "runpath: no build/app/veletlen; run scripts/setup.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/installed" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; echo "runpath: cmake --install failed" >&2; exit 1; }

problems=0
checked=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    paths=$(readelf -d "$file" | grep -E '\((RUNPATH|RPATH)\)' || true)
    if [ -n "$paths" ]; then
        echo "runpath: ${file#"$work"/}:$paths" >&2
        problems=$((problems + 1))
    fi
done < <(find "$build/app" "$build/bench" "$build/tests" "$work/installed" -type f -perm -u+x -print0)
((checked > 0)) || { echo "runpath: no programs found in build/ and the installation" >&2; exit 1; }

needed=$(readelf -d "$build/app/veletlen" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
last_qt=$(grep -n '^libQt6' <<<"$needed" | tail -1 | cut -d: -f1)
first_window_system=$(grep -nE '^lib(xcb|wayland-client)\.' <<<"$needed" | head -1 | cut -d: -f1)
if [ -z "$last_qt" ]; then
    echo "runpath: build/app/veletlen needs no Qt library" >&2
    problems=$((problems + 1))
elif [ -n "$first_window_system" ] && ((first_window_system < last_qt)); then
    echo "runpath: build/app/veletlen needs libxcb or libwayland-client ahead of Qt: $(tr "\n" " " <<<"$needed")" >&2
    problems=$((problems + 1))
fi
((problems == 0)) || exit 1
echo "runpath: none in the $checked programs built and installed; Qt first in the program's needed list"
