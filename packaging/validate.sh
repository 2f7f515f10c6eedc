#!/usr/bin/env bash
# validate.sh desktop|metainfo FILE: runs the validator for that kind of file
# and fails on anything it reports, pedantic hints included.
set -euo pipefail
kind=$1 file=$2
case $kind in
desktop) report=$(desktop-file-validate "$file" 2>&1) || { echo "$report"; exit 1; } ;;
metainfo)
    report=$(appstreamcli validate --no-net --pedantic --explain "$file" 2>&1) || { echo "$report"; exit 1; }
    # Keep only the issue lines ("E:", "W:", "I:", "P:" and their explanations).
    report=$(grep -v '^✔ Validation was successful' <<<"$report" || true)
    ;;
*) echo "usage: $0 desktop|metainfo FILE" >&2; exit 2 ;;
esac
if [ -n "$report" ]; then
    echo "$report"
    exit 1
fi
echo "$file: clean"
