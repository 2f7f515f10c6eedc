#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing, then configures and builds
# the program and its tests in build/; with --packages-only, the packages
# alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case ${1:-} in
    '' | --packages-only) ;;
    *) echo "usage: setup.sh [--packages-only]" >&2; exit 2 ;;
esac

missing=()
while read -r package; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done < <(grep -vE '^[[:space:]]*(#|$)' "$root/scripts/debian-packages.txt")

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    as_root=()
    [ "$(id -u)" -eq 0 ] || as_root=(sudo)
    "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"
fi

[ "${1:-}" != --packages-only ] || exit 0

# The "default" preset of CMakePresets.json builds in build/.
cd "$root"
cmake --preset default
cmake --build --preset default --parallel
