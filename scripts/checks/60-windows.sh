#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine: Qt for Windows from its cache folder (built
# when missing, scripts/windows-qt.sh), the program and its tests
# cross-built in build-windows/, the executable's hardening, icon and DLLs
# checked; then, on an Xvfb with openbox and a private Wine, the test suites
# through CTest, the program driven as a user would (also as TOOLKIT.EXE and
# with no DISPLAY in its Windows environment), and the installer run
# silently, the installed program started and uninstalled. Screenshots go to
# build-windows/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build-windows
jobs=${JOBS:-$((($(nproc) + 1) / 2))}
work=$(mktemp -d)
shots=$build/screenshots
pids=()
source "$root/scripts/xvfb.sh"
source "$root/scripts/wine.sh"
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    stop_wine
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "windows: $*" >&2
    exit 1
}
say() { echo "windows: $*"; }

started=$(date +%s)
start_xvfb || fail "no X server"
export DISPLAY=$XVFB_DISPLAY
# Wine activates no window without a window manager.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
start_wine

# Qt for Windows from its cache (built when missing), then the program and
# its tests, in this check's Wine.
JOBS=$jobs "$root/scripts/windows-build.sh" >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; fail "build failed"; }
exe=$build/veletlen.exe
say "Qt for Windows and the build ready after $(($(date +%s) - started)) s: veletlen.exe $(stat -c %s "$exe") bytes"

# One hardened executable: ASLR with a high-entropy base, DEP, and no DLL
# beyond those Windows has (no C++ runtime, winpthreads or libssp).
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || fail "veletlen.exe lacks $flag"
done
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "veletlen.exe is not a Windows GUI program"
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -fu)
if grep -viE '^(advapi32|authz|comdlg32|d2d1|d3d11|d3d9|dwmapi|dwrite|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ole32|oleaut32|setupapi|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|shcore|api-ms-win-[a-z0-9-]+|rpcrt4|uiautomationcore|mpr|comctl32|bcrypt|crypt32)\.dll$' <<<"$dlls"; then
    fail "veletlen.exe needs a DLL that Windows does not have (above)"
fi
say "PE flags and DLLs: $(tr '\n' ' ' <<<"$dlls")"
# The icon resource by its name, as Explorer finds it.
wrestool -l "$exe" | grep -q -- "--type=14 --name='MAINICON'" || fail "no icon group MAINICON in veletlen.exe"

# The test suites, cross-built, through Wine (the preset's emulator).
(cd "$root" && ctest --preset windows --parallel 4 --timeout 300) || fail "test suites under Wine failed"

mkdir -p "$shots"
window() { # window NAME [SECONDS]: the id of the window named NAME
    local id
    id=$(timeout "${2:-30}" xdotool search --sync --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    [ -n "$id" ] || return 1
    echo "$id"
}
gone() { # gone NAME: waits until no window is named NAME
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    return 1
}
active() { # active WINDOW: waits until WINDOW is the active window
    for _ in $(seq 100); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}
click() { # click WINDOW X Y: a left click at client coordinates
    xdotool mousemove --window "$1" "$2" "$3" click 1
}
shot() { # shot NAME: the whole screen
    import -window root "$shots/$1.png"
}
wait_exit() { # wait_exit PID: the exit code, within 20 s
    local pid=$1
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && fail "the program did not end"
    wait "$pid"
}

# session PROGRAM TITLE [COMMAND...]: the main window, a draw, the dialog,
# an empty Ok and its error box captioned TITLE, Kilép and exit code 0; the
# program started through COMMAND when given.
session() {
    local program=$1 title=$2 name pid form1 before after form2 box code
    shift 2
    name=$(basename "$program")
    (cd "$(dirname "$program")" && exec "$WINE64" "$@" "$name") >"$work/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    form1=$(window Form1 60) || fail "$name: no window Form1"
    active "$form1" || fail "$name: Form1 never became the active window"
    # The result line, before and after a click on the draw button.
    line() { import -window "$form1" -crop 300x40+60+220 "$work/line.png" && md5sum <"$work/line.png"; }
    before=$(line) || fail "$name: no picture of Form1"
    click "$form1" 152 156
    for _ in $(seq 50); do
        after=$(line) || fail "$name: no picture of Form1"
        [ "$before" = "$after" ] || break
        sleep 0.1
    done
    [ "$before" != "$after" ] || fail "$name: the draw changed nothing on the result line"
    shot "$name-drawn" || fail "$name: no screenshot"
    click "$form1" 356 60
    form2=$(window 'Intervallum beállítás') || fail "$name: the dialog did not open"
    active "$form2" || fail "$name: the dialog never became the active window"
    click "$form2" 101 204
    box=$(window "$title") || fail "$name: no error box captioned $title"
    active "$box" || fail "$name: the error box never became the active window"
    shot "$name-error-box" || fail "$name: no screenshot"
    # The dialog closed on Ok, before the bounds were read.
    gone 'Intervallum beállítás' || fail "$name: the dialog stayed behind the error box"
    # To the active window, the box: XTEST, as a keyboard types.
    xdotool key Return
    gone "$title" || fail "$name: the error box stayed"
    click "$form1" 357 300
    code=0
    wait_exit "$pid" || code=$?
    [ "$code" -eq 0 ] || fail "$name: exit code $code after Kilép"
    say "$name: Form1, a draw, the dialog, the error box \"$title\", Kilép: exit code 0"
}

session "$exe" Veletlen
cp "$exe" "$work/TOOLKIT.EXE"
session "$work/TOOLKIT.EXE" Toolkit
# Wine hands DISPLAY on to Windows programs; cmd takes it out of the
# program's environment, where Windows never has one.
[ -z "$("$WINE64" cmd /c 'set DISPLAY=&& set' 2>/dev/null | tr -d '\r' | grep '^DISPLAY=')" ] \
    || fail "cmd left DISPLAY in the Windows environment"
cp "$exe" "$work/nodisplay.exe"
session "$work/nodisplay.exe" Nodisplay cmd /c 'set DISPLAY=&& start /wait'

# The installer and the zip; the installer run silently, the installed
# program started, and the uninstaller leaving nothing behind.
(cd "$build" && cpack -B "$work/packages" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack failed"; }
installer=$work/packages/veletlen-1.0.0-win64.exe
zip=$work/packages/veletlen-1.0.0-win64.zip
[ -f "$installer" ] && [ -f "$zip" ] || fail "cpack made: $(ls "$work/packages")"
say "installer $(stat -c %s "$installer") bytes, zip $(stat -c %s "$zip") bytes"
unzip -Z1 "$zip" >"$work/zip-files"
for file in veletlen.exe licenses/GPL-3.0-or-later.txt licenses/Qt.txt licenses/Qt/LICENSES/LGPL-3.0-only.txt; do
    grep -qxF "veletlen-1.0.0-win64/$file" "$work/zip-files" || fail "the zip lacks $file"
done
programs=$WINEPREFIX/drive_c/Program\ Files
find "$WINEPREFIX/drive_c" -print | sort >"$work/before-install"
"$WINE64" "$installer" /S || fail "the installer failed"
"$WINESERVER" --wait
installed=$programs/Veletlen
[ -f "$installed/veletlen.exe" ] || fail "nothing installed in Program Files/Veletlen"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller"
find "$WINEPREFIX/drive_c" -ipath '*start menu*' -iname 'Veletlen.lnk' | grep -q . || fail "no Start-menu entry"
session "$installed/veletlen.exe" Veletlen
# The uninstaller copies itself away and runs from there: wait for it all.
"$WINE64" "$installed/Uninstall.exe" /S || fail "the uninstaller failed"
"$WINESERVER" --wait
find "$WINEPREFIX/drive_c" -print | sort >"$work/after-uninstall"
# Captured first: under pipefail, diff's own status (1 when the lists
# differ at all) would decide the test of the pipeline.
changed=$(diff "$work/before-install" "$work/after-uninstall" | grep -v -iE '/(temp|windows)(/|$)' | grep '^[<>]' || true)
if [ -n "$changed" ]; then
    echo "$changed"
    fail "the uninstaller left or took the paths above"
fi
if "$WINE64" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veletlen' >/dev/null 2>&1; then
    fail "the uninstaller left its registry key"
fi
say "installed silently, started, uninstalled: nothing left"
say "done in $(($(date +%s) - started)) s"
