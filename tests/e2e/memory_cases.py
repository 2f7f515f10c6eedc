#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's resident memory over many showings of the dialog on the
Wayland desktops (desktops.py): opened with Space on "Intervallum
beállítás", as from the keyboard, and closed with "Mégsem". After a
warm-up, 400 showings may grow the memory the program holds by at most
2 MiB, as on X11, and ask for at most one activation token each (to
activate the dialog as it is shown), every one destroyed once used: a
figure compared with a bound, not a timing. The tokens are told apart by
the window each activates, so that a second one a showing, for either
window, fails: Qt 6.8 reports a window's unchanged states on every
configure, which the program once took for a restore of the blocked
main window and answered with a token of its own (800 over 400). What it
holds is glibc's count of bytes in use (malloc_stats, called through gdb);
resident memory is printed beside it, but it also keeps the heap's
high-water mark, which large passing blocks (pictures painted, messages
queued while the machine is busy) raise by 0 to 3.3 MiB from one run to
the next with nothing held behind it (heaptrack). Qt 6.4's Wayland plugin
asked for a token on every focus change and destroyed none: 193,600 tokens
and 12 to 23 MiB more over those 400 showings (application/WaylandActivation.cpp). Named DESKTOP_dialog_memory:

    memory_cases.py sway_dialog_memory --program build/app/veletlen --forms forms --out DIR
"""

import os
import re
import subprocess
import sys

from desktop_cases import DesktopApp
from desktops import KWin, Mutter, Sway
from harness import ID, check, on, run_cases, wait_for
from program import DIALOG

WARM_UP = 40
SHOWINGS = 400
MOST_GROWTH = 2 * 1024 * 1024
TOKEN_ASKED = re.compile(rf"-> xdg_activation_v1{ID}\d+\.get_activation_token\(")
TOKEN_DESTROYED = re.compile(rf"-> xdg_activation_token_v1{ID}\d+\.destroy\(\)")
ACTIVATED = re.compile(rf"-> xdg_activation_v1{ID}\d+\.activate\(\"[^\"]*\", wl_surface{ID}(\d+)\)")
# The program's first window is the main window, which stays.
FIRST_SURFACE = re.compile(rf"get_xdg_surface\(new id xdg_surface{ID}\d+, wl_surface{ID}(\d+)\)")
KEYBOARD = re.compile(rf"wl_keyboard{ID}\d+\.(enter|leave)\(\d+, (?:wl_surface{ID}(\d+)|nil)")
IN_USE = re.compile(r"Total \(incl\. mmap\):\s+system bytes\s+=\s+\d+\s+in use bytes\s+=\s+(\d+)")


def tokens(log):
    """Tokens asked for and destroyed, and the activations done with them:
    of the main window's surface and of others (the dialog's)."""
    first = FIRST_SURFACE.search(log)
    check(first, "the program made no window, by its Wayland log")
    targets = ACTIVATED.findall(log)
    main = sum(1 for surface in targets if surface == first.group(1))
    return len(TOKEN_ASKED.findall(log)), len(TOKEN_DESTROYED.findall(log)), main, len(targets) - main


def resident(pid):
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def in_use(s):
    """The bytes the program's allocations hold, all arenas and mappings:
    malloc_stats writes them to its standard error, which is its log."""
    seen = len(s.program_log())
    gdb = subprocess.run(["gdb", "-p", str(s.app.pid), "-batch", "-nx", "-ex", "call (void) malloc_stats()"],
                         capture_output=True, encoding="utf-8", errors="replace", timeout=120)
    check(gdb.returncode == 0, f"gdb failed: {gdb.stderr[-500:]}")
    total = wait_for("malloc_stats in the program's log", lambda: IN_USE.search(s.program_log()[seen:]))
    return int(total.group(1))


def dialog_memory(s):
    # AddressSanitizer keeps freed memory in quarantine and counts its own:
    # the memory says nothing there (LeakSanitizer checks leaks at the end).
    # The program itself says whether it is built so, not the environment.
    with open(s.program, "rb") as binary:
        sanitized = b"__asan_init" in binary.read()
    held = (lambda: 0) if sanitized else (lambda: in_use(s))
    app = DesktopApp(s)
    main_surface = FIRST_SURFACE.search(s.protocol()).group(1)

    def keyboard_on_main():
        events = KEYBOARD.findall(s.protocol())
        return bool(events) and events[-1] == ("enter", main_surface)

    def showing():
        # Each step waits for the desktop's answer: Space goes to the main
        # window's focused button only while that window has the keys.
        s.key("space")
        app.dialog = s.accessible_window(DIALOG)
        wait_for("the dialog active", lambda: app.active(app.dialog))
        app.press("Form2", "Button2")
        # The Press action clicks a moment after it returns (Qt's
        # animateClick): a Space sent before the dialog has gone can open
        # the next showing for that click to close.
        wait_for("the dialog closed", lambda: s.pyatspi.STATE_SHOWING not in app.states(app.dialog))
        wait_for("the main window active again", lambda: app.active(app.main))
        # Qt makes it active as the dialog goes, before the compositor moves
        # the keyboard: a Space sent in between reaches the dialog's surface.
        wait_for("the keyboard back on the main window", keyboard_on_main)

    for _ in range(WARM_UP):
        showing()
    before, held_before, counted = resident(s.app.pid), held(), tokens(s.protocol())
    for _ in range(SHOWINGS):
        showing()
    after, held_after = resident(s.app.pid), held()
    asked, destroyed, for_main, for_others = (b - a for a, b in zip(counted, tokens(s.protocol())))
    growth = held_after - held_before
    most_growth = None if sanitized else MOST_GROWTH
    held_text = ("not read (AddressSanitizer)" if sanitized else
                 f"{held_before / 2**20:.1f} -> {held_after / 2**20:.1f} MiB ({growth / 1024:+.0f} KiB)")
    print(f"{s.NAME}: {SHOWINGS} showings after {WARM_UP}: bytes in use {held_text}, "
          f"resident memory {before / 2**20:.1f} -> {after / 2**20:.1f} MiB ({(after - before) / 1024:+.0f} KiB); "
          f"activation tokens asked {asked}, destroyed {destroyed}, "
          f"used to activate the main window {for_main}, another window {for_others}")
    check(most_growth is None or growth <= most_growth,
          f"the bytes in use grew by {growth / 1024:.0f} KiB over {SHOWINGS} showings (at most {most_growth} bytes)")
    check(asked <= SHOWINGS and for_main + for_others <= SHOWINGS,
          f"{asked} activation tokens asked for over {SHOWINGS} showings, {for_main} of them used for the "
          f"main window, {for_others} for another")
    # The last may still wait for the compositor's answer.
    check(destroyed >= asked - 1, f"{asked} activation tokens asked for, {destroyed} destroyed")


def each_desktop(desktop):
    return on(desktop)(lambda s: dialog_memory(s))


for _name, _desktop in (("mutter", Mutter), ("kwin", KWin), ("sway", Sway)):
    globals()[f"case_{_name}_dialog_memory"] = each_desktop(_desktop)


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
