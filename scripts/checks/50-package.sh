#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package and its debug-symbol package from build/, checks
# the file list and computed dependencies, runs lintian (pedantic; no error
# or warning allowed) and hardening-check, starts the program from the
# unpacked package under a private Xvfb until its main window "Form1" shows;
# then installs both packages on the machine with apt-get, starts the
# installed program, finds a handler's source line with gdb through the
# debug symbols, and removes them again, leaving nothing behind, also when
# it is ended early.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
id=hu.veletlen.veletlen
work=$(mktemp -d)
pids=()
source "$root/scripts/xvfb.sh"
source "$root/scripts/xwindows.sh"
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
# Ended by a signal, it still runs its EXIT trap.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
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
# The sizes the build renders, as application/CMakeLists.txt lists them.
read -r -a icon_sizes <"$root/build/application/MAINICON/sizes"
((${#icon_sizes[@]})) || fail "no icon sizes in build/application/MAINICON/sizes"
for size in "${icon_sizes[@]}"; do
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
# Debian 13 renamed libraries for its 64-bit time_t (libqt6core6t64).
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
    grep -Fxq -e "$lib" -e "${lib}t64" <<<"$names" || fail "Depends lacks $lib: $depends"
done
echo "package: Depends: $depends"

# Debian's checker, every tag shown; errors and warnings fail. Lintian warns
# when run as root unless told that it is meant.
lintian_root=()
[ "$(id -u)" -ne 0 ] || lintian_root=(--allow-root)
for file in "$deb" "${ddebs[0]}"; do
    if ! lintian "${lintian_root[@]}" --pedantic --display-info --display-experimental --fail-on error,warning \
        "$file" >"$work/lintian.log" 2>&1; then
        cat "$work/lintian.log"
        fail "lintian found errors or warnings in $(basename "$file")"
    fi
    if [ -s "$work/lintian.log" ]; then
        echo "package: lintian --pedantic $(basename "$file"): no error or warning; other tags (see docs/packaging.md):"
        sed 's/^/    /' "$work/lintian.log"
    else
        echo "package: lintian --pedantic --display-info $(basename "$file"): no tags"
    fi
done

stage=$work/root
dpkg-deb --extract "$deb" "$stage"
# Debian 12's C start files (Scrt1.o, crti.o) carry no x86 IBT/SHSTK
# property, so no program linked there gets the marker hardening-check looks
# for under "Control flow integrity" (/usr/bin/ls has none either). That
# line is left out; instead the code must hold the landing pads that
# -fcf-protection puts at every indirect branch target.
# Debian 13's hardening-check also asks for "Branch Protection", arm64's
# -mbranch-protection, and finds none on x86_64, whose counterpart is
# -fcf-protection: on x86_64 the landing pads below stand for it.
hardening=(--nocfprotection)
if [ "$(uname -m)" = x86_64 ] && [[ $(hardening-check --help 2>&1) == *--nobranchprotection* ]]; then
    hardening+=(--nobranchprotection)
fi
hardening-check "${hardening[@]}" "$stage/usr/bin/veletlen" >"$work/hardening.log" 2>&1 \
    || { cat "$work/hardening.log"; fail "hardening-check failed"; }
sed 's/^/    /' "$work/hardening.log"
if [ "$(uname -m)" = x86_64 ]; then
    pads=$(objdump -d "$stage/usr/bin/veletlen" | grep -c endbr64 || true)
    ((pads > 0)) || fail "no endbr64 in the program: built without -fcf-protection"
    echo "package: $pads endbr64 landing pads in the program (-fcf-protection)"
fi
for section in .comment .note; do
    if readelf -S -W "$stage/usr/bin/veletlen" | awk '{ print $2 }' | grep -Fxq -- "$section"; then
        fail "the program still has a $section section"
    fi
done
"$root/packaging/validate.sh" desktop "$stage/usr/share/applications/$id.desktop"
"$root/packaging/validate.sh" metainfo "$stage/usr/share/metainfo/$id.metainfo.xml"
"$root/packaging/validate.sh" tree "$stage"
entry=$stage/usr/share/applications/$id.desktop
exec_key=$(sed -n 's/^Exec=//p' "$entry")
[ -x "$stage/usr/bin/${exec_key%% *}" ] || fail "Exec=$exec_key is not an installed program"
icon_key=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$stage/usr/share/icons/hicolor/scalable/apps/$icon_key.svg" ] || fail "Icon=$icon_key is not an installed icon"

# A private X server (scripts/xvfb.sh).
start_xvfb || fail "no X server"
display=$XVFB_DISPLAY

# start_program PROGRAM LOG: starts PROGRAM on that server until its window
# "Form1" shows; sets app (its process) and window (the window's id).
start_program() {
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" "$1" >"$2" 2>&1 &
    app=$!
    pids=("$app" "${pids[@]}")
    window=$(DISPLAY="$display" x_window Form1 20) \
        || { cat "$2"; fail "$1 shows no window \"Form1\" within 20 s"; }
    kill -0 "$app" 2>/dev/null || { cat "$2"; fail "$1 ended"; }
    local owner
    owner=$(DISPLAY="$display" xdotool getwindowpid "$window")
    [ "$owner" = "$app" ] || fail "\"Form1\" belongs to process $owner, not to $1 ($app)"
}
stop_program() {
    kill "$app" 2>/dev/null && wait "$app" 2>/dev/null || true
    pids=()
}

start_program "$stage/usr/bin/veletlen" "$work/app.log"
# The desktop entry finds the window by its class; the icon comes from the
# program's own resources.
DISPLAY="$display" xprop -id "$window" WM_CLASS | grep -q '"veletlen"' \
    || fail "window class is not veletlen: $(DISPLAY="$display" xprop -id "$window" WM_CLASS)"
DISPLAY="$display" xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (16 x 16)' \
    || fail "the window has no 16x16 icon"
echo "package: the installed program shows \"Form1\" (window $window, process $app) on $display"

stop_program

# The packages on the machine itself, the way a user installs them, and away
# again, even when this check is ended early. One run at a time has them
# installed (the lock; parallel runs wait). While they are, a record of what
# this check installed stands in $state; a run killed too hard to remove
# them (SIGKILL, power loss) leaves that record, and the next run removes the
# packages first. A veletlen installed without such a record is the
# developer's own: left alone, and the part that needs it is skipped.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
# In a session of its own: a signal meant for this check (Ctrl+C, a test
# runner ending the process group) never stops dpkg half-way.
apt_get() {
    setsid --wait "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q "$@"
}
state=/var/lib/veletlen-package-check
exec {lock}>>/run/lock/veletlen-package-check.lock
flock -w 600 "$lock" || fail "another run of this check held /run/lock/veletlen-package-check.lock for 10 minutes"
# Those of the paths in list $1 that are on the machine now.
present_paths() {
    while read -r path; do
        if [ -e "$path" ]; then echo "$path"; fi
    done <"$1"
}
# Purges the packages, then the record once they are gone; fails if they
# left a path behind, or took one away, against what the record found before.
uninstall() {
    if ! apt_get purge veletlen veletlen-dbgsym >"$work/purge.log" 2>&1; then
        # dpkg stopped half-way (power lost during the install) takes no
        # other work until it has finished what it was doing.
        grep -q 'dpkg was interrupted' "$work/purge.log" && setsid --wait "${as_root[@]}" dpkg --configure -a >>"$work/purge.log" 2>&1 \
            && apt_get purge veletlen veletlen-dbgsym >"$work/purge.log" 2>&1 \
            || { cat "$work/purge.log" >&2; return 1; }
    fi
    # Captured first: dpkg-query fails when it knows one of the two no
    # longer, which under pipefail would hide the other one still there.
    local status
    status=$(dpkg-query -W -f='${db:Status-Status}\n' veletlen veletlen-dbgsym 2>/dev/null || true)
    if grep -qvxE 'not-installed|' <<<"$status"; then
        echo "package: veletlen is still installed after the purge" >&2
        return 1
    fi
    present_paths "$state/paths" >"$work/after"
    cp "$state/before" "$work/before"
    "${as_root[@]}" rm -rf "$state"
    if ! diff -u "$work/before" "$work/after" >&2; then
        echo "package: after the removal these paths are left behind (+) or gone (-)" >&2
        return 1
    fi
}
if [ -e "$state/installed" ]; then
    echo "package: removing veletlen and veletlen-dbgsym, left installed by a run of this check that was killed"
    uninstall || fail "the packages left by an earlier run did not go cleanly"
fi
if dpkg-query -W -f='${Status}' veletlen 2>/dev/null | grep -q 'install ok installed'; then
    echo "package: SKIPPED the install and removal: veletlen is installed on this machine already, not by this check"
    exit 0
fi
# apt takes a local file by its .deb ending only.
cp "$deb" "$work/veletlen.deb"
cp "${ddebs[0]}" "$work/veletlen-dbgsym.deb"
chmod 644 "$work"/*.deb
chmod 755 "$work"
# The record first: a kill during the install leaves it too. It holds every
# path the packages hold, and those of them on the machine now.
{ dpkg-deb --fsys-tarfile "$work/veletlen.deb" | tar -t; dpkg-deb --fsys-tarfile "$work/veletlen-dbgsym.deb" | tar -t; } \
    | sed 's|^\./|/|; s|/$||' | grep -v '^$' | sort -u >"$work/paths"
present_paths "$work/paths" >"$work/before"
"${as_root[@]}" mkdir -p "$state"
"${as_root[@]}" cp "$work/paths" "$work/before" "$state/"
echo "installed by $0 (process $$) on $(date -u +%FT%TZ)" | "${as_root[@]}" tee "$state/installed" >/dev/null
removed=false
trap '$removed || uninstall; cleanup' EXIT
apt_get install --no-install-recommends "$work/veletlen.deb" "$work/veletlen-dbgsym.deb" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; fail "apt-get install of the packages failed"; }
echo "package: installed $(dpkg-query -W -f='${Package} ${Version}, ' veletlen veletlen-dbgsym)from the two files"

start_program /usr/bin/veletlen "$work/installed.log"
stop_program
echo "package: /usr/bin/veletlen shows \"Form1\" on $display"

# The debug symbols: gdb finds a handler by name, with its file and line.
line=$(gdb -nx -batch -ex 'info line TForm1::Button2Click' /usr/bin/veletlen 2>&1) || true
grep -Eq '^Line [0-9]+ of "(\./)?forms/Unit1\.cpp"' <<<"$line" \
    || fail "gdb does not find TForm1::Button2Click in forms/Unit1.cpp: $line"
echo "package: gdb: $(grep -E '^Line [0-9]+ of' <<<"$line" | head -n1)"

removed=true
uninstall || fail "the packages did not go cleanly"
echo "package: removed again; none of its $(wc -l <"$work/paths") paths is left behind"
