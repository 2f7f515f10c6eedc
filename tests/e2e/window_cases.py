#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end cases about the windows on X11: whose the dialog and the error
box are (WM_TRANSIENT_FOR), where the error box opens, that a long interval
stays readable, and that a minimised dialog comes back, at 100 % and 200 %;
every window wholly on small screens and on the monitor that shows the main
window (also once the other monitor is gone, and on a root window no output
shows), and the full 32-bit result line on a narrow screen.

    window_cases.py CASE --program build/app/veletlen --forms forms --out DIR
"""

import os
import re
import subprocess
import sys

from harness import Session, check, expect_equal, on, role, run_cases, wait_for, wait_value
from program import CAPTION, CAPTIONS, DESIGN_RESULT, DIALOG, MAIN, RESULT, frame_origin, frame_rect

LONG = ("-2147483648", "2147483647")
LONG_LABEL = "Intervallum: -2147483648..2147483647"


class BigScreen(Session):
    # Room for the windows at twice their size.
    SCREEN = "2560x1600x24"


class Screen800(Session):
    # Too small for the main window at its designed place.
    SCREEN = "800x600x24"


class Screen640(Session):
    # Smaller than the main window itself.
    SCREEN = "640x480x24"


class TwoMonitors(Session):
    """One X screen shown on two monitors side by side, as RandR describes a
    desktop of two monitors (xrandr --setmonitor), set before the window
    manager starts."""

    SCREEN = "2048x768x24"
    MONITORS = {"left": (0, 0, 1024, 768), "right": (1024, 0, 2048, 768)}

    def _start_x(self):
        display, auth = super()._start_x()
        env = {"PATH": os.environ["PATH"], "DISPLAY": display, "XAUTHORITY": auth}
        # The first takes the server's one output, the second none.
        for (name, (x0, y0, x1, y1)), output in zip(self.MONITORS.items(), ("screen", "none")):
            w, h = x1 - x0, y1 - y0
            subprocess.run(["xrandr", "--setmonitor", name, f"{w}/{w * 254 // 960}x{h}/{h * 254 // 960}+{x0}+{y0}",
                            output], env=env, check=True, capture_output=True)
        return display, auth


class ShrunkRoot(Session):
    """A server of 1280x800 whose root window was shrunk to 800x600
    (xrandr --fb): xrandr turns the output off, shrinks the root and then
    fails to turn the output on again, which leaves a root that no output
    shows."""

    SCREEN = "1280x800x24"
    ROOT = (800, 600)

    def _start_x(self):
        display, auth = super()._start_x()
        env = {"PATH": os.environ["PATH"], "DISPLAY": display, "XAUTHORITY": auth}
        subprocess.run(["xrandr", "--fb", "%dx%d" % self.ROOT], env=env, capture_output=True)
        root = subprocess.run(["xwininfo", "-root"], env=env, capture_output=True, encoding="utf-8").stdout
        size = tuple(int(re.search(rf"{key}:\s+(\d+)", root).group(1)) for key in ("Width", "Height"))
        check(size == self.ROOT, f"the root window is {size}, not {self.ROOT}")
        return display, auth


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


def confirm_by_keys(s, lower, upper):
    """The dialog opened, the bounds typed and Ok pressed, all by keys."""
    open_dialog_by_keys(s)
    s.type(lower)
    s.key("Tab")
    s.type(upper)
    s.key("Tab", "space")
    s.wait_gone(DIALOG)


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
    confirm_by_keys(s, *LONG)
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
    frame, area = frame_rect(s, main), screen_area(s)
    check(inside(frame, area), f"the window's frame {frame} is not all on the screen {area}")
    # Ordinary texts move nothing: the button goes back for a short one.
    confirm_by_keys(s, "5", "20")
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


def screen_area(s):
    width, height = (int(n) for n in s.SCREEN.split("x")[:2])
    return (0, 0, width, height)


def inside(rect, area):
    return area[0] <= rect[0] and area[1] <= rect[1] and rect[2] <= area[2] and rect[3] <= area[3]


def nearest_place(designed, frame, area):
    """Where a frame of that size goes from its designed corner: there if it
    fits, else the least distance in, else (larger than the area) at its
    top-left corner; for each axis."""
    place = []
    for axis in (0, 1):
        size, start, end = frame[axis + 2] - frame[axis], area[axis], area[axis + 2]
        place.append(start if size >= end - start else min(max(designed[axis], start), end - size))
    return tuple(place)


def wait_placed(s, wid, what, designed, area):
    """The window's frame once it lies wholly in `area` (or, larger than it,
    at its corner), and at the place nearest its designed one."""
    def placed(frame):
        return frame[:2] == nearest_place(designed, frame, area) and (
            inside(frame, area) or frame[:2] == area[:2])
    frame = wait_value(f"{what} placed on {area} nearest to {designed}", lambda: frame_rect(s, wid), placed)
    print(f"{s.SCREEN}: {what} at {frame}")
    return frame


def error_box_on(s, area, picture):
    """Ok with the boxes as they are: an error box, wholly in `area`."""
    s.key("Tab", "Tab", "space")
    box = s.window(CAPTION)
    frame = wait_value(f"the error box wholly on {area}", lambda: frame_rect(s, box), lambda f: inside(f, area))
    print(f"{s.SCREEN}: error box at {frame}")
    s.screenshot(None, picture)
    s.key("Return")
    s.wait_gone(CAPTION)


def small_screen(s, name):
    area = screen_area(s)
    main = start(s, 1)
    wait_placed(s, main, "the main window", (200, 116), area)
    dialog = open_dialog_by_keys(s)
    wait_placed(s, dialog, "the dialog", (303, 192), area)
    error_box_on(s, area, f"error-box-{name}.png")

    # The whole 32-bit interval, then the widest line there is: five
    # numbers of eleven characters.
    window = s.accessible_window(MAIN)
    line = DESIGN_RESULT
    for lower, upper in (LONG, (LONG[0], LONG[0])):
        confirm_by_keys(s, lower, upper)
        s.key("Tab", "space")
        before = line

        def result_line():
            window.clear_cache()
            return next(child for child in window if child is not None and child.name != before
                        and RESULT.match(child.name))

        label = wait_for(f"a new result line from {lower}..{upper}", result_line)
        line = label.name
        extents = label.queryComponent().getExtents(s.pyatspi.DESKTOP_COORDS)
        (x, y, w, h), _ = s.geometry(main)
        text = (extents.x, extents.y, extents.x + extents.width, extents.y + extents.height)
        inner = (x, y, x + w, y + h)
        print(f"{s.SCREEN}: {line!r} at {text}, the window's inside at {inner}")
        check(inside(text, inner) and inside(text, area),
              f"the result line {text} runs past the window {inner} or the screen {area}")
        frame = frame_rect(s, main)
        check(inside(frame, area) or frame[:2] == area[:2], f"the main window {frame} is off the screen {area}")
        s.key("shift+Tab")  # back to "Intervallum beállítás"
    expect_equal("the widest line", line, "A véletlenszámok: " + "  -2147483648" * 5)
    s.screenshot(None, f"full-line-{name}.png")


@on(Screen800)
def case_screen_800(s):
    small_screen(s, "800")


@on(Screen640)
def case_screen_640(s):
    small_screen(s, "640")


@on(TwoMonitors)
def case_two_monitors(s):
    left, right = TwoMonitors.MONITORS["left"], TwoMonitors.MONITORS["right"]
    main = start(s, 1)
    wait_placed(s, main, "the main window", (200, 116), left)
    # Moved by the user to the other monitor, and used there.
    s.x("xdotool", "windowmove", str(main), "1300", "150", must=True)
    wait_value("the main window on the right monitor", lambda: frame_rect(s, main), lambda f: inside(f, right))
    dialog = open_dialog_by_keys(s)
    wait_placed(s, dialog, "the dialog", (303, 192), right)
    error_box_on(s, right, "error-box-two-monitors.png")
    # Back on the first monitor, where the dialog's designed place fits.
    s.x("xdotool", "windowmove", str(main), "100", "100", must=True)
    wait_value("the main window on the left monitor", lambda: frame_rect(s, main), lambda f: inside(f, left))
    dialog = open_dialog_by_keys(s)
    wait_placed(s, dialog, "the dialog", (303, 192), left)


@on(ShrunkRoot)
def case_shrunk_root(s):
    """Qt is told of a screen of no size: the windows are placed on the
    root window as on a screen of its size, the error box is shown there,
    and the main window takes the keys again once the box is dismissed."""
    area = (0, 0) + ShrunkRoot.ROOT
    main = start(s, 1)
    wait_placed(s, main, "the main window", (200, 116), area)
    dialog = open_dialog_by_keys(s)
    wait_placed(s, dialog, "the dialog", (303, 192), area)
    error_box_on(s, area, "error-box-shrunk-root.png")
    wait_value("the main window active again", s.active_window, lambda wid: wid == main)
    open_dialog_by_keys(s)
    s.key("alt+F4")
    s.wait_gone(DIALOG)


@on(TwoMonitors)
def case_monitor_unplugged(s):
    """The monitor that shows the main window and the dialog goes away
    (xrandr --delmonitor), and the window manager moves them as it likes:
    both come wholly onto the monitor left, the main window the least
    distance from where the user put it (to that monitor's right edge, at
    the same height), the dialog back at its designed place, which only the
    other monitor kept it from; the dialog still holds the keys."""
    left, right = TwoMonitors.MONITORS["left"], TwoMonitors.MONITORS["right"]
    main = start(s, 1)
    s.x("xdotool", "windowmove", str(main), "1300", "150", must=True)
    before = wait_value("the main window on the right monitor", lambda: frame_rect(s, main),
                        lambda f: inside(f, right))
    dialog = open_dialog_by_keys(s)
    wait_placed(s, dialog, "the dialog", (303, 192), right)
    s.x("xrandr", "--delmonitor", "right", must=True)
    frame = wait_value(f"the main window moved the least onto {left}", lambda: frame_rect(s, main),
                       lambda f: inside(f, left) and f[2] == left[2] and f[1] == before[1])
    print(f"monitor unplugged: the main window from {before} to {frame}")
    wait_placed(s, dialog, "the dialog", (303, 192), left)
    wait_value("the dialog active", s.active_window, lambda wid: wid == dialog)
    s.type("7")
    edit = wait_for("the lower bound box", lambda: next(
        c for c in s.accessible_window(DIALOG) if role(c) == "text" and c.name == CAPTIONS["Form2"]["Label1"]))
    wait_value("the lower bound box takes the keys", lambda: s.text_of(edit), lambda v: v == "7")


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
        c for c in s.accessible_window(DIALOG) if role(c) == "text" and c.name == CAPTIONS["Form2"]["Label1"]))
    wait_value("the lower bound box takes the keys", lambda: s.text_of(edit), lambda v: v == "9")
    s.key("alt+F4")
    s.wait_gone(DIALOG)
    check(s.app.poll() is None, "the program ended")


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
