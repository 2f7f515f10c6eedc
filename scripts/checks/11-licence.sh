#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Every file of the tree states its copyright and licence (REUSE: an SPDX
# comment at its top, or .reuse/dep5 for files that cannot carry one), and
# every licence named is in LICENSES/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! reuse --root "$root" lint >"$log" 2>&1; then
    cat "$log" >&2
    echo "licence: reuse lint failed; give the files above SPDX lines (or a .reuse/dep5 entry)" >&2
    exit 1
fi
echo "licence: $(grep -E '^\* Files with (copyright|license) information' "$log" | tr '\n' ' ')"
