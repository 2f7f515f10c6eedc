#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from build/, checks its file list and computed
# dependencies, unpacks it into a temporary root and starts the program from
# there under a private Xvfb until its main window "Form1" shows.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
id=hu.veletlen.veletlen
work=$(mktemp -d)
pids=()
source "$root/scripts/xvfb.sh"
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }

cpack -G DEB --config "$root/build/CPackConfig.cmake" -B "$work/deb" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/deb/*.deb)
ddebs=("$work"/deb/*.ddeb)
[ ${#ddebs[@]} -eq 1 ] && [ -f "${ddebs[0]}" ] || fail "expected one debug-symbol package, got: ${ddebs[*]}"
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, got: ${debs[*]}"
deb=${debs[0]}

expected=(./usr/bin/veletlen
    "./usr/share/applications/$id.desktop"
    "./usr/share/metainfo/$id.metainfo.xml"
    "./usr/share/icons/hicolor/scalable/apps/$id.svg"
    ./usr/share/doc/veletlen/copyright
    ./usr/share/doc/veletlen/changelog.gz
    ./usr/share/man/man1/veletlen.1.gz
    ./usr/share/man/hu/man1/veletlen.1.gz)
for size in 16 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort >"$work/files"
if ! diff -u <(printf '%s\n' "${expected[@]}" | sort) "$work/files"; then
    fail "the package's file list differs from the expected one (- expected, + packaged)"
fi
echo "package: $(basename "$deb") holds the ${#expected[@]} expected files"

# Dependencies come from dpkg-shlibdeps, not from a hand-written list.
depends=$(dpkg-deb --field "$deb" Depends)
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -Fxq "$lib" <<<"$names" || fail "Depends lacks $lib: $depends"
done
echo "package: Depends: $depends"

stage=$work/root
dpkg-deb --extract "$deb" "$stage"
"$root/packaging/validate.sh" desktop "$stage/usr/share/applications/$id.desktop"
"$root/packaging/validate.sh" metainfo "$stage/usr/share/metainfo/$id.metainfo.xml"
"$root/packaging/validate.sh" tree "$stage"
entry=$stage/usr/share/applications/$id.desktop
exec_key=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$stage/usr/bin/${exec_key%% *}" ] || fail "Exec=$exec_key is not an installed program"
icon_key=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$stage/usr/share/icons/hicolor/scalable/apps/$icon_key.svg" ] || fail "Icon=$icon_key is not an installed icon"

# A private X server on a free display from :200 to :299.
start_xvfb 200 299 || fail "no X server"
display=$XVFB_DISPLAY

env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$stage/usr/bin/veletlen" >"$work/app.log" 2>&1 &
app=$!
pids=("$app" "${pids[@]}")
window=$(DISPLAY="$display" timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1) \
    || { cat "$work/app.log"; fail "no visible window \"Form1\" within 20 s"; }
kill -0 "$app" 2>/dev/null || { cat "$work/app.log"; fail "the installed program ended"; }
owner=$(DISPLAY="$display" xdotool getwindowpid "$window")
[ "$owner" = "$app" ] || fail "\"Form1\" belongs to process $owner, not to the started $app"
# The desktop entry finds the window by its class; the icon comes from the
# program's own resources.
DISPLAY="$display" xprop -id "$window" WM_CLASS | grep -q '"veletlen"' \
    || fail "window class is not veletlen: $(DISPLAY="$display" xprop -id "$window" WM_CLASS)"
DISPLAY="$display" xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (16 x 16)' \
    || fail "the window has no 16x16 icon"
echo "package: the installed program shows \"Form1\" (window $window, process $app) on $display"
