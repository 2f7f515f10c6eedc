#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# validate.sh desktop|metainfo FILE, or validate.sh tree ROOT: runs the
# validator for that kind of file, or AppStream's check of an installed tree
# (metadata, desktop entry and icon that belong together), and fails on
# anything it reports, pedantic hints included.
set -euo pipefail
kind=$1 file=$2
case $kind in
desktop) report=$(desktop-file-validate "$file" 2>&1) || { echo "$report"; exit 1; } ;;
metainfo | tree)
    command=validate
    [ "$kind" = metainfo ] || command=validate-tree
    report=$(appstreamcli "$command" --no-net --pedantic --explain "$file" 2>&1) || { echo "$report"; exit 1; }
    # Keep only the issue lines ("E:", "W:", "I:", "P:" and their explanations).
    report=$(grep -v -e '^✔ Validation was successful' -e '^$' <<<"$report" || true)
    ;;
*) echo "usage: $0 desktop|metainfo FILE | tree ROOT" >&2; exit 2 ;;
esac
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
echo "$file: clean"
