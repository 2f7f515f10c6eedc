#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end cases about the windows on X11: whose the dialog and the error
box are (WM_TRANSIENT_FOR), where the error box opens, that a long interval
stays readable, and that a minimised dialog comes back; at 100 % and 200 %.

    window_cases.py CASE --program build/app/veletlen --forms forms --out DIR
"""

import re
import sys

from harness import Session, check, expect_equal, on, run_cases, wait_for, wait_value
from program import CAPTION, CAPTIONS, DIALOG, MAIN, frame_origin

LONG = ("-2147483648", "2147483647")
LONG_LABEL = "Intervallum: -2147483648..2147483647"


class BigScreen(Session):
    # Room for the windows at twice their size.
    SCREEN = "2560x1600x24"


def scaled_env(s, scale):
    return dict(s.env, QT_SCALE_FACTOR=str(scale))


def transient_for(s, wid):
    value = s.x("xprop", "-id", str(wid), "WM_TRANSIENT_FOR")
    found = re.search(r"window id # (0x[0-9a-f]+)", value)
    return int(found.group(1), 16) if found else None


def centre(s, wid):
    (x, y, w, h), _ = s.geometry(wid)
    return x + w / 2, y + h / 2


def start(s, scale):
    """The program at a scale; its main window, found by its title."""
    s.start_program(scaled_env(s, scale))
    main = s.main
    wait_value("the main window active", s.active_window, lambda wid: wid == main)
    return main


def open_dialog_by_keys(s):
    # Button1 has the focus in the main window: Space presses it.
    s.key("space")
    dialog = s.window(DIALOG)
    wait_value("the dialog active", s.active_window, lambda wid: wid == dialog)
    return dialog


def owned_windows(s, scale):
    main = start(s, scale)
    expect_equal("main window frame", frame_origin(s, main)[0], (200 * scale, 116 * scale))
    dialog = open_dialog_by_keys(s)
    expect_equal("dialog frame", frame_origin(s, dialog)[0], (303 * scale, 192 * scale))
    expect_equal("WM_TRANSIENT_FOR of the dialog", hex(transient_for(s, dialog) or 0), hex(main))
    print(f"scale {scale}: dialog 0x{dialog:x} WM_TRANSIENT_FOR 0x{transient_for(s, dialog):x}, Form1 0x{main:x}")

    # Ok with nothing typed: Tab, Tab to "Ok", Space.
    s.key("Tab", "Tab", "space")
    box = s.window(CAPTION)
    expect_equal("WM_TRANSIENT_FOR of the error box", hex(transient_for(s, box) or 0), hex(main))
    (bx, by), (mx, my) = centre(s, box), centre(s, main)
    print(f"scale {scale}: error box 0x{box:x} WM_TRANSIENT_FOR 0x{transient_for(s, box):x}, "
          f"centre ({bx}, {by}), Form1's ({mx}, {my})")
    check(abs(bx - mx) <= 3 and abs(by - my) <= 3,
          f"the error box's centre ({bx}, {by}) is not on the main window's ({mx}, {my})")
    s.screenshot(box, f"error-box-{scale}x.png")
    s.key("Return")
    s.wait_gone(CAPTION)
    wait_value("the main window active again", s.active_window, lambda wid: wid == main)


def case_owned_windows(s):
    owned_windows(s, 1)


def long_interval(s, scale):
    main = start(s, scale)
    screen_w, screen_h = (int(n) for n in BigScreen.SCREEN.split("x")[:2]) if isinstance(
        s, BigScreen) else (1024, 768)
    open_dialog_by_keys(s)
    s.type(LONG[0])
    s.key("Tab")
    s.type(LONG[1])
    s.key("Tab", "space")
    s.wait_gone(DIALOG)
    app_window = s.accessible_window(MAIN)

    def find(name_test):
        app_window.clear_cache()
        return next(child for child in app_window if child is not None and name_test(child))

    label = wait_for("the long interval label", lambda: find(lambda c: c.name == LONG_LABEL))
    button = find(lambda c: c.name == CAPTIONS["Form1"]["Button1"])
    extents = lambda a: a.queryComponent().getExtents(s.pyatspi.DESKTOP_COORDS)
    text, under = extents(label), extents(button)
    print(f"scale {scale}: label {text.x},{text.y} {text.width}x{text.height}; "
          f"button {under.x},{under.y} {under.width}x{under.height}")
    check(text.x + text.width <= under.x,
          f"the label (right edge {text.x + text.width}) runs under the button (left edge {under.x})")
    # The bus gives Qt's own (unscaled) coordinates, the X server pixels.
    inner = extents(app_window)
    check(under.x + under.width <= inner.x + inner.width and text.y + text.height <= inner.y + inner.height,
          f"the label or the button reaches past the window ({inner.x},{inner.y} {inner.width}x{inner.height})")
    (x, y, w, h), (left, right, top, bottom) = s.geometry(main)
    check(x - left >= 0 and y - top >= 0 and x + w + right <= screen_w and y + h + bottom <= screen_h,
          f"the window ({x},{y} {w}x{h}) is not all on the {screen_w}x{screen_h} screen")
    # Ordinary texts move nothing: the button goes back for a short one.
    open_dialog_by_keys(s)
    s.type("5")
    s.key("Tab")
    s.type("20")
    s.key("Tab", "space")
    s.wait_gone(DIALOG)
    wait_for("the short interval label", lambda: find(lambda c: c.name == "Intervallum: 5..20"))
    expect_equal("the button's place for a short text", extents(button).x - inner.x, 296)


@on(BigScreen)
def case_owned_windows_2x(s):
    owned_windows(s, 2)


def case_long_interval(s):
    long_interval(s, 1)
    s.screenshot(s.main, "long-interval-1x.png")


@on(BigScreen)
def case_long_interval_2x(s):
    long_interval(s, 2)
    s.screenshot(s.main, "long-interval-2x.png")


def case_minimised_dialog(s):
    main = start(s, 1)
    dialog = open_dialog_by_keys(s)
    s.x("xdotool", "windowminimize", str(dialog), must=True)
    wait_for("the dialog minimised", lambda: not s.find_windows(DIALOG))
    # Nothing blocked stays in sight without the dialog over it.
    check(not s.find_windows(MAIN), "the main window stays in sight, blocked, with the dialog minimised")
    # What a task bar or Alt+Tab does: activate the main window.
    s.x("xdotool", "windowactivate", str(main), must=True)
    wait_for("the dialog back in sight", lambda: s.find_windows(DIALOG))
    wait_value("the dialog active again", s.active_window, lambda wid: wid == dialog)
    s.type("9")
    edit = wait_for("the lower bound box", lambda: next(
        c for c in s.accessible_window(DIALOG) if c.getRoleName() == "text" and c.name == CAPTIONS["Form2"]["Label1"]))
    wait_value("the lower bound box takes the keys", lambda: s.text_of(edit), lambda v: v == "9")
    s.key("alt+F4")
    s.wait_gone(DIALOG)
    check(s.app.poll() is None, "the program ended")


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
