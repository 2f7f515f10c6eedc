#!/usr/bin/env bash
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up and builds (scripts/setup.sh), runs the fast checks of
# scripts/checks/ (numbered below 50), every test registered with CTest, then
# the slow checks, each group in name order: those that time nothing and
# drive no window ("test.sh: beside" in their text) beside the others.
# The packages go in in three groups (scripts/debian-packages.txt): what
# Qt for Windows is built with, what the builds need, the rest; the
# builds of build/ and build-asan/ run while the rest installs.
#
# Two long jobs run beside the rest at a low priority, so that they take
# only what the tests leave of the processors: clang-tidy (checks/12-tidy.sh)
# beside the CTest suite and the slow checks, its report shown after
# theirs; and Qt for
# Windows (scripts/windows-qt.sh, minutes when not cached) and the
# program's cross-build, as an idle task, from the moment the packages
# that Qt is built with are there (the list's first group, installed
# first). The checks that cross-build for Windows come last of the slow
# ones, to give it the most time, and wait for it. A step that is quiet
# for 30 s gets a line saying that it is still running; each says how long
# it took. Any failure, also of a job in the background, fails the
# command; a job still running when it ends is ended.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shopt -s nullglob
checks=("$root"/scripts/checks/[0-9][0-9]-*.sh)
for check in "$root"/scripts/checks/*.sh; do
    [[ " ${checks[*]} " == *" $check "* ]] || { echo "test: ${check#"$root"/} has no NN- number" >&2; exit 1; }
done
tidy=$root/scripts/checks/12-tidy.sh
work=$(mktemp -d)
started=$SECONDS

# Background jobs, each in a process group of its own (setsid), so that
# all of it can be ended at once: job_pid[ID], and what it is, job_name[ID].
declare -A job_pid=() job_name=()
stop_jobs() {
    local id
    for id in "${!job_pid[@]}"; do
        kill -TERM -- "-${job_pid[$id]}" 2>/dev/null || true
        wait "${job_pid[$id]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop_jobs EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# background ID NAME COMMAND...: COMMAND on its way.
background() {
    job_name[$1]=$2
    (exec setsid "${@:3}" </dev/null) &
    job_pid[$1]=$!
}
# finish ID: waits for job ID, saying so twice a minute, and fails as it
# did; then its time since the start of the command.
finish() {
    local id=$1 since=$SECONDS next=30 status=0
    while kill -0 "${job_pid[$id]}" 2>/dev/null; do
        sleep 1
        if ((SECONDS - since >= next)); then
            echo "test: waiting for ${job_name[$id]}, $((SECONDS - since)) s"
            next=$((next + 30))
        fi
    done
    wait "${job_pid[$id]}" || status=$?
    unset "job_pid[$id]"
    if ((status)); then
        echo "test: ${job_name[$id]} failed" >&2
        return "$status"
    fi
    echo "test: ${job_name[$id]}: ready $((SECONDS - started)) s after the start, $((SECONDS - since)) s waited for"
}

# collect ID TITLE LOG: waits for job ID (finish), then shows its LOG under
# TITLE; fails as the job did.
collect() {
    local status=0
    echo "== $2"
    finish "$1" || status=$?
    cat "$3"
    return "$status"
}

# relay STEP: passes its input on; after 30 s without a line, one saying
# that STEP is still running.
relay() {
    local since=$SECONDS line partial='' status
    while true; do
        status=0
        IFS= read -r -t 30 line || status=$?
        if ((status == 0)); then
            printf '%s\n' "$partial$line"
            partial=''
        elif ((status > 128)); then
            partial+=$line
            echo "test: $1 still running, $((SECONDS - since)) s"
        else
            [ -z "$partial$line" ] || printf '%s\n' "$partial$line"
            return 0
        fi
    done
}
# step NAME COMMAND...: COMMAND through relay, then its time.
step() {
    local name=$1 since=$SECONDS status=0
    shift
    "$@" 2>&1 | relay "$name" || status=$?
    if ((status)); then
        echo "test: $name failed after $((SECONDS - since)) s" >&2
        exit "$status"
    fi
    echo "test: $name: $((SECONDS - since)) s"
}

# What Qt for Windows is built with first, so that its build (below) goes on
# while the rest installs.
step "the packages for Qt for Windows" "$root/scripts/setup.sh" --packages-only --first
# The slow checks in name order, those that cross-build for Windows last;
# those marked "test.sh: beside" (they time nothing and drive no window)
# beside the others.
slow=() needs_qt=() beside=()
for check in "${checks[@]}"; do
    number=$(basename "$check")
    ((10#${number%%-*} >= 50)) || continue
    if grep -qE 'windows-(qt|build)\.sh' "$check"; then
        needs_qt+=("$check")
    elif grep -qx '# test.sh: beside.*' "$check"; then
        beside+=("$check")
    else
        slow+=("$check")
    fi
done
# Only for those checks: Qt for Windows, then the program's cross-build
# in build-windows/ (scripts/windows-build.sh), which the check then finds
# done. Scheduled as idle (SCHED_IDLE): it runs only where a processor has
# nothing else to do, and a test that wakes up takes that processor at
# once; so it can have as many jobs as processors. The Qt build's lines go
# out as they come; the cross-build's only when it fails.
# The cross-build waits for the rest of the packages (Wine among them).
# shellcheck disable=SC2016 # expanded by the job's own shell
prebuild='"$1/scripts/windows-qt.sh" >/dev/null
while [ ! -e "$3" ]; do sleep 1; done
"$1/scripts/windows-build.sh" >"$2" 2>&1 || { tail -n 60 "$2"; echo "test: scripts/windows-build.sh failed"; exit 1; }'
if ((${#needs_qt[@]})); then
    background qt "Qt for Windows and the Windows build" nice -n 19 chrt --idle 0 \
        env JOBS="${JOBS:-$(nproc)}" bash -euo pipefail -c "$prebuild" prebuild "$root" "$work/windows-build.log" \
        "$work/packages-installed"
fi
step "the packages to build with" "$root/scripts/setup.sh" --packages-only --build
# The builds beside the rest of the packages' install, which leaves the
# processors free: build/, then build-asan/, where the sanitizers' and the
# fuzzers' checks then find nothing to do. Their lines come after the
# packages'.
# shellcheck disable=SC2016 # expanded by the job's own shell
builds='"$1/scripts/setup.sh" --build-only
"$1/scripts/build-asan.sh"'
background build "the builds" bash -euo pipefail -c "$builds" builds "$root" >"$work/build.log" 2>&1
step "the packages" "$root/scripts/setup.sh" --packages-only
touch "$work/packages-installed"
collect build "the builds of build/ and build-asan/ (beside the packages)" "$work/build.log"
# Below the tests, above Qt for Windows: the slow checks wait for it.
[ ! -f "$tidy" ] || background tidy clang-tidy nice -n 10 bash "$tidy" >"$work/tidy.log" 2>&1

run_check() {
    echo "== ${1#"$root"/}"
    step "${1#"$root"/}" bash "$1"
}
for check in "${checks[@]}"; do
    number=$(basename "$check")
    if ((10#${number%%-*} < 50)) && [ "$check" != "$tidy" ]; then run_check "$check"; fi
done
suite() { (cd "$root" && ctest --preset default --parallel "$(nproc)"); }
step "the CTest suite" suite
# Beside the other slow checks, as idle tasks like Qt for Windows: they
# take only the processors that the tests leave. Their output comes after
# those checks'.
for check in "${beside[@]}"; do
    background "$check" "${check#"$root"/}" nice -n 19 chrt --idle 0 bash "$check" >"$work/$(basename "$check").log" 2>&1
done
for check in "${slow[@]}"; do
    run_check "$check"
done
if [ -n "${job_pid[tidy]:-}" ]; then
    collect tidy "${tidy#"$root"/} (beside the CTest suite and the checks above)" "$work/tidy.log"
fi
for check in "${beside[@]}"; do
    collect "$check" "${check#"$root"/} (beside the slow checks above)" "$work/$(basename "$check").log"
done
for check in "${needs_qt[@]}"; do
    if [ -n "${job_pid[qt]:-}" ]; then
        echo "== Qt for Windows and the Windows build (in the background since the packages were there)"
        finish qt
    fi
    run_check "$check"
done
echo "test: all passed in $((SECONDS - started)) s"
