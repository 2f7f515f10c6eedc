#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Qt 6.4.2's race as a Wayland window closes (application/WaylandFrameSync.h), and
its end. The program, with a wrapper that widens the race loaded into it
(close_race_widener.cpp), closes the dialog (Mégsem, and Ok on an empty
bound), the error box and, at the end of each run, the main window (Kilép),
each by Space on its button as a hand presses it: the button is drawn
pressed and sent, and the release a moment later closes. First
with the program's wait switched off, run after run until one dies (hardly
one gets through): the race is there to be seen; then with it, where
no run may die. One case per compositor:

    close_race.py weston --program build/app/veletlen --forms forms --out DIR

VELETLEN_CLOSE_RACE_WIDENER names the wrapper; VELETLEN_CLOSE_RACE_FIXED=1
(a Qt with the fix, the wait compiled out) leaves only the runs that may
not die.
"""

import os
import random
import subprocess
import sys

from desktops import KWin, Mutter, Sway
from harness import Failure, WaylandSession, check, on, role, run_cases, wait_for
from program import CAPTION, CAPTIONS, DIALOG, MAIN, descendants

# A run closes the dialog 2 * ROUNDS times, the error box ROUNDS times and
# the main window once.
ROUNDS = 4
RUNS = 4
# Without the wait every run of 120 died (15 a desktop, both builds), within
# two to four closes on average: a death within this many is certain.
MOST_RUNS_TO_DIE = 20
# The compositors' processes (harness.py, desktops.py), by their logs' names.
COMPOSITORS = ("weston", "kwin", "sway", "mutter")


class Run:
    """One start of the program, driven by keys, read on the accessibility bus."""

    def __init__(self, s, env):
        self.s = s
        s.start_program(env)
        self.main = s.accessible_window(MAIN)
        wait_for("Form1 active", lambda: self.active(self.main))
        # The keys typed on the X server go to the compositor's window.
        if hasattr(s, "output"):
            s.x("xdotool", "windowactivate", "--sync", str(s.output), must=True)
        else:
            x0, y0, x1, _ = s.view(MAIN)
            s.click_output((x0 + x1) // 2, y0 + 12)  # weston: the title bar Qt draws

    def states(self, accessible):
        accessible.clear_cache()
        return accessible.getState().getStates()

    def active(self, accessible):
        return self.s.pyatspi.STATE_ACTIVE in self.states(accessible)

    def focused(self, accessible):
        return self.s.pyatspi.STATE_FOCUSED in self.states(accessible)

    def child(self, window, kind, name):
        def probe():
            window.clear_cache()
            return next((c for c in window if c is not None and role(c) == kind and c.name == name), None)
        return wait_for(f"a {kind} {name!r} in {window.name!r}", probe)

    def press_space(self):
        # Let go within 15 ms: the compositor's answer to the pressed
        # button's frame comes about then. Held 30 ms and more, the race
        # showed on sway only now and then.
        # One xdotool for both, so that starting it adds nothing between.
        self.s.x("xdotool", "keydown", "space", "sleep", f"{random.uniform(0.0, 0.015):.4f}", "keyup", "space",
                 must=True)

    def gone(self, window, what):
        wait_for(f"{what} closed", lambda: self.s.pyatspi.STATE_SHOWING not in self.states(window))

    def open_dialog(self):
        self.child(self.main, "push button", CAPTIONS["Form1"]["Button1"]).queryAction().doAction(0)
        dialog = self.s.accessible_window(DIALOG)
        edit1 = self.child(dialog, "text", CAPTIONS["Form2"]["Label1"])
        wait_for("the dialog active with Form2.Edit1 focused",
                 lambda: self.active(dialog) and self.focused(edit1))
        return dialog

    def cancel(self):
        dialog = self.open_dialog()
        self.s.key("Tab", "Tab", "Tab")  # to Mégsem
        self.press_space()
        self.gone(dialog, "the dialog (Mégsem)")

    def error(self):
        dialog = self.open_dialog()
        self.s.key("ctrl+a", "BackSpace", "Tab", "Tab")  # no lower bound; to Ok
        self.press_space()
        self.gone(dialog, "the dialog (Ok)")
        box = self.s.accessible_window(CAPTION)
        # Active a moment before its button has the focus.
        wait_for("the error box active with its button focused", lambda: self.active(box) and any(
            self.focused(a) for a in descendants(box) if role(a) == "push button"))
        self.press_space()
        self.gone(box, "the error box")

    def exit(self):
        wait_for("Form1 active again", lambda: self.active(self.main))
        kilep = self.child(self.main, "push button", CAPTIONS["Form1"]["Button3"])
        kilep.queryComponent().grabFocus()
        wait_for("Kilép focused", lambda: self.focused(kilep))
        self.press_space()
        try:
            code = self.s.app.wait(10.0)
        except subprocess.TimeoutExpired:
            try:
                shown = self.s.pyatspi.STATE_SHOWING in self.states(self.main)
            except Exception as error:  # the program gone from the bus
                shown = f"unknown ({error})"
            raise Failure(f"within 10 s, never: the program ended after Kilép (the main window shown: {shown})") \
                from None
        check(code == 0, f"exit code {code} after Kilép")


def runs(s, env, most):
    """Runs of the program, up to `most`, until one dies: (runs, closes, the
    death or None)."""
    closes = 0
    for run in range(1, most + 1):
        try:
            program = Run(s, env)
            for _ in range(ROUNDS):
                program.cancel()
                closes += 1
                program.error()
                closes += 2
            program.exit()
            closes += 1
        except Exception:
            death = s.program_death(settle=2.0)
            if not death:
                raise
            # A compositor that went away takes the program with it.
            gone = [name for name, process in s.processes if name in COMPOSITORS and process.poll() is not None]
            check(not gone, f"the compositor ended ({', '.join(gone)}), and then {death}")
            return run, closes, death
    return most, closes, None


def race(s):
    env = dict(s.wayland_env, LD_PRELOAD=os.environ["VELETLEN_CLOSE_RACE_WIDENER"])
    # Its log's writes, on both threads, would change the timing.
    env.pop("WAYLAND_DEBUG", None)
    if os.environ.get("VELETLEN_CLOSE_RACE_FIXED") != "1":
        count, closes, death = runs(s, dict(env, VELETLEN_TEST_NO_FRAME_SYNC="1"), MOST_RUNS_TO_DIE)
        check(death, f"without the wait no run died ({count} runs, {closes} closes): the race no longer shows")
        print(f"without the wait: {count} runs, {closes} closes survived, then {death}")
    count, closes, death = runs(s, env, RUNS)
    check(not death, f"with the wait, run {count} of {RUNS} died after {closes} closes: {death}")
    print(f"with the wait: {count} runs, {closes} closes, none died")


@on(WaylandSession)
def case_weston(s):
    race(s)


@on(KWin)
def case_kwin(s):
    race(s)


@on(Sway)
def case_sway(s):
    race(s)


@on(Mutter)
def case_mutter(s):
    race(s)


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
