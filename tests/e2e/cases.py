#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end cases: the real program on a real X server, used through
mouse and keyboard events and read back through the accessibility bus.

    cases.py CASE --program build/app/veletlen --forms forms --out DIR
"""

import os
import re
import subprocess
import sys
import tempfile

from harness import Failure, check, expect_equal, on, role, run_cases, wait_for, wait_value
from program import (CAPTION, CAPTIONS, DESIGN_RESULT, DIALOG, MAIN, NO_DISPLAY, START_INTERVAL, X11App,
                     cancel_after_typing, centre_of, check_refused, check_within, close_box, descendants,
                     frame_origin)


def check_not_clipped(session, wid, accessible, what):
    (x, y, w, h), _ = session.geometry(wid)
    extents = accessible.queryComponent().getExtents(session.pyatspi.DESKTOP_COORDS)
    check(extents.x + extents.width <= x + w and extents.y + extents.height <= y + h,
          f"{what} ({extents.x},{extents.y} {extents.width}x{extents.height}) reaches past the window "
          f"({x},{y} {w}x{h})")


# -- cases ----------------------------------------------------------------

def case_start_and_draw(s):
    app = X11App(s)
    expect_equal("main window title", s.title(app.main), MAIN)
    expect_equal("main window frame and client size", frame_origin(s, app.main), ((200, 116), (651, 491)))
    wait_value("the main window active", s.active_window, lambda wid: wid == app.main)
    check(not s.find_windows(DIALOG), "the dialog is shown at start")
    icon = s.x("xprop", "-id", str(app.main), "_NET_WM_ICON")
    check(re.search(r"Icon \(\d+ x \d+\)", icon), f"the main window has no icon: {icon[:200]!r}")
    expect_equal("interval label", app.text(app.label1), START_INTERVAL)
    expect_equal("result line", app.text(app.label2), DESIGN_RESULT)
    for name, caption in CAPTIONS["Form1"].items():
        expect_equal(f"Form1.{name}", app.text(s.control(app.main, "Form1", name)), caption)
    wait_for("Form1.Button1 focused", lambda: s.focused(s.control(app.main, "Form1", "Button1")))

    check_within(app.draw(), 1, 10)
    check_not_clipped(s, app.main, app.label2, "the result line")
    s.screenshot(app.main, "main-window.png")


def case_typical_session(s):
    app = X11App(s)
    app.open_dialog()
    expect_equal("dialog title", s.title(app.dialog), DIALOG)
    expect_equal("dialog frame and client size", frame_origin(s, app.dialog), ((303, 192), (392, 300)))
    wait_value("the dialog active", s.active_window, lambda wid: wid == app.dialog)
    for name, caption in dict(CAPTIONS["Form2"], Edit1="", Edit2="").items():
        expect_equal(f"Form2.{name} at the first opening", app.text(app.dialog_control(name)), caption)
    wait_for("Form2.Edit1 focused", lambda: s.focused(app.edit1))

    s.type("5")
    app.wait_text("Form2.Edit1", app.edit1, "5")
    s.click(app.dialog, "Form2", "Edit2")
    s.type("20")
    app.wait_text("Form2.Edit2", app.edit2, "20")
    s.screenshot(app.dialog, "dialog.png")
    app.press_dialog("Button1")
    app.wait_text("interval label", app.label1, "Intervallum: 5..20")
    wait_value("the main window active again", s.active_window, lambda wid: wid == app.main)
    for _ in range(3):
        check_within(app.draw(), 5, 20)

    # The texts stay for the next showing, the first box selected.
    app.open_dialog()
    expect_equal("Form2.Edit1 at the next opening", app.text(app.edit1), "5")
    expect_equal("Form2.Edit2 at the next opening", app.text(app.edit2), "20")
    s.type("6")
    app.wait_text("Form2.Edit1 (typing replaces the selected text)", app.edit1, "6")
    app.press_dialog("Button2")


def case_cancel(s):
    app = X11App(s)
    cancel_after_typing(app, "7", "8")
    # Escape and Enter in a box leave the dialog open; the keys typed after
    # them land in the same box.
    wait_for("Form2.Edit1 focused", lambda: s.focused(app.edit1))
    s.key("Escape")
    s.type("3")
    app.wait_text("Form2.Edit1 after Escape and 3", app.edit1, "3")
    s.key("Return")
    s.type("4")
    app.wait_text("Form2.Edit1 after Enter and 4", app.edit1, "34")
    check(s.find_windows(DIALOG), "the dialog closed on Escape or Enter in a box")
    expect_equal("interval label after Escape and Enter", app.text(app.label1), START_INTERVAL)

    close_box(s, app.dialog)
    s.wait_gone(DIALOG)
    expect_equal("interval label after the close box", app.text(app.label1), START_INTERVAL)
    app.open_dialog()
    expect_equal("Form2.Edit1 after the close box", app.text(app.edit1), "34")
    s.key("alt+F4")
    s.wait_gone(DIALOG)
    expect_equal("interval label after Alt+F4", app.text(app.label1), START_INTERVAL)
    check(app.running(), "the program ended when the dialog was closed")
    check_within(app.draw(), 1, 10)


ERRORS = [
    # lower, upper, the box's text
    ("3", "abc", "'abc' is not a valid integer value."),
    ("abc", "7", "'abc' is not a valid integer value."),
    ("2147483648", "1", "'2147483648' is not a valid integer value."),
    (" 1", "12 ", "'12 ' is not a valid integer value."),
    ("0x1F", "2", "'0x1F' is not a valid integer value."),
]


def dismiss_and_check(s, app, expected_text, label, dismiss):
    box, seen = app.error_box()
    expect_equal("error box", seen, {"title": CAPTION, "caption": CAPTION, "role": "alert",
                                     "texts": [expected_text], "buttons": ["OK"]})
    check(not s.find_windows(DIALOG), "the dialog is shown with the error box")
    dismiss(box)
    s.wait_gone(CAPTION)
    wait_value("the main window active again", s.active_window, lambda wid: wid == app.main)
    check(not s.find_windows(DIALOG), "the dialog came back after the error box")
    expect_equal("interval label after the error", app.text(app.label1), label)
    return box


def case_errors(s):
    app = X11App(s)
    # The first opening, Ok with nothing typed.
    app.open_dialog()
    app.press_dialog("Button1")
    dismiss_and_check(s, app, "'' is not a valid integer value.", START_INTERVAL, lambda box: s.key("Return"))

    # A one-value interval shows whether a failed change moved the lower bound.
    app.confirm("100", "100")
    app.wait_text("interval label", app.label1, "Intervallum: 100..100")
    expect_equal("draw from 100..100", app.draw(), [100] * 5)
    dismissals = [lambda box: s.key("Return"), lambda box: s.key("space"),
                  lambda box: s.click_at(*button_centre(s, app)), lambda box: s.key("Return"),
                  lambda box: s.key("Return")]
    for (lower, upper, text), dismiss in zip(ERRORS, dismissals):
        app.confirm(lower, upper)
        if text.startswith("'abc'") and lower == "3":
            s.screenshot(s.window(CAPTION), "error-box.png")
        dismiss_and_check(s, app, text, "Intervallum: 100..100", dismiss)
        expect_equal(f"draw after Ok with {lower!r} and {upper!r}", app.draw(), [100] * 5)
        app.open_dialog()
        expect_equal("Form2.Edit1 after the error", app.text(app.edit1), lower)
        expect_equal("Form2.Edit2 after the error", app.text(app.edit2), upper)
        app.press_dialog("Button2")
    check(app.running(), "the program ended after an error")


def button_centre(s, app):
    button = next(a for a in descendants(s.accessible_window(CAPTION)) if role(a) == "push button")
    return centre_of(button.queryComponent().getExtents(s.pyatspi.DESKTOP_COORDS))


BOUNDS = [
    # lower, upper, label, lowest, highest
    (" 5", "$14", "Intervallum:  5..$14", 5, 20),
    ("20", "5", "Intervallum: 20..5", 5, 20),
    ("-5", "5", "Intervallum: -5..5", -5, 5),
    ("7", "7", "Intervallum: 7..7", 7, 7),
    ("$FFFFFFFF", "-1", "Intervallum: $FFFFFFFF..-1", -1, -1),
    ("-2147483648", "2147483647", "Intervallum: -2147483648..2147483647", -2**31, 2**31 - 1),
    ("2147483647", "-2147483648", "Intervallum: 2147483647..-2147483648", -2**31, 2**31 - 1),
]


def case_bounds(s):
    app = X11App(s)
    for lower, upper, label, low, high in BOUNDS:
        app.confirm(lower, upper)
        app.wait_text("interval label", app.label1, label)
        draws = [app.draw() for _ in range(2)]
        for numbers in draws:
            check_within(numbers, low, high)
        if high - low > 2**31:
            # The whole range, not one value over and over.
            check(len(set(draws[0] + draws[1])) > 5, f"draws from {label}: {draws}")
        check_not_clipped(s, app.main, app.label2, f"the result line for {label}")
        check_not_clipped(s, app.main, app.label1, f"{label}")


def case_paste(s):
    """A line copied from a terminal ends in a line break: pasted (Ctrl+V),
    or put in by a middle click from the selection, a bound box keeps its
    first line, and "Ok" takes it."""
    app = X11App(s)
    app.open_dialog()
    wait_for("Form2.Edit1 focused", lambda: s.focused(app.edit1))
    subprocess.run(["xclip", "-selection", "clipboard"], input="42\n", env=s.env, check=True, encoding="utf-8")
    s.key("ctrl+v")
    app.wait_text("Form2.Edit1 after pasting 42 and a line break", app.edit1, "42")
    subprocess.run(["xclip", "-selection", "primary"], input="50\n60\n", env=s.env, check=True, encoding="utf-8")
    x, y = s.centre(app.dialog, "Form2", "Edit2")
    s.x("xdotool", "mousemove", str(x), str(y), "click", "2", must=True)
    app.wait_text("Form2.Edit2 after a middle click with two lines selected", app.edit2, "50")
    app.press_dialog("Button1")
    app.wait_text("interval label", app.label1, "Intervallum: 42..50")
    check(not s.find_windows(CAPTION), "an error box came up")
    check_within(app.draw(), 42, 50)


def case_keyboard(s):
    app = X11App(s)
    button = lambda name: s.control(app.main, "Form1", name)
    wait_for("Form1.Button1 focused", lambda: s.focused(button("Button1")))
    s.key("Tab")
    wait_for("Form1.Button2 focused after Tab", lambda: s.focused(button("Button2")))
    check_within(app.draw(lambda: s.key("Return")), 1, 10)
    s.key("Tab")
    wait_for("Form1.Button3 focused after Tab", lambda: s.focused(button("Button3")))
    s.key("shift+Tab", "shift+Tab")
    wait_for("Form1.Button1 focused after two Shift+Tab", lambda: s.focused(button("Button1")))

    app.open_dialog(lambda: s.key("space"))
    wait_for("Form2.Edit1 focused", lambda: s.focused(app.edit1))
    s.type("5")
    s.key("Return")
    s.key("Tab")
    wait_for("Form2.Edit2 focused after Tab", lambda: s.focused(app.edit2))
    s.type("20")
    app.wait_text("Form2.Edit2", app.edit2, "20")
    expect_equal("Form2.Edit1", app.text(app.edit1), "5")
    s.key("Tab")
    wait_for("Form2.Button1 focused after Tab", lambda: s.focused(app.dialog_control("Button1")))
    s.key("Return")
    s.wait_gone(DIALOG)
    app.wait_text("interval label", app.label1, "Intervallum: 5..20")

    wait_for("Form1.Button1 focused again", lambda: s.focused(button("Button1")))
    app.open_dialog(lambda: s.key("Return"))
    wait_for("Form2.Edit1 focused", lambda: s.focused(app.edit1))
    s.type("9")
    app.wait_text("Form2.Edit1 (its text was selected)", app.edit1, "9")
    s.key("Tab")
    s.type("21")
    app.wait_text("Form2.Edit2 (Tab selected its text)", app.edit2, "21")
    s.key("Tab", "Tab")
    wait_for("Form2.Button2 focused after two more Tabs", lambda: s.focused(app.dialog_control("Button2")))
    s.key("space")
    s.wait_gone(DIALOG)
    expect_equal("interval label after Mégsem by Space", app.text(app.label1), "Intervallum: 5..20")

    wait_value("the main window active again", s.active_window, lambda wid: wid == app.main)
    s.key("alt+F4")
    expect_equal("exit code after Alt+F4", s.wait_exit("Alt+F4"), 0)


def case_modal(s):
    app = X11App(s)
    app.open_dialog()
    # Out of the way of the main window's buttons, which are then clicked.
    s.x("xdotool", "windowmove", str(app.dialog), "620", "430", must=True)
    wait_value("the dialog moved", lambda: frame_origin(s, app.dialog)[0], lambda xy: xy == (620, 430))
    for name in ("Button2", "Button1", "Button3"):
        s.click(app.main, "Form1", name)
    s.key("Return", "space")
    app.barrier()
    check(app.running(), "Kilép ended the program while the dialog was shown")
    expect_equal("dialogs shown", len(s.find_windows(DIALOG)), 1)
    expect_equal("result line while the dialog is shown", app.text(app.label2), DESIGN_RESULT)
    expect_equal("interval label while the dialog is shown", app.text(app.label1), START_INTERVAL)
    app.press_dialog("Button2")
    check_within(app.draw(), 1, 10)


def case_exit_by_kilep(s):
    app = X11App(s)
    s.click(app.main, "Form1", "Button3")
    expect_equal("exit code after Kilép", s.wait_exit("Kilép"), 0)


def case_exit_by_close_box(s):
    app = X11App(s)
    close_box(s, app.main)
    expect_equal("exit code after the close box", s.wait_exit("the close box"), 0)


# How Qt's plugin loader begins its line on a platform plugin that did not
# start; the lines it says on the plugin are in its category. From 6.5 on
# it first names xcb-cursor, whatever kept the X plugin from starting.
QT_PLUGIN_LINE = "Could not load the Qt platform plugin"
QT_PLUGIN_CATEGORY = "qt.qpa.plugin: "

# How a shell starts the program with standard streams closed.
CLOSED_STREAMS = ["2>&-", "0<&- 1>&- 2>&-"]


def case_closed_streams(s):
    """Without XDG_RUNTIME_DIR (as after su) Qt warns on standard error while
    it starts; with that stream closed the warning must not go into the X
    connection: the window maps and Kilép ends the program with 0."""
    env = {key: value for key, value in s.env.items() if key != "XDG_RUNTIME_DIR"}
    for number, closing in enumerate(CLOSED_STREAMS):
        s.app = s._spawn(f"veletlen-{number}", ["bash", "-c", f'exec "$0" {closing}', s.program], env)
        s.watch_program()
        try:
            main = s.window(MAIN)
        except Failure as failure:
            raise Failure(f"started with {closing}: {failure}") from None
        s.click(main, "Form1", "Button3")
        expect_equal(f"exit code after Kilép, started with {closing}", s.wait_exit("Kilép"), 0)


def case_startup_messages(s):
    """A platform that will not start is named with its cause, never as "no
    display" while a display is named and works; when it does work, Qt's own
    line on the plugin comes first."""
    # A library only Qt's X plugin needs, broken: the plugin cannot load.
    broken = os.path.join(s.tmp, "broken-libraries")
    os.makedirs(broken, exist_ok=True)
    open(os.path.join(broken, "libxcb-keysyms.so.1"), "w").close()
    rows = [
        # what is set, what was wrong, the program's line, lines in all
        # (None: any number), whether Qt's lines on the plugin come first and
        # are the only others (where the display answers)
        ({"QT_QPA_PLATFORM": "wayland"}, "Wayland asked for, no compositor, X working",
         r"^veletlen: a Wayland-kompozitor \(wayland-0; a WAYLAND_DISPLAY nincs beállítva\) nem érhető el\.$", 2,
         False),
        ({"LD_LIBRARY_PATH": broken}, "X working, its plugin broken",
         rf"^veletlen: az X-kiszolgáló \(DISPLAY={re.escape(s.display)}\) elérhető, de a Qt „xcb” "
         r"platformbővítménye nem indult el \(az okát QT_DEBUG_PLUGINS=1 mellett a Qt kiírja\)\.$", None, True),
        ({"QT_QPA_PLATFORM": "bogus"}, "no such platform plugin",
         r"^veletlen: a QT_QPA_PLATFORM-ban kért „bogus” platformbővítmény nem létezik "
         r"\(elérhetők: .*\bxcb\b.*\)\.$", 1, False),
        ({"QT_QPA_PLATFORM": "xcb", "DISPLAY": ""}, "X asked for, no DISPLAY",
         r"^veletlen: nincs megadva X-kiszolgáló \(a DISPLAY nincs beállítva\)\.$", 1, False),
        # The X library has its own say first.
        ({"XAUTHORITY": os.path.join(s.tmp, "no-such-Xauthority")}, "an X server that will not let it in",
         rf"^veletlen: az X-kiszolgáló \(DISPLAY={re.escape(s.display)}\) nem érhető el\.$", None, False),
    ]
    for extra, what, expected, lines, qt_line in rows:
        result = subprocess.run([s.program], env=dict(s.env, **extra), cwd=s.tmp, capture_output=True,
                                encoding="utf-8", errors="replace", timeout=20)
        try:
            check_refused(result, re.compile(expected), s.tmp, most_lines=lines)
            before = result.stderr.splitlines()[:-1]
            kept = bool(before) and all(line.startswith(QT_PLUGIN_CATEGORY) for line in before) and (
                QT_PLUGIN_LINE in before[-1])
            check(kept == qt_line, f"Qt's lines on the plugin first and alone: {kept}, expected {qt_line}; "
                                   f"stderr {result.stderr!r}")
        except Failure as failure:
            raise Failure(f"{what}: {failure}") from None


@on(None)
def case_no_display(args):
    with tempfile.TemporaryDirectory(prefix="veletlen-e2e-") as cwd:
        for extra in ({}, {"DISPLAY": "", "WAYLAND_DISPLAY": ""}):
            env = {"PATH": os.environ["PATH"], "HOME": cwd, **extra}
            result = subprocess.run([args.program], env=env, cwd=cwd, capture_output=True,
                                    encoding="utf-8", errors="replace", timeout=20)
            check_refused(result, NO_DISPLAY, cwd)


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
