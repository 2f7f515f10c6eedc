#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian 13 root for testing there from a Debian 12 machine: debootstrap's
# minimal system with the packages of scripts/debian-packages.txt that the
# builds and the CTest suites need (those above "# -- the checks"). It lands
# in a cache folder named by a key of those packages and of the layout below, and is
# reused while that folder is complete; a root of another key is removed
# once the new one is made. Prints the root's path as the last line of its
# standard output; what it does goes to standard error, the long steps'
# output to debian13-KEY.log beside the root (shown in part on failure).
#
# Environment: VELETLEN_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/veletlen).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${VELETLEN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veletlen}
mirror=http://deb.debian.org/debian
list=$root/scripts/debian-packages.txt

packages=$(sed '/^# -- the checks$/,$d' "$list" | grep -vE '^[[:space:]]*(#|$)')
# What the root holds besides the packages: raise it when what this script
# makes changes.
layout=1
key=$({ echo "layout $layout"; echo "$packages"; } | sha256sum | cut -c1-16)
target=$cache/debian13-$key
if [ -f "$target/.complete" ]; then
    echo "$target"
    exit 0
fi

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
mkdir -p "$cache"
exec 9>"$cache/debian13.lock"
flock 9
# Another run may have made it while this one waited.
if [ -f "$target/.complete" ]; then
    echo "$target"
    exit 0
fi
command -v debootstrap >/dev/null || {
    echo "debian13-root: installing debootstrap" >&2
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y \
        --no-install-recommends debootstrap >&2
}

log=$cache/debian13-$key.log
work=$target.work
: >"$log"
failed() {
    echo "debian13-root: $1 failed; the end of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
}
"${as_root[@]}" rm -rf "$work"
since=$SECONDS
echo "debian13-root: debootstrap trixie (log: $log)" >&2
"${as_root[@]}" debootstrap --variant=minbase trixie "$work" "$mirror" >>"$log" 2>&1 || failed debootstrap
"${as_root[@]}" tee "$work/etc/apt/sources.list" >/dev/null <<EOF
deb $mirror trixie main
deb $mirror trixie-updates main
deb http://deb.debian.org/debian-security trixie-security main
EOF
# No services start inside (policy-rc.d), and no documentation lands.
printf '#!/bin/sh\nexit 101\n' | "${as_root[@]}" tee "$work/usr/sbin/policy-rc.d" >/dev/null
"${as_root[@]}" chmod 755 "$work/usr/sbin/policy-rc.d"
printf 'path-exclude /usr/share/doc/*\npath-include /usr/share/doc/*/copyright\npath-exclude /usr/share/man/*\n' \
    | "${as_root[@]}" tee "$work/etc/dpkg/dpkg.cfg.d/excludes" >/dev/null
"${as_root[@]}" cp /etc/resolv.conf "$work/etc/resolv.conf"
echo "debian13-root: installing $(wc -w <<<"$packages") packages, $((SECONDS - since)) s after the start" >&2
# shellcheck disable=SC2086,SC2016 # one word a package; expanded by the inner shell
"${as_root[@]}" unshare --mount --pid --fork bash -euc '
    mount -t proc proc "$1/proc"
    mount --rbind /dev "$1/dev"
    mount -t sysfs sys "$1/sys"
    chroot "$1" apt-get update
    chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${@:2}"
    chroot "$1" apt-get clean' root "$work" $packages >>"$log" 2>&1 || failed "the packages' install"
echo "debian13-root: ready, $((SECONDS - since)) s" >&2

for old in "$cache"/debian13-*; do
    [ "$old" = "$work" ] || [ ! -d "$old" ] || "${as_root[@]}" rm -rf "$old"
done
"${as_root[@]}" rm -f "$log"
"${as_root[@]}" mv "$work" "$target"
"${as_root[@]}" touch "$target/.complete"
echo "$target"
