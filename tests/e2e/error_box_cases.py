#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The error box answered from the keyboard as fast as keys come, on the
Wayland desktops: Space on "Intervallum beállítás", "abc", Tab Tab Space
(Ok), and Return 0 to 80 ms after Ok, before or as the box comes up and
is activated (again while it stays). Qt 6.4 closes a dialog's platform
window as it is answered but keeps its window; an activation of the box
handled just after the key left Qt's focus window without a platform
window, and handing the activation back to the main window then read
through it in Qt's Wayland plugin (SIGSEGV on mutter, within 29 to 286
boxes in each of 5 runs). BOXES boxes, none may end the program. Named
DESKTOP_quick_answers:

    error_box_cases.py mutter_quick_answers --program build/app/veletlen --forms forms --out DIR
"""

import random
import sys
import time

from close_race import Run
from desktops import Mutter
from harness import Failure, ProgramDied, check, on, run_cases, wait_for
from program import CAPTION, DIALOG

BOXES = 400
# Return again while the box stays: the first may have come before any
# window had the keyboard.
AGAIN_AFTER = 0.3
RESEND_AFTER = 1.0


def shown(s, title):
    app = s.accessible_app()
    app.clear_cache()
    return any(c is not None and c.name == title and c.getState().contains(s.pyatspi.STATE_SHOWING)
               for c in app)


def answer(s, program):
    """One box: the dialog, Ok, Return at once; returns how often Return
    was pressed again."""
    again = 0
    # Space on the main window's focused button until the dialog is up: a
    # Return that came after the box had gone may have opened it already
    # (and one after that pressed Ok again: a box to answer), and a Space
    # sent as the main window takes the keyboard back is lost. Whatever
    # lands in the dialog stays no number.
    sent = [0.0]

    def dialog_up():
        if shown(s, DIALOG):
            return True
        if time.monotonic() - sent[0] > RESEND_AFTER:
            s.key("Return" if shown(s, CAPTION) else "space")
            sent[0] = time.monotonic()
        return False
    wait_for("the dialog shown", dialog_up)
    dialog = s.accessible_window(DIALOG)
    wait_for("the dialog active", lambda: program.active(dialog))
    s.type("abc")
    s.x("xdotool", "key", "Tab", "Tab", "space", "sleep", f"{random.uniform(0.0, 0.08):.3f}", "key", "Return",
        must=True)
    pressed, seen = [time.monotonic()], [False]

    # Once the box has been seen and gone, or none has shown for a while
    # (gone between two looks, or Ok never reached: the dialog is filled
    # again).
    def answered():
        nonlocal again
        if not shown(s, CAPTION):
            return seen[0] or time.monotonic() - pressed[0] > RESEND_AFTER
        seen[0] = True
        if time.monotonic() - pressed[0] > AGAIN_AFTER:
            s.key("Return")
            pressed[0], again = time.monotonic(), again + 1
        return False
    wait_for("the error box answered", answered)
    return again


def quick_answers(s):
    env = dict(s.wayland_env)
    # Its log's writes would change the timing.
    env.pop("WAYLAND_DEBUG", None)
    program = Run(s, env)
    again = 0
    for box in range(1, BOXES + 1):
        try:
            again += answer(s, program)
        except ProgramDied as death:
            raise ProgramDied(f"at error box {box} of {BOXES}: {death}") from None
        except Failure as failure:
            raise Failure(f"at error box {box} of {BOXES}: {failure}") from None
    check(s.app.poll() is None, f"the program ended ({s.app.poll()})")
    print(f"{getattr(s, 'NAME', '') or 'weston'}: {BOXES} error boxes answered, Return pressed again "
          f"{again} times, the program running")


# On mutter, where the answers met the race; KWin, sway and weston took
# 1,200 to 1,300 boxes each without a death before the mend. Another
# desktop is one more line here.
for _name, _desktop in (("mutter", Mutter),):
    globals()[f"case_{_name}_quick_answers"] = on(_desktop)(lambda s: quick_answers(s))


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
