#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Sourced: a Wine of its own for the Windows build and its tests.
#
# start_wine makes a private, empty WINEPREFIX (64-bit, no Mono or Gecko
# to offer, no debug channels) with Wine's own fonts in its Fonts folder, as
# Windows has its own there, and exports what Wine reads; stop_wine ends
# that prefix's wineserver with everything it runs and removes the prefix.
# WINE64 is Wine's 64-bit loader, the emulator the Windows build runs its
# programs through.
#
# hold_wine keeps the prefix's own Windows processes (services.exe,
# explorer.exe and the rest) running until release_wine ends them with the
# wineserver. Otherwise the first program of a run starts them, with its
# standard output and error, and they end only a few seconds after the
# last program: a CTest run, which waits for a test's output to close,
# counted the whole suite's time against its first tests.

WINE64=${WINE64:-/usr/lib/wine/wine64}
WINESERVER=${WINESERVER:-/usr/lib/wine/wineserver}
WINE_PRIVATE_PREFIX=

start_wine() {
    WINE_PRIVATE_PREFIX=$(mktemp -d "${TMPDIR:-/tmp}/veletlen-wine.XXXXXX")
    export WINEPREFIX=$WINE_PRIVATE_PREFIX WINEARCH=win64 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=" WINESERVER
    # Qt's messages on standard error, not the debugger's channel (Wine
    # hands WINEQT_* on as QT_*).
    export WINEQT_FORCE_STDERR_LOGGING=1
    "$WINE64" wineboot --init >/dev/null 2>&1
    "$WINESERVER" --wait
    # Debian's fonts-wine: the bitmap MS Sans Serif, Tahoma and the rest of
    # the faces Windows programs expect. Wine reads them only from there.
    local fonts=/usr/share/wine/fonts
    if [ ! -f "$fonts/sserife.fon" ] || [ ! -f "$fonts/tahoma.ttf" ]; then
        echo "wine: no fonts in $fonts (Debian package fonts-wine)" >&2
        return 1
    fi
    cp "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
    # Registered as Windows registers its own: GDI finds any file in the
    # folder, DirectWrite (Qt's font database since 6.8) only those named
    # in the registry, which wineboot did before they were there. Only the
    # outline faces: Wine's .ttf versions of the bitmap faces have no
    # outlines, though DirectWrite would call them scalable, and Windows
    # has its bitmap faces as .fon files, which wineboot registered.
    local reg=$WINEPREFIX/drive_c/windows/temp/fonts.reg face
    {
        printf 'REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts]\r\n'
        for face in Tahoma=tahoma 'Tahoma Bold=tahomabd' Marlett=marlett Symbol=symbol Webdings=webdings \
            Wingdings=wingding; do
            printf '"%s (TrueType)"="%s.ttf"\r\n' "${face%%=*}" "${face#*=}"
        done
    } >"$reg"
    "$WINE64" regedit /S 'C:\windows\temp\fonts.reg' >/dev/null 2>&1
    "$WINESERVER" --wait
    rm -f "$reg"
}

hold_wine() {
    # A wineserver that never ends of itself leaves them running too; one
    # still up from an earlier program ends first (it lingers for seconds).
    "$WINESERVER" --wait
    "$WINESERVER" -p
    "$WINE64" cmd.exe /c exit </dev/null >/dev/null 2>&1
}

release_wine() {
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" --wait 2>/dev/null || true
}

stop_wine() {
    if [ -n "$WINE_PRIVATE_PREFIX" ]; then
        WINEPREFIX=$WINE_PRIVATE_PREFIX "$WINESERVER" --kill 2>/dev/null || true
        WINEPREFIX=$WINE_PRIVATE_PREFIX "$WINESERVER" --wait 2>/dev/null || true
        rm -rf "$WINE_PRIVATE_PREFIX"
    fi
    WINE_PRIVATE_PREFIX=
}
