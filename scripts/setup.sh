#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing, then configures and builds
# the program and its tests in build/; with --packages-only, the packages
# alone: with --first, those of the list's first group alone, with --build,
# those of its first two, what the builds need (scripts/debian-packages.txt);
# with --build-only, the build alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "$*" in
    '' | --packages-only | '--packages-only --first' | '--packages-only --build' | --build-only) ;;
    *) echo "usage: setup.sh [--packages-only [--first | --build] | --build-only]" >&2; exit 2 ;;
esac

if [ "${1:-}" != --build-only ]; then
    # What is installed, and the virtual packages those provide (Debian 13's
    # qt6-base-dev provides libqt6opengl6-dev, a package of its own in 12).
    declare -A present=()
    while read -r status name provides; do
        [ "$status" = ii ] || continue
        present[$name]=1
        for virtual in ${provides//,/ }; do
            [[ $virtual == [a-z0-9]* ]] && present[$virtual]=1
        done
    done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Provides}\n' | sed 's/([^)]*)//g')
    missing=()
    while read -r package; do
        [ -n "${present[$package]:-}" ] || missing+=("$package")
    done < <(
        case "${2:-}" in
            --first) sed '/^# -- the build$/,$d' "$root/scripts/debian-packages.txt" ;;
            --build) sed '/^# -- the rest$/,$d' "$root/scripts/debian-packages.txt" ;;
            *) cat "$root/scripts/debian-packages.txt" ;;
        esac | grep -vE '^[[:space:]]*(#|$)'
    )

    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        as_root=()
        [ "$(id -u)" -eq 0 ] || as_root=(sudo)
        # Lists fetched in the last hour (by the first group's install, say)
        # are not fetched again.
        if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -mmin -60 -print -quit 2>/dev/null)" ]; then
            "${as_root[@]}" apt-get -o DPkg::Lock::Timeout=300 update
        fi
        "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y --no-install-recommends "${missing[@]}"
    fi

    [ "${1:-}" != --packages-only ] || exit 0
fi

# The "default" preset of CMakePresets.json builds in build/.
cd "$root"
cmake --preset default
cmake --build --preset default --parallel
