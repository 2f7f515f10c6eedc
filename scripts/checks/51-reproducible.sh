#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The packages are reproducible: the committed HEAD is cloned twice, to paths
# of different lengths, each built alone (-DBUILD_TESTING=OFF, which also
# shows that the program builds without the test libraries) and packaged,
# without SOURCE_DATE_EPOCH. The .deb and .ddeb files must be equal byte for
# byte; diffoscope shows a difference.
# test.sh: beside (it times nothing and drives no window)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "reproducible: $*" >&2; exit 1; }

head=$(git -C "$root" rev-parse HEAD)
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "reproducible: note: uncommitted changes are not in the comparison of $head"
fi
build() {
    local src=$1
    git clone --quiet --no-checkout "$root" "$src"
    git -C "$src" checkout --quiet --detach "$head"
    # Files dated differently too: no file date may reach the packages.
    [ -z "${2:-}" ] || find "$src" -path "$src/.git" -prune -o -exec touch -h -d "$2" {} +
    env -u SOURCE_DATE_EPOCH cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DBUILD_TESTING=OFF >"$src.log" 2>&1 || { cat "$src.log"; fail "configure in $src failed"; }
    env -u SOURCE_DATE_EPOCH cmake --build "$src/build" --parallel >>"$src.log" 2>&1 \
        || { cat "$src.log"; fail "build in $src failed"; }
    (cd "$src/build" && env -u SOURCE_DATE_EPOCH cpack -G DEB -B "$src/deb") >>"$src.log" 2>&1 \
        || { cat "$src.log"; fail "cpack in $src failed"; }
}
build "$work/a" &
first=$!
build "$work/second-build/at-another-path" "2001-02-03 04:05:06" &
second=$!
wait "$first" && wait "$second" || fail "a build failed"
# Without the tests, the configure step looked for none of their tools.
if grep -E '^(benchmark_DIR|GTest_DIR|Qt6Test_DIR|Qt6UiTools_DIR|DESKTOP_FILE_VALIDATE|APPSTREAMCLI)[:=]' "$work/a/build/CMakeCache.txt"; then
    fail "with -DBUILD_TESTING=OFF the configure step still asks for the test tools above"
fi

status=0
for kind in deb ddeb; do
    one=("$work/a/deb/"*."$kind")
    two=("$work/second-build/at-another-path/deb/"*."$kind")
    [ -f "${one[0]}" ] && [ -f "${two[0]}" ] || fail "no .$kind from one of the builds"
    if cmp -s "${one[0]}" "${two[0]}"; then
        echo "reproducible: $(basename "${one[0]}") identical in both builds ($(stat -c %s "${one[0]}") bytes, sha256 $(sha256sum <"${one[0]}" | cut -c1-16)…)"
    else
        echo "reproducible: $(basename "${one[0]}") differs between the builds:" >&2
        diffoscope --text - "${one[0]}" "${two[0]}" 2>&1 | head -n 200 >&2 || true
        status=1
    fi
done
exit "$status"
