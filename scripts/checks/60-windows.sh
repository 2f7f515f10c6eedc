#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine: Qt for Windows from its cache folder (built
# when missing, scripts/windows-qt.sh), the program and its tests
# cross-built in build-windows/, the executable's hardening, icon, DLLs,
# version information and manifest checked; then, on an Xvfb with openbox
# and a private Wine with Wine's fonts, the test suites through CTest, the
# captions at 96, 144 and 192 dpi, the program driven as a user would (also
# as TOOLKIT.EXE and with no DISPLAY in its Windows environment; its error
# box rings the bell), and the installer: installed silently, started from
# its Start-menu entry, refusing while the program runs, upgraded in place,
# uninstalled without a trace. Screenshots go to build-windows/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build-windows
jobs=${JOBS:-$((($(nproc) + 1) / 2))}
work=$(mktemp -d)
shots=$build/screenshots
pids=()
source "$root/scripts/xvfb.sh"
source "$root/scripts/wine.sh"
source "$root/scripts/xwindows.sh"
packing=
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null || true; done
    [ -z "$packing" ] || { kill -- "-$packing" 2>/dev/null && wait "$packing" 2>/dev/null || true; }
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
# The bells the X server rings: Wine's MessageBeep is one.
python3 "$root/scripts/windows/bells.py" >"$work/bells" 2>&1 &
pids+=($!)
start_wine
for _ in $(seq 100); do
    grep -qx listening "$work/bells" && break
    sleep 0.1
done
grep -qx listening "$work/bells" || fail "no bell listener: $(cat "$work/bells")"

# Qt for Windows from its cache (built when missing), then the program and
# its tests, in this check's Wine.
JOBS=$jobs "$root/scripts/windows-build.sh" >"$work/build.log" 2>&1 || { tail -n 60 "$work/build.log"; fail "build failed"; }
exe=$build/veletlen.exe
say "Qt for Windows and the build ready after $(($(date +%s) - started)) s: veletlen.exe $(stat -c %s "$exe") bytes"

# One hardened executable: ASLR with a high-entropy base, DEP, and no DLL
# beyond those Windows has (no C++ runtime, winpthreads or libssp).
# d3d12.dll since Qt 6.6: its graphics layer (QRhi, which even the raster
# backing store links) imports the Direct3D 12 backend's three functions
# outright, not delay-loaded; every Windows 10 and 11 has the DLL, and the
# manifest names no older Windows.
headers=$(x86_64-w64-mingw32-objdump -p "$exe")
for flag in HIGH_ENTROPY_VA DYNAMIC_BASE NX_COMPAT; do
    grep -qw "$flag" <<<"$headers" || fail "veletlen.exe lacks $flag"
done
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "veletlen.exe is not a Windows GUI program"
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers" | sort -fu)
if grep -viE '^(advapi32|authz|comdlg32|d2d1|d3d11|d3d12|d3d9|dwmapi|dwrite|dxgi|gdi32|imm32|kernel32|msvcrt|netapi32|ole32|oleaut32|setupapi|shell32|shlwapi|user32|userenv|uxtheme|version|winmm|ws2_32|wtsapi32|shcore|api-ms-win-[a-z0-9-]+|rpcrt4|uiautomationcore|mpr|comctl32|bcrypt|crypt32)\.dll$' <<<"$dlls"; then
    fail "veletlen.exe needs a DLL that Windows does not have (above)"
fi
say "PE flags and DLLs: $(tr '\n' ' ' <<<"$dlls")"
# The icon resource by its name, as Explorer finds it.
wrestool -l "$exe" | grep -q -- "--type=14 --name='MAINICON'" || fail "no icon group MAINICON in veletlen.exe"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
IFS=. read -r major minor patch <<<"$version"
later=$major.$minor.$((patch + 1))
# The installer and the zip, and a second installer, of a later version,
# to upgrade with: made beside what runs under Wine below, which they do
# not need (half a minute of compression), in a process group of their own.
# shellcheck disable=SC2016 # expanded by the job's own shell
setsid -w bash -c 'cd "$1" && { cpack -B "$2/packages" >"$2/cpack.log" 2>&1 & cpack -G NSIS -D CPACK_PACKAGE_VERSION="$3" \
    -D CPACK_PACKAGE_FILE_NAME="veletlen-$3-win64" -B "$2/upgrade" >"$2/cpack-upgrade.log" 2>&1 || exit 2; wait $! || exit 1; }' \
    packing "$build" "$work" "$later" </dev/null &
packing=$!
# resources WHAT FILE LINE...: each LINE among what resources.py reads of FILE
resources() {
    local what=$1 file=$2 found line
    shift 2
    found=$(python3 "$root/scripts/windows/resources.py" "$what" "$file") || fail "cannot read the $what of $file"
    for line in "$@"; do
        grep -qxF -- "$line" <<<"$found" || { echo "$found"; fail "$(basename "$file"): no $what line $line"; }
    done
}
# What Explorer's Details tab and Task Manager show; what Windows reads
# before it starts the program.
win10='supportedOS={8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}'
resources version "$exe" "FixedFileVersion=$version.0" "FileVersion=$version" "ProductVersion=$version" \
    'ProductName=Véletlen' 'FileDescription=Véletlen' 'CompanyName=A Véletlen fejlesztői' \
    'LegalCopyright=© 2026 The Véletlen developers; GPL-3.0-or-later' 'OriginalFilename=veletlen.exe'
resources manifest "$exe" "$win10" requestedExecutionLevel=asInvoker dpiAwareness=PerMonitorV2 \
    longPathAware=true activeCodePage=UTF-8
say "veletlen.exe: version information and manifest"

# The test suites, cross-built, through Wine (the preset's emulator).
hold_wine
(cd "$root" && ctest --preset windows --parallel 4 --timeout 300) || fail "test suites under Wine failed"
release_wine

mkdir -p "$shots"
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
unseen() { # unseen WHAT LOG: fails with WHAT, the program's LOG and a screenshot
    shot unseen || true
    cat "$2" >&2
    fail "$1 (screenshot unseen.png)"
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

bells() { grep -c '^bell$' "$work/bells" || true; }
# The captions, read back by frame_test, and the windows as the screen shows
# them, at 96, 144 and 192 dpi (Wine's setting for the whole desktop).
for dpi in 96 144 192; do
    "$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    "$WINESERVER" --wait
    VELETLEN_EXPECTED_DPI=$dpi "$WINE64" "$build/frame_test.exe" captionsAreDrawnWhole >"$work/captions.log" 2>&1 \
        || { cat "$work/captions.log"; fail "captions at $dpi dpi"; }
    (cd "$build" && exec "$WINE64" veletlen.exe) >"$work/dpi.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    form1=$(x_window Form1 60) || unseen "$dpi dpi: no window Form1" "$work/dpi.log"
    active "$form1" || fail "$dpi dpi: Form1 never became the active window"
    shot "form1-$dpi-dpi"
    # Space presses the focused button, the first: Intervallum beállítás.
    xdotool key space
    form2=$(x_window 'Intervallum beállítás') || fail "$dpi dpi: the dialog did not open"
    active "$form2" || fail "$dpi dpi: the dialog never became the active window"
    shot "form2-$dpi-dpi"
    xdotool key alt+F4
    x_gone 'Intervallum beállítás' || fail "$dpi dpi: Alt+F4 left the dialog"
    active "$form1" || fail "$dpi dpi: Form1 did not come back"
    xdotool key alt+F4
    code=0
    wait_exit "$pid" || code=$?
    [ "$code" -eq 0 ] || fail "$dpi dpi: exit code $code after Alt+F4"
done
"$WINE64" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
"$WINESERVER" --wait
say "captions whole in an outline face at 96, 144 and 192 dpi (screenshots form1-*-dpi, form2-*-dpi)"

# session PROGRAM TITLE [COMMAND...]: the main window, a draw, the dialog,
# an empty Ok and its error box captioned TITLE, Kilép and exit code 0; the
# program started through COMMAND when given.
session() {
    local program=$1 title=$2 name pid form1 before after form2 box code rung waited=yes
    shift 2
    name=$(basename "$program")
    (cd "$(dirname "$program")" && exec "$WINE64" "$@" "$name") >"$work/$name.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    form1=$(x_window Form1 60) || unseen "$name: no window Form1" "$work/$name.log"
    active "$form1" || fail "$name: Form1 never became the active window"
    # Wine's start /wait does not wait for a shortcut's program (its
    # ShellExecuteEx hands back no process for a .lnk): it has ended by now,
    # with no exit code of the program's (Wine 8 says 0, Wine 10 3).
    kill -0 "$pid" 2>/dev/null || waited=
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
    form2=$(x_window 'Intervallum beállítás') || fail "$name: the dialog did not open"
    active "$form2" || fail "$name: the dialog never became the active window"
    rung=$(bells)
    click "$form2" 101 204
    box=$(x_window "$title") || fail "$name: no error box captioned $title"
    active "$box" || fail "$name: the error box never became the active window"
    # It sounds as a stop box does: MessageBeep, Wine's X bell.
    for _ in $(seq 50); do
        [ "$(bells)" -gt "$rung" ] && break
        sleep 0.1
    done
    [ "$(bells)" -eq $((rung + 1)) ] || fail "$name: the error box rang $(($(bells) - rung)) bells, not one"
    shot "$name-error-box" || fail "$name: no screenshot"
    # The dialog closed on Ok, before the bounds were read.
    x_gone 'Intervallum beállítás' || fail "$name: the dialog stayed behind the error box"
    # To the active window, the box: XTEST, as a keyboard types.
    xdotool key Return
    x_gone "$title" || fail "$name: the error box stayed"
    click "$form1" 357 300
    if [ -z "$waited" ]; then
        # Ended once the prefix's wineserver has nothing left to run.
        x_gone Form1 || fail "$name: Kilép left Form1"
        timeout 30 "$WINESERVER" --wait || fail "$name: the program did not end after Kilép"
        say "$name: Form1, a draw, the dialog, the error box \"$title\", Kilép: ended (exit code unknown: Wine's start did not wait for it)"
        return
    fi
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

# The packages made beside the runs above.
code=0
wait "$packing" || code=$?
packing=
case $code in
    0) ;;
    1) cat "$work/cpack.log"; fail "cpack failed" ;;
    *) cat "$work/cpack-upgrade.log"; fail "cpack of $later failed" ;;
esac
installer=$work/packages/veletlen-$version-win64.exe
zip=$work/packages/veletlen-$version-win64.zip
[ -f "$installer" ] && [ -f "$zip" ] || fail "cpack made: $(ls "$work/packages")"
upgrade=$work/upgrade/veletlen-$later-win64.exe
say "veletlen.exe $(stat -c %s "$exe") bytes (with symbols), installer $(stat -c %s "$installer") bytes, zip $(stat -c %s "$zip") bytes"
unzip -Z1 "$zip" >"$work/zip-files"
for file in veletlen.exe licenses/GPL-3.0-or-later.txt licenses/Qt.txt licenses/Qt/LICENSES/LGPL-3.0-only.txt; do
    grep -qxF "veletlen-$version-win64/$file" "$work/zip-files" || fail "the zip lacks $file"
done
resources version "$installer" "FixedFileVersion=$version.0" "ProductVersion=$version" 'ProductName=Véletlen' \
    'FileDescription=Véletlen telepítő' 'LegalCopyright=© 2026 The Véletlen developers; GPL-3.0-or-later'
# An installer for all users asks for the administrator; the rest as the
# program's own.
resources manifest "$installer" "$win10" requestedExecutionLevel=requireAdministrator \
    dpiAwareness=PerMonitorV2,System longPathAware=true activeCodePage=UTF-8
say "installer: version information and manifest"

# entry: Programs and Features' entry, as NAME=value lines (regedit writes
# UTF-16; "reg query" would give the accents in the console's code page).
uninstall_key='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veletlen'
entry() {
    rm -f "$work/entry.reg"
    "$WINE64" regedit /E "$work/entry.reg" "$uninstall_key" >/dev/null 2>&1 || return 0
    iconv -f UTF-16 -t UTF-8 "$work/entry.reg" | tr -d '\r' | sed -n 's/^"\([^"]*\)"=/\1=/p' | sed 's/="\(.*\)"$/=\1/'
}
# run_installer FILE ARGUMENT...: its exit code (the shell's own when Wine
# cannot start it)
run_installer() {
    local code=0
    "$WINE64" "$@" >/dev/null 2>&1 || code=$?
    "$WINESERVER" --wait
    return "$code"
}
drive_c=$WINEPREFIX/drive_c
menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
shortcut=$menu/Véletlen.lnk
# The folder the user keeps programs in is there before; the installer's
# own goes inside it. (A parent the installer had to create stays after
# uninstalling, empty, as NSIS leaves it.)
mkdir -p "$drive_c/Programok"
find "$drive_c" -print | sort >"$work/before-install"
regedit_all() { # regedit_all FILE: HKLM and HKCU as text
    "$WINE64" regedit /E "$work/hklm.reg" 'HKEY_LOCAL_MACHINE' >/dev/null 2>&1
    "$WINE64" regedit /E "$work/hkcu.reg" 'HKEY_CURRENT_USER' >/dev/null 2>&1
    cat "$work/hklm.reg" "$work/hkcu.reg" | iconv -f UTF-16 -t UTF-8 | tr -d '\r' >"$1"
}
regedit_all "$work/registry-before"

# Installed silently into a folder of the user's choice: one Start-menu
# entry named as the program, pointing to it, with its icon. Neither /D=
# nor _?= may be quoted, as Wine quotes an argument with a space: a folder
# without one. (Nor with accents: Wine 8 does not start a shortcut into
# such a folder; Windows does.)
folder='C:\Programok\Veletlen'
installed=$drive_c/Programok/Veletlen
run_installer "$installer" /S "/D=$folder" || fail "the installer failed ($?)"
[ -f "$installed/veletlen.exe" ] || fail "nothing installed in $folder"
[ -f "$installed/Uninstall.exe" ] || fail "no uninstaller"
[ -f "$shortcut" ] || fail "no Start-menu entry Véletlen: $(find "$drive_c" -iname '*.lnk')"
resources link "$shortcut" "Target=$folder\\veletlen.exe" "Icon=$folder\\veletlen.exe" \
    "WorkingDir=$folder"
entry >"$work/entry"
for line in 'DisplayName=Véletlen' "DisplayVersion=$version" 'Publisher=A Véletlen fejlesztői' \
    "DisplayIcon=${folder//\\/\\\\}\\\\veletlen.exe,0" "InstallLocation=${folder//\\/\\\\}" \
    "UninstallString=\\\"${folder//\\/\\\\}\\\\Uninstall.exe\\\"" 'NoModify=dword:00000001' 'NoRepair=dword:00000001'; do
    grep -qxF -- "$line" "$work/entry" || { cat "$work/entry"; fail "Programs and Features: no $line"; }
done
# The size in KiB, as Programs and Features shows it, is the folder's.
size=$((16#$(sed -n 's/^EstimatedSize=dword://p' "$work/entry")))
actual=$(du -sk "$installed" | cut -f1)
[ "$size" -gt $((actual * 9 / 10)) ] && [ "$size" -lt $((actual * 11 / 10)) ] \
    || fail "EstimatedSize $size KiB for a folder of $actual KiB"
# What the uninstaller must take away, seen by the same means it is
# looked for afterwards.
regedit_all "$work/registry-installed"
grep -q 'DisplayName"="Véletlen"' "$work/registry-installed" || fail "the registry as exported lacks the entry"
say "installed in $folder: Start-menu entry, Programs and Features ($size KiB)"

# Started as Explorer starts it, from the Start-menu entry.
session "$shortcut" Veletlen start /wait

# While the program runs, neither the installer nor the uninstaller goes
# on: each says so (silently: it ends with code 2) and changes nothing.
(cd "$menu" && exec "$WINE64" start Véletlen.lnk) >"$work/running.log" 2>&1
form1=$(x_window Form1 60) || unseen "the program from the Start menu: no window Form1" "$work/running.log"
# (Not through run_installer: the wineserver waits for the program too.)
code=0
"$WINE64" "$upgrade" /S >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "the installer ran on while the program ran (exit code $code)"
code=0
"$WINE64" "$installed/Uninstall.exe" /S "_?=$folder" >/dev/null 2>&1 || code=$?
[ "$code" -eq 2 ] || fail "the uninstaller ran on while the program ran (exit code $code)"
[ -f "$installed/veletlen.exe" ] || fail "the uninstaller took veletlen.exe while it ran"
grep -qxF "DisplayVersion=$version" <(entry) || fail "the installer changed the entry while the program ran"
active "$form1" || fail "the program from the Start menu: Form1 not active"
click "$form1" 357 300
x_gone Form1 || fail "Kilép left Form1"
"$WINESERVER" --wait
say "installer and uninstaller refused while the program ran (exit code 2)"

# The upgrade: into the folder there is, one copy, one entry, one shortcut.
run_installer "$upgrade" /S || fail "the upgrade failed ($?)"
[ -f "$installed/veletlen.exe" ] || fail "the upgrade left nothing in $folder"
[ ! -e "$drive_c/Program Files/Veletlen" ] || fail "the upgrade installed a second copy in Program Files"
copies=$(find "$drive_c" -iname 'veletlen.exe' -not -path '*/windows/*' | wc -l)
uninstallers=$(find "$drive_c" -iname 'Uninstall.exe' | wc -l)
shortcuts=$(find "$drive_c" -iname '*.lnk' -ipath '*start menu*' | wc -l)
[ "$copies" -eq 1 ] && [ "$uninstallers" -eq 1 ] && [ "$shortcuts" -eq 1 ] \
    || fail "after the upgrade: $copies programs, $uninstallers uninstallers, $shortcuts shortcuts"
grep -qxF "DisplayVersion=$later" <(entry) || fail "the upgrade did not change the entry's version"
[ "$("$WINE64" reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' 2>/dev/null | tr -d '\r' | grep -ci 'letlen')" -eq 1 ] \
    || fail "more than one entry in Programs and Features"
say "upgraded to $later in $folder: one program, one uninstaller, one shortcut, one entry"

# The uninstaller copies itself away and runs from there: wait for it all.
run_installer "$installed/Uninstall.exe" /S || fail "the uninstaller failed ($?)"
find "$drive_c" -print | sort >"$work/after-uninstall"
# Captured first: under pipefail, diff's own status (1 when the lists
# differ at all) would decide the test of the pipeline.
changed=$(diff "$work/before-install" "$work/after-uninstall" | grep -v -iE '/(temp|windows)(/|$)' | grep '^[<>]' || true)
if [ -n "$changed" ]; then
    echo "$changed"
    fail "the uninstaller left or took the paths above"
fi
# Nor a key or value anywhere that names the program, beyond what Wine
# itself noted of the runs before the installation.
regedit_all "$work/registry-after"
grep -i -E 'v(e|é)letlen' "$work/registry-before" >"$work/named-before" || true
left=$(grep -i -E 'v(e|é)letlen' "$work/registry-after" | grep -vxF -f "$work/named-before" || true)
if [ -n "$left" ]; then
    echo "$left"
    fail "the uninstaller left the registry entries above"
fi
say "uninstalled: no file, folder or registry key left"
say "done in $(($(date +%s) - started)) s"
