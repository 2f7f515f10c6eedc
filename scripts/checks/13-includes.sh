#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when the program's units depend on each other in a circle through
# their includes (a unit: the .h and .cpp of one name in one folder), or when
# a folder includes from one above it. The folders, lowest first: core/
# needs nothing of the others, uireader/ only core/, and so on up to app/,
# the start-up, the only one that sees the windows.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
/usr/bin/python3 - "$root" <<'PY'
import os, re, sys

root = sys.argv[1]
layers = ["core", "uireader", "application", "forms", "app"]
include = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)

unit_of_header = {}
sources = {}
for folder in layers:
    for name in sorted(os.listdir(os.path.join(root, folder))):
        stem, ext = os.path.splitext(name)
        if ext not in (".h", ".cpp"):
            continue
        unit = f"{folder}/{stem}"
        sources.setdefault(unit, []).append(os.path.join(root, folder, name))
        if ext == ".h":
            unit_of_header[name] = unit

needs = {}
for unit, files in sources.items():
    needs[unit] = set()
    for path in files:
        for header in include.findall(open(path, encoding="utf-8").read()):
            other = unit_of_header.get(os.path.basename(header))
            if other and other != unit:
                needs[unit].add(other)

def layer(unit):
    return layers.index(unit.split("/")[0])

problems = []
for unit, others in sorted(needs.items()):
    for other in sorted(others):
        if layer(other) > layer(unit):
            problems.append(f"{unit} includes {other}, from a folder above its own")

# Depth-first search; a unit met again on the current path closes a circle.
state = {}
def visit(unit, path):
    state[unit] = "open"
    for other in sorted(needs[unit]):
        if state.get(other) == "open":
            circle = path[path.index(other):] + [other]
            problems.append("circle: " + " -> ".join(circle))
        elif other not in state:
            visit(other, path + [other])
    state[unit] = "done"
for unit in sorted(needs):
    if unit not in state:
        visit(unit, [unit])

if not sources:
    sys.exit("includes: no sources found")
if problems:
    print("\n".join(problems), file=sys.stderr)
    sys.exit("includes: the units above depend on each other or on a folder above")
edges = sum(len(o) for o in needs.values())
print(f"includes: {len(needs)} units, {edges} dependencies, no circle, {' <- '.join(layers)}")
PY
