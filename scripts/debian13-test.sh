#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# From a Debian 12 machine, the builds and the CTest suites on Debian 13:
# in the root of scripts/debian13-root.sh, the working tree's files (those
# git tracks and those it does not ignore) are built in build/ and
# build-asan/, kept there between runs, then the CTest suite of each runs
# (the sanitized one as scripts/checks/80-sanitizers.sh runs it), and the
# format and tidy checks with Debian 13's Clang tools. Inside
# its own pid, mount and network namespaces: its X servers, compositors,
# buses and screen readers neither see nor meet the machine's own, and all
# of it ends with the command.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)

target=$("$root/scripts/debian13-root.sh" | tail -n 1)
tree=$target/src/veletlen
since=$SECONDS
"${as_root[@]}" mkdir -p "$tree"
# The builds stay; everything else is laid anew, times kept, so that only
# what changed is built again.
"${as_root[@]}" find "$tree" -mindepth 1 -maxdepth 1 ! -name build ! -name build-asan -exec rm -rf {} +
(cd "$root" && git ls-files -z --cached --others --exclude-standard | xargs -0 -r stat --printf '%n\0' 2>/dev/null \
    | tar --create --null --no-recursion --files-from=-) | "${as_root[@]}" tar --extract --directory "$tree"
echo "debian13: the tree laid in $((SECONDS - since)) s"

# What runs inside, as root of the namespaces: its own /proc, /tmp, /run
# and /dev/shm, the loopback device up, then in the root a clean
# environment.
# shellcheck disable=SC2016 # expanded by the inner shell
inside='ip link set lo up
mount -t proc proc "$1/proc"
mount --rbind /dev "$1/dev"
mount -t tmpfs shm "$1/dev/shm"
mount -t sysfs sys "$1/sys"
mount -t tmpfs tmp "$1/tmp"
mount -t tmpfs run "$1/run"
exec chroot "$1" env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin \
    LANG=C.UTF-8 CI="${CI:-}" XDG_RUNTIME_DIR=/run/user bash -euo pipefail -c "$2"'
# shellcheck disable=SC2016 # expanded in the root
suites='mkdir -m 700 /run/user
cd /src/veletlen
echo "debian13: $(. /etc/os-release && echo "$PRETTY_NAME"), Qt $(dpkg-query -W -f="\${Version}" qt6-base-dev)"
scripts/setup.sh --build-only
echo "== debian13: scripts/checks/10-format.sh"
bash scripts/checks/10-format.sh
scripts/build-asan.sh
echo "== debian13: the CTest suite"
ctest --preset default --parallel "$(nproc)"
echo "== debian13: the sanitized CTest suite"
ctest --preset asan --parallel "$(nproc)"
echo "== debian13: scripts/checks/12-tidy.sh"
bash scripts/checks/12-tidy.sh'
"${as_root[@]}" env CI="${CI:-}" unshare --mount --pid --net --fork --kill-child \
    bash -euo pipefail -c "$inside" inside "$target" "$suites"
echo "debian13: passed in $((SECONDS - since)) s"
