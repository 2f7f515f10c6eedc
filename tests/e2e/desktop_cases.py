#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end cases on the desktops most users run (desktops.py): mutter,
KWin and sway on Wayland, icewm on X11. The same cases on each: a typical
session, a minimised dialog brought back, a click on the blocked main
window then typing, a close request for the blocked main window, the error
box; on icewm, a dialog moved to another workspace. Named DESKTOP_CASE:

    desktop_cases.py mutter_close_request --program build/app/veletlen --forms forms --out DIR
"""

import re
import subprocess
import sys

from desktops import IceWM, KWin, Mutter, Sway
from harness import ID, check, expect_equal, on, role, run_cases, wait_for
from program import CAPTION, DIALOG, MAIN, START_INTERVAL, WaylandApp, check_within, scrubbed_exits


class DesktopApp(WaylandApp):
    """The program on one of these desktops: its windows found on the
    accessibility bus by their texts, where they are by the desktop."""

    def active(self, accessible):
        return self.s.pyatspi.STATE_ACTIVE in self.states(accessible)

    def focus_main(self):
        # Each of these desktops activates the program's first window.
        wait_for("Form1 active", lambda: self.active(self.main))
        # The keys typed on the X server go to the compositor's window.
        if hasattr(self.s, "output"):
            self.s.x("xdotool", "windowactivate", "--sync", str(self.s.output), must=True)

    def open_dialog(self):
        super().open_dialog()
        wait_for("the dialog active", lambda: self.active(self.dialog))
        wait_for("Form2.Edit1 focused", lambda: self.s.pyatspi.STATE_FOCUSED in self.states(self.edit1))

    def main_spot(self):
        """A point of the main window that the dialog does not cover."""
        main, dialog = self.s.view(MAIN), self.s.windows().get(DIALOG, ((0, 0, 0, 0), False))[0]
        inside = lambda box, x, y: box[0] <= x < box[2] and box[1] <= y < box[3]
        spots = [(x, y) for y in range(main[3] - 30, main[1] + 40, -40) for x in range(main[0] + 30, main[2] - 20, 40)
                 if not inside(dialog, x, y)]
        check(spots, f"the dialog {dialog} covers all of the main window {main}")
        return spots[0]

    def dialog_back(self):
        self.s.view(DIALOG)
        wait_for("the dialog active again", lambda: self.active(self.dialog))


def handed_back(app, window):
    """A probe: true once the main window has had the activation and
    `window` has it back (what a press on the main window waits for). The
    main window may hold the keyboard for a few milliseconds only, less than
    a look at the accessibility bus takes: where the program's Wayland log
    is kept, the keyboard leaving a window and entering one again there
    counts as well."""
    had = []
    log = getattr(app.s, "protocol", None)
    start, mark = len(log()) if log else 0, app.s.desktop_mark()
    def probe():
        if app.active(app.main):
            had.append(True)
            return False
        if not had and log and KEYBOARD_BACK.search(log()[start:]):
            had.append(True)
        # mutter 48 gives no press to a modal dialog's owner: it focuses the
        # dialog itself.
        if not had and app.s.answered_for_modal(mark):
            had.append(True)
        return bool(had) and app.active(window)
    return probe


MINIMISE_ASKED = re.compile(rf"-> xdg_toplevel{ID}\d+\.set_minimized\(\)")
KEYBOARD_BACK = re.compile(rf"wl_keyboard{ID}\d+\.leave\(.*\n(?:.*\n)*?.*wl_keyboard{ID}\d+\.enter\(")


def typical_session(s):
    app = DesktopApp(s)
    expect_equal("interval label", app.text(app.label1), START_INTERVAL)
    app.open_dialog()
    s.screenshot(None, f"{s.NAME}-dialog.png")
    s.type("5")
    app.wait_text("Form2.Edit1", app.edit1, "5")
    s.key("Tab")
    s.type("20")
    app.wait_text("Form2.Edit2", app.edit2, "20")
    # Tab to "Ok", Space presses it.
    s.key("Tab", "space")
    s.wait_no_view(DIALOG)
    app.wait_text("interval label", app.label1, "Intervallum: 5..20")
    check_within(app.draw(), 5, 20)


def minimised_dialog(s):
    """Minimised by its frame's button, the dialog comes back in front with
    the keys on a click on the main window (held as a hand holds it, until
    the program has answered); where the desktop minimised the main window
    with it (KWin 6), on the main window's task-bar entry. Where the desktop
    gives a modal dialog no minimising (mutter 48), the dialog stays."""
    app = DesktopApp(s)
    app.open_dialog()
    minimisable = s.minimisable(DIALOG)
    s.minimise(DIALOG)
    back = lambda: s.shown(DIALOG) and app.active(app.dialog)
    if not minimisable:
        wait_for("the program asking to minimise the dialog", lambda: MINIMISE_ASKED.search(s.protocol()))
        # The press on the main window comes after the request: once the
        # desktop has answered the press, it has read the request.
        mark = s.desktop_mark()
        s.click_output(*app.main_spot(), until=lambda: s.answered_for_modal(mark) and back(),
                       what="the dialog kept and active while the main window is pressed")
        check(s.shown(DIALOG), "the dialog went, on a desktop that does not minimise it")
    else:
        s.wait_no_view(DIALOG)
        if s.shown(MAIN):
            s.click_output(*app.main_spot(), until=back,
                           what="the dialog back and active while the main window is pressed")
        else:
            s.activate(MAIN)
            wait_for("the dialog back and active with the main window restored", lambda: back() and s.shown(MAIN))
    app.dialog_back()
    s.type("7")
    app.wait_text("Form2.Edit1 after the dialog came back", app.edit1, "7")
    if isinstance(s, IceWM):
        # Its task bar: the entry of the focused main window minimises it at
        # the first click, and the next brings it back with the dialog.
        s.minimise(DIALOG)
        s.wait_no_view(DIALOG)
        for _ in range(2):
            s.activate(MAIN)
            if wait_for("the main window hidden or the dialog back",
                        lambda: not s.shown(MAIN) or (s.shown(DIALOG) and app.active(app.dialog))) and s.shown(DIALOG):
                break
        app.dialog_back()
        s.type("8")
        # Its text selected again as the box takes the focus back.
        app.wait_text("Form2.Edit1 after the task bar", app.edit1, "8")
    app.press_dialog("Button2")
    check(app.running(), "the program ended")


def click_then_type(s):
    """A click on the blocked main window, then digits: they land in the
    dialog's focused box; the dialog stays in front."""
    app = DesktopApp(s)
    app.open_dialog()
    s.click_output(*app.main_spot())
    s.type("42")
    app.wait_text("Form2.Edit1 after a click on the main window and typing", app.edit1, "42")
    expect_equal("the interval label", app.text(app.label1), START_INTERVAL)
    check(s.shown(DIALOG), "the dialog is no longer shown")
    s.screenshot(None, f"{s.NAME}-click-then-type.png")
    app.press_dialog("Button2")
    check(app.running(), "the program ended")


def close_request(s):
    """The desktop's close request for the blocked main window is refused
    and the dialog comes forward; once the dialog is closed, the same
    request ends the program as its close box does."""
    app = DesktopApp(s)
    app.open_dialog()
    s.close_request(MAIN, until=handed_back(app, app.dialog))
    app.dialog_back()
    check(app.running(), f"the program ended ({s.app.poll()}) on a close request while the dialog was up")
    check(s.shown(MAIN), "the main window went away")
    s.type("3")
    app.wait_text("Form2.Edit1 after the refused close request", app.edit1, "3")
    app.press_dialog("Button2")
    wait_for("the main window active again", lambda: app.active(app.main))
    if isinstance(s, IceWM):
        main = s.window(MAIN)
        wait_for("icewm giving the main window the focus", lambda: s.active_window() == main)
        # icewm may still let a click on its frame go by while it settles the
        # focus (seen in the sanitized build): a close box a user clicks again.
        for _ in range(3):
            s.close_request(MAIN)
            try:
                s.app.wait(5.0)
                break
            except subprocess.TimeoutExpired:
                pass
    else:
        s.close_request(MAIN)
    expect_equal("exit code after the close request", s.wait_exit("the close request", 20.0), 0)


def error_box(s):
    """Ok with a bound that is no number: the error box, in front and
    holding the keys, refuses the main window's close request as the dialog
    does (not asked on mutter); Return dismisses it and the program goes on."""
    app = DesktopApp(s)
    app.open_dialog()
    app.enter_bounds("3", "abc")
    app.press_dialog("Button1")
    s.view(CAPTION)
    box = s.accessible_window(CAPTION)
    expect_equal("error box text", [c.name for c in box if role(c) == "label"],
                 ["'abc' is not a valid integer value."])
    wait_for("the error box active", lambda: app.active(box))
    # On mutter the press on the main window's close box does not always
    # get the keyboard back to the box (the README says so); the dialog's
    # case covers that close box there.
    if not isinstance(s, Mutter):
        s.close_request(MAIN, until=handed_back(app, box))
        s.view(CAPTION)
        wait_for("the error box active after the close request", lambda: app.active(box))
    s.screenshot(None, f"{s.NAME}-error-box.png")
    check(app.running(), "the program ended on a close request while the error box was up")
    s.key("Return")
    s.wait_no_view(CAPTION)
    expect_equal("interval label after the error", app.text(app.label1), START_INTERVAL)
    check(app.running(), "the program ended after the error")


def dialog_on_another_workspace(s):
    """The dialog moved to another workspace (as its window menu or a pager
    does): a click on the blocked main window brings it to the main
    window's workspace, in front with the keys, and that workspace stays."""
    app = DesktopApp(s)
    app.open_dialog()
    main, dialog = s.window(MAIN), s.window(DIALOG)
    home = s.x("xdotool", "get_desktop_for_window", str(main), must=True).strip()
    s.x("xdotool", "set_desktop_for_window", str(dialog), str(int(home) + 1), must=True)
    s.wait_no_view(DIALOG)
    s.click_output(*app.main_spot())
    wait_for("the dialog back on the main window's workspace", lambda: s.x(
        "xdotool", "get_desktop_for_window", str(dialog)).strip() == home)
    app.dialog_back()
    expect_equal("the workspace shown", s.x("xdotool", "get_desktop", must=True).strip(), home)
    s.type("6")
    app.wait_text("Form2.Edit1 after the dialog came back", app.edit1, "6")
    app.press_dialog("Button2")
    check(app.running(), "the program ended")


def clean_exit(s):
    """Kilép and SIGTERM end the program with code 0, also with freed memory
    scrubbed (program.scrubbed_exits)."""
    scrubbed_exits(s, s.wayland_env)


# The cases each desktop passes today; the README says what the others do.
DESKTOPS = {
    "mutter": (Mutter, (typical_session, minimised_dialog, click_then_type, close_request, error_box, clean_exit)),
    "kwin": (KWin, (typical_session, minimised_dialog, click_then_type, close_request, error_box, clean_exit)),
    "sway": (Sway, (typical_session, click_then_type, close_request, error_box, clean_exit)),
    "icewm": (IceWM, (typical_session, minimised_dialog, click_then_type, close_request, error_box,
                      dialog_on_another_workspace)),
}


def each_desktop(case, desktop):
    run = on(desktop)(lambda s: case(s))
    run.__doc__ = case.__doc__
    return run


for _name, (_desktop, _cases) in DESKTOPS.items():
    for _case in _cases:
        globals()[f"case_{_name}_{_case.__name__}"] = each_desktop(_case, _desktop)


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
