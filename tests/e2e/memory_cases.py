#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The program's resident memory over many showings of the dialog on the
Wayland desktops (desktops.py): opened with Space on "Intervallum
beállítás", as from the keyboard, and closed with "Mégsem". After a
warm-up, 400 showings ask for at most one activation token each, every one
destroyed once used, and may grow resident memory by at most 2 MiB, as on
X11: a figure compared with a bound, not a timing. Qt 6.4's Wayland plugin
asked for a token on every focus change and destroyed none: 193,600 tokens
and some 22 MiB more over those 400 showings (app/WaylandActivation.cpp).

On mutter the memory bound is not applied: there Qt draws the window
frames, and Qt 6.4's frame code keeps an image of every showing's frame
(QWaylandAbstractDecoration::contentImage, some 9 KiB a showing as
heaptrack counts it), which the program cannot release; resident memory
grew by 0.5 to 3.2 MiB over 300 to 400 showings from run to run, as freed memory
from the start-up is used up or not. Its figure is printed all the same.
Named DESKTOP_dialog_memory:

    memory_cases.py sway_dialog_memory --program build/app/veletlen --forms forms --out DIR
"""

import os
import re
import sys

from desktop_cases import DesktopApp
from desktops import KWin, Mutter, Sway
from harness import check, on, run_cases, wait_for
from program import DIALOG

WARM_UP = 40
SHOWINGS = 400
MOST_GROWTH = 2 * 1024 * 1024
TOKEN_ASKED = re.compile(r"-> xdg_activation_v1@\d+\.get_activation_token\(")
TOKEN_DESTROYED = re.compile(r"-> xdg_activation_token_v1@\d+\.destroy\(\)")


def resident(pid):
    with open(f"/proc/{pid}/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE")


def dialog_memory(s, most_growth):
    app = DesktopApp(s)

    def showing():
        # Each step waits for the desktop's answer: Space goes to the main
        # window's focused button only while that window has the keys.
        s.key("space")
        app.dialog = s.accessible_window(DIALOG)
        wait_for("the dialog active", lambda: app.active(app.dialog))
        app.press("Form2", "Button2")
        wait_for("the main window active again", lambda: app.active(app.main))

    for _ in range(WARM_UP):
        showing()
    before, log = resident(s.app.pid), s.protocol()
    asked, destroyed = len(TOKEN_ASKED.findall(log)), len(TOKEN_DESTROYED.findall(log))
    for _ in range(SHOWINGS):
        showing()
    after, log = resident(s.app.pid), s.protocol()
    asked, destroyed = len(TOKEN_ASKED.findall(log)) - asked, len(TOKEN_DESTROYED.findall(log)) - destroyed
    growth = after - before
    if "ASAN_OPTIONS" in os.environ:
        # AddressSanitizer keeps freed memory in quarantine: its growth says
        # nothing here (LeakSanitizer checks the leaks at the end).
        most_growth = None
    print(f"{s.NAME}: {SHOWINGS} showings after {WARM_UP}: resident memory {before / 2**20:.1f} -> "
          f"{after / 2**20:.1f} MiB ({growth / 1024:+.0f} KiB); activation tokens asked {asked}, destroyed {destroyed}")
    check(most_growth is None or growth <= most_growth,
          f"resident memory grew by {growth / 1024:.0f} KiB over {SHOWINGS} showings (at most {most_growth} bytes)")
    check(asked <= SHOWINGS, f"{asked} activation tokens asked for over {SHOWINGS} showings")
    # The last may still wait for the compositor's answer.
    check(destroyed >= asked - 1, f"{asked} activation tokens asked for, {destroyed} destroyed")


def each_desktop(desktop, most_growth):
    return on(desktop)(lambda s: dialog_memory(s, most_growth))


for _name, _desktop, _most_growth in (("mutter", Mutter, None), ("kwin", KWin, MOST_GROWTH),
                                      ("sway", Sway, MOST_GROWTH)):
    globals()[f"case_{_name}_dialog_memory"] = each_desktop(_desktop, _most_growth)


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
