#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Every CTest test of build/ says what kind it is, so that the presets and
# `ctest -L` find it: exactly one kind among unit, process, bench, soak,
# fuzz and e2e; an end-to-end case also its desktop; no label outside the
# list of docs/testing.md.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
[ -f "$root/build/CTestTestfile.cmake" ] || { echo "labels: build/ has no tests; run scripts/setup.sh" >&2; exit 1; }
(cd "$root" && ctest --preset default --show-only=json-v1) | /usr/bin/python3 -c '
import json, sys

kinds = {"unit", "process", "bench", "soak", "fuzz", "e2e"}
desktops = {"e2e-x11", "e2e-weston", "e2e-mutter", "e2e-kwin", "e2e-sway", "e2e-icewm", "speech"}
known = kinds | desktops | {"windows"}
tests = json.load(sys.stdin)["tests"]
problems = []
for test in tests:
    labels = set()
    for prop in test.get("properties", []):
        if prop["name"] == "LABELS":
            labels.update(prop["value"])
    name = test["name"]
    if labels - known:
        problems.append(f"{name}: unknown label {sorted(labels - known)}")
    if len(labels & kinds) != 1:
        problems.append(f"{name}: labels {sorted(labels)}, not exactly one kind of {sorted(kinds)}")
    elif "e2e" in labels and len(labels & desktops) != 1:
        problems.append(f"{name}: an end-to-end case without exactly one desktop of {sorted(desktops)}")
if not tests:
    sys.exit("labels: no tests in build/")
if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit("labels: label the tests above as docs/testing.md says")
print(f"labels: every one of the {len(tests)} tests has its kind")
'
