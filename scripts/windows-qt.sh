#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Qt for Windows, built here: a static qtbase from Debian's own source
# package (the version of the installed host Qt), cross-compiled with the
# mingw-w64 posix compilers. It lands in a cache folder named by a key of the
# Qt version, the configure line, the compilers and the toolchain file, and
# is reused while that folder is complete. Prints the folder's path as the
# last line of its standard output; on standard error, what it is doing,
# twice a minute while it builds or waits for another run's build. The
# build's own output goes to qt-windows-KEY.log beside the folder, shown in
# part when it fails and removed when it succeeds.
#
# Environment: VELETLEN_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/veletlen),
# JOBS (default half the processors: the machine is shared).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${VELETLEN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veletlen}
jobs=${JOBS:-$((($(nproc) + 1) / 2))}
toolchain=$root/cmake/mingw-w64-x86_64.cmake

# The host Qt's moc, rcc and uic generate code for the Windows Qt: the two
# must be the same version, so the source is the host Qt's own.
qt_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)
# Debian keeps the host Qt's CMake packages in the multiarch folder.
host_cmake_dir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake

# Only what the program and its tests use; no OpenGL (the raster engine
# draws), no accessibility bridge beyond Windows' own, no network or SQL.
configure_args=(
    -release -static -static-runtime
    -platform linux-g++ -xplatform win32-g++
    -nomake examples -nomake tests
    -no-opengl -no-dbus -no-zstd -no-openssl -no-icu
    -qt-zlib -qt-libpng -no-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre -qt-doubleconversion
    -no-feature-sql -no-feature-network -no-feature-printsupport -no-feature-concurrent
    -no-feature-androiddeployqt
    # Debian's source leaves out the Wintab header (Files-Excluded).
    -no-feature-tabletevent
)
key_text=$(
    # What the folder holds besides Qt itself (licences/ since layout 2).
    echo "layout 2"
    printf '%s\n' "$qt_version" "${configure_args[@]}"
    x86_64-w64-mingw32-g++-posix --version | head -n 1
    dpkg-query -W -f='${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
    cat "$toolchain"
)
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
prefix=$cache/qt-windows-$key

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

log=$cache/qt-windows-$key.log
# report DOING: every 30 s, DOING and how far the build in $log has got
# (ninja's steps, or the last line of what came before them).
report() {
    local since=$SECONDS last
    while true; do
        # Its own descriptors elsewhere: a reader of this script's output
        # never waits for a sleep left behind.
        sleep 30 >/dev/null 2>&1
        last=$(tail -c 2000 "$log" 2>/dev/null | tr '\r' '\n' | grep -v '^[[:space:]]*$' | tail -n 1 | cut -c 1-100) || true
        if [[ $last =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
            last="step ${BASH_REMATCH[1]} of ${BASH_REMATCH[2]} ($((100 * BASH_REMATCH[1] / BASH_REMATCH[2])) %)"
        fi
        echo "windows-qt: $1, $((SECONDS - since)) s: ${last:-nothing logged yet}" >&2
    done
}
reporter=
start_report() {
    report "$1" &
    reporter=$!
}
stop_report() {
    if [ -n "$reporter" ]; then
        kill "$reporter" 2>/dev/null || true
        wait "$reporter" 2>/dev/null || true
    fi
    reporter=
}
trap stop_report EXIT
# logged COMMAND...: COMMAND's output to $log; its end shown if it fails.
logged() {
    "$@" >>"$log" 2>&1 || {
        local status=$?
        stop_report
        echo "windows-qt: failed ($status): $*; the end of $log:" >&2
        tail -n 40 "$log" >&2
        return "$status"
    }
}

mkdir -p "$cache"
# One build per key at a time; the second caller waits and reuses it.
exec 9>"$cache/qt-windows-$key.lock"
if ! flock -n 9; then
    echo "windows-qt: waiting for another run's build of $prefix" >&2
    start_report "waiting for another run's build"
    flock 9
    stop_report
fi
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

started=$(date +%s)
work=$cache/qt-windows-$key.work
rm -rf "$work" "$prefix"
: >"$log"
mkdir -p "$work"/apt/lists/partial "$work"/apt/cache/archives/partial "$work"/apt/parts

# The source through a source list of its own: the machine's apt settings
# and lists stay as they are.
# The running release's: that is where the host Qt's version comes from.
signed_by=/usr/share/keyrings/debian-archive-keyring.gpg
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}")
cat >"$work/apt/sources.list" <<EOF
deb-src [signed-by=$signed_by] http://deb.debian.org/debian $codename main
deb-src [signed-by=$signed_by] http://deb.debian.org/debian-security $codename-security main
deb-src [signed-by=$signed_by] http://deb.debian.org/debian $codename-updates main
EOF
apt_private=(
    -o Dir::Etc::SourceList="$work/apt/sources.list"
    -o Dir::Etc::SourceParts="$work/apt/parts"
    -o Dir::State::Lists="$work/apt/lists"
    -o Dir::Cache="$work/apt/cache"
    -o APT::Sandbox::User=root
)
echo "windows-qt: fetching the source of qt6-base $qt_version (log: $log)" >&2
start_report "fetching the source"
logged apt-get "${apt_private[@]}" update
(cd "$work" && logged apt-get "${apt_private[@]}" source "qt6-base=$qt_version")
stop_report
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)

# The toolchain file goes with the build: the Qt CMake packages refer to it
# by path, and the tree that built them need not stay.
mkdir -p "$prefix"
cp "$toolchain" "$prefix/mingw-w64-x86_64.cmake"

echo "windows-qt: configuring into $prefix" >&2
configure_started=$(date +%s)
mkdir -p "$work/build"
start_report "configuring"
(cd "$work/build" && logged "$source_dir/configure" -prefix "$prefix" "${configure_args[@]}" \
    -qt-host-path /usr -- -G Ninja -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir")
stop_report
build_started=$(date +%s)
echo "windows-qt: building with $jobs jobs" >&2
start_report "building"
logged cmake --build "$work/build" --parallel "$jobs"
logged cmake --install "$work/build"
stop_report
finished=$(date +%s)
echo "windows-qt: configure $((build_started - configure_started)) s, build and install $((finished - build_started)) s, all $((finished - started)) s" >&2

# The licences that go with a program Qt is linked into: Qt's own, those of
# the libraries built into it, and Debian's list of which is whose.
licences=$prefix/licenses/qtbase
mkdir -p "$licences"
cp -r "$source_dir/LICENSES" "$source_dir/debian/copyright" "$licences/"
(cd "$source_dir" && find src/3rdparty -mindepth 2 -maxdepth 2 -type f \
    \( -iname '*licen[cs]e*' -o -iname 'copying*' -o -name qt_attribution.json \) \
    -exec cp --parents {} "$licences/" \;)
echo "$qt_version" >"$licences/debian-source-version"

printf '%s\n' "$key_text" >"$prefix/.key"
rm -rf "$work" "$log"
touch "$prefix/.complete"
echo "$prefix"
