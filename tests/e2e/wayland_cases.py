#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""End-to-end cases on Wayland: weston nested in the suite's own X server
(its X11 backend gives it a seat), the program on Qt's Wayland platform,
driven through the accessibility bus and keys, and weston's own scene graph
(weston-debug) for where the windows are and which is on top.

    wayland_cases.py CASE --program build/app/veletlen --forms forms --out DIR
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

from harness import (HandedOverSession, HeadlessSession, WaylandSession, check, expect_equal, on, role, run_cases,
                     wait_for, wait_value)
from program import (CAPTION, CAPTIONS, DIALOG, MAIN, MISSING_PLUGIN, START_INTERVAL, WaylandApp,
                     cancel_after_typing, check_refused, check_within, scrubbed_exits)

PLUGIN_BROKEN = re.compile(
    rf"^veletlen: a Wayland-kompozitor \(WAYLAND_DISPLAY={WaylandSession.SOCKET}\) elérhető, de a Qt „wayland” "
    r"platformbővítménye nem indult el \(az okát QT_DEBUG_PLUGINS=1 mellett a Qt kiírja\)\.$")
WAYLAND_UNREACHABLE = re.compile(
    r"^veletlen: a Wayland-kompozitor \(WAYLAND_DISPLAY=no-such-compositor\) nem érhető el\.$")


def check_parented(s, child, showings=1):
    """Every showing of `child` so far was made a child of the main window."""
    parents = s.parents()
    sent = [line for c, p, line in parents if c == child and p == MAIN]
    check(len(sent) >= showings,
          f"{len(sent)} xdg_toplevel.set_parent of {child!r} to {MAIN!r} for {showings} showings; "
          f"set_parent seen: {parents}")
    for line in sent[showings - 1:]:
        print(f"set_parent: {child!r} -> {MAIN!r}: {line}")


# -- cases ----------------------------------------------------------------

def case_typical_session(s):
    app = WaylandApp(s)
    expect_equal("interval label", app.text(app.label1), START_INTERVAL)
    check_within(app.draw(), 1, 10)
    app.open_dialog()
    check_parented(s, DIALOG)
    wait_for("Form2.Edit1 focused", lambda: s.pyatspi.STATE_FOCUSED in app.states(app.edit1))
    # Typed, as a user types: the keys reach the dialog through weston.
    s.type("5")
    app.wait_text("Form2.Edit1", app.edit1, "5")
    s.key("Tab")
    s.type("20")
    app.wait_text("Form2.Edit2", app.edit2, "20")
    app.press_dialog("Button1")
    app.wait_text("interval label", app.label1, "Intervallum: 5..20")
    for _ in range(3):
        check_within(app.draw(), 5, 20)
    # The long interval stays readable here too.
    app.open_dialog()
    check_parented(s, DIALOG, 2)
    app.enter_bounds("-2147483648", "2147483647")
    app.press_dialog("Button1")
    app.wait_text("interval label", app.label1, "Intervallum: -2147483648..2147483647")
    s.screenshot(s.weston, "wayland-long-interval.png")


def case_errors(s):
    app = WaylandApp(s)
    app.open_dialog()
    app.enter_bounds("3", "abc")
    app.press_dialog("Button1")
    s.view(CAPTION)
    box = s.accessible_window(CAPTION)
    expect_equal("error box role", role(box), "alert")
    texts = [child.name for child in box if role(child) == "label"]
    expect_equal("error box text", texts, ["'abc' is not a valid integer value."])
    check_parented(s, CAPTION)
    s.screenshot(s.weston, "wayland-error-box.png")
    s.key("Return")
    s.wait_no_view(CAPTION)
    expect_equal("interval label after the error", app.text(app.label1), START_INTERVAL)
    check(app.running(), "the program ended after an error")
    app.open_dialog()
    expect_equal("Form2.Edit2 after the error", app.text(app.edit2), "abc")
    app.press_dialog("Button2")


def case_cancel(s):
    app = WaylandApp(s)
    cancel_after_typing(app, "7", "8")
    wait_for("the dialog active", lambda: s.pyatspi.STATE_ACTIVE in app.states(app.dialog))
    # The close box of the frame Qt draws on Wayland (Alt+F4 would reach the
    # X window manager, which closes weston's window).
    x0, y0, x1, y1 = s.view(DIALOG)
    s.click_output(x1 - 17, y0 + 15)
    s.wait_no_view(DIALOG)
    expect_equal("interval label after the close box", app.text(app.label1), START_INTERVAL)
    check(app.running(), "the program ended when the dialog was closed")


def case_exit_by_kilep(s):
    app = WaylandApp(s)
    app.press("Form1", "Button3")
    expect_equal("exit code after Kilép", s.wait_exit("Kilép"), 0)


def case_clean_exit(s):
    """Kilép and SIGTERM end the program with code 0, also with freed memory
    scrubbed (program.scrubbed_exits)."""
    scrubbed_exits(s, s.wayland_env)


def case_stacking(s):
    app = WaylandApp(s)
    app.open_dialog()
    dialog = s.view(DIALOG)
    main = s.view(MAIN)
    # A point of the main window that the dialog does not cover.
    inside = lambda box, x, y: box[0] <= x < box[2] and box[1] <= y < box[3]
    spots = [(x, y) for x in range(main[0] + 20, main[2] - 20, 40) for y in range(main[1] + 40, main[3] - 20, 40)
             if not inside(dialog, x, y)]
    check(spots, f"the dialog {dialog} covers all of the main window {main}")
    s.click_output(*spots[0])
    # weston has handled the click once the dialog answers keys again.
    wait_for("Form2.Edit1 focused", lambda: s.pyatspi.STATE_FOCUSED in app.states(app.edit1))
    order = [name for name, _ in s.views()]
    check(order.index(DIALOG) < order.index(MAIN), f"after a click on the main window, top first: {order}")
    s.type("42")
    app.wait_text("Form2.Edit1 after typing over the blocked main window", app.edit1, "42")
    expect_equal("interval label", app.text(app.label1), START_INTERVAL)
    app.press_dialog("Button2")
    check(app.running(), "the program ended")


def case_minimised_dialog(s):
    app = WaylandApp(s)
    app.open_dialog()
    # The minimise button of the frame Qt draws: weston hides the dialog.
    x0, y0, x1, y1 = s.view(DIALOG)
    s.click_output(x1 - 62, y0 + 15)
    s.wait_no_view(DIALOG)
    # A click on the blocked main window brings the dialog back, keys and all.
    main = s.view(MAIN)
    s.click_output(main[0] + 30, main[3] - 30)
    s.view(DIALOG)
    wait_for("Form2.Edit1 focused again", lambda: s.pyatspi.STATE_FOCUSED in app.states(app.edit1))
    order = [name for name, _ in s.views()]
    check(order.index(DIALOG) < order.index(MAIN), f"the dialog came back under the main window: {order}")
    s.type("7")
    app.wait_text("Form2.Edit1", app.edit1, "7")
    app.press_dialog("Button2")


@on(HeadlessSession)
def case_no_seat(s):
    """Qt 6.4's text input crashed (SIGSEGV) when the dialog's boxes painted
    on a compositor without a seat."""
    s.start_program()
    s.view(MAIN)
    main = s.accessible_window(MAIN)
    for child in main:
        if child is not None and child.name == CAPTIONS["Form1"]["Button1"]:
            child.queryAction().doAction(0)
    s.view(DIALOG)
    dialog = s.accessible_window(DIALOG)
    edit = next(c for c in dialog if c is not None and role(c) == "text")
    edit.queryEditableText().setTextContents("5")
    wait_value("the lower bound box", lambda: s.text_of(edit), lambda v: v == "5")
    check(s.app.poll() is None, f"the program ended with {s.app.poll()} on a compositor without a seat")
    check("wl_seat" not in s.protocol(), "the compositor has a seat after all: the case shows nothing")


@on(HandedOverSession)
def case_handed_over_connection(s):
    """weston starts the program on a socket pair, its end in WAYLAND_SOCKET
    and no WAYLAND_DISPLAY or DISPLAY: the program opens on that connection
    (a probe of its own took it, and Qt then found no compositor), works,
    keeps it (weston would start it again) and SIGTERM ends it with 0."""
    app = WaylandApp(s)
    check(s.handed_over["WAYLAND_SOCKET"], f"weston handed over no connection: {s.handed_over}")
    check_within(app.draw(), 1, 10)
    app.open_dialog()
    app.press_dialog("Button2")
    check(app.running(), "the program ended when the dialog was closed")
    s.app.send_signal(signal.SIGTERM)
    expect_equal("exit code after SIGTERM", s.wait_exit("SIGTERM"), 0)
    # Its end closes the connection, and weston starts its input method again
    # (the starter then holds the new connection): once, not before.
    check(not os.path.exists(os.path.join(s.tmp, "handed-over.early")),
          "weston saw the program's connection go before its end")
    with open(os.path.join(s.tmp, "weston.log"), errors="replace") as log:
        respawned = [line for line in log if "input_method disconnected" in line]
    check(len(respawned) <= 1, f"weston started its input method again more than once: {respawned}")


def case_broken_plugin(s):
    """The compositor answers but Qt's Wayland plugin cannot load (a library
    only it needs is broken): Qt's line on the plugin, then the program's,
    which names the plugin and not the compositor as the cause."""
    broken = os.path.join(s.tmp, "broken-libraries")
    os.makedirs(broken, exist_ok=True)
    open(os.path.join(broken, "libwayland-cursor.so.0"), "w").close()
    env = {k: v for k, v in s.wayland_env.items() if k != "WAYLAND_DEBUG"}
    env["LD_LIBRARY_PATH"] = broken
    result = subprocess.run([s.program], env=env, cwd=s.tmp, capture_output=True, encoding="utf-8",
                            errors="replace", timeout=20)
    check_refused(result, PLUGIN_BROKEN, s.tmp, most_lines=2)
    check('Could not load the Qt platform plugin "wayland"' in result.stderr.splitlines()[0],
          f"Qt's line on the plugin does not come first: {result.stderr!r}")


@on(None)
def case_missing_plugin(args):
    """WAYLAND_DISPLAY set, no DISPLAY, and no Wayland plugin where Qt looks
    (a qt.conf beside a copy of the program points it at an empty folder):
    one line that names the plugin and its package, and a non-zero code."""
    with tempfile.TemporaryDirectory(prefix="veletlen-e2e-") as work:
        shutil.copy(args.program, work)
        os.mkdir(os.path.join(work, "plugins"))
        with open(os.path.join(work, "qt.conf"), "w") as conf:
            conf.write(f"[Paths]\nPlugins={work}/plugins\n")
        program = os.path.join(work, os.path.basename(args.program))
        runtime = os.path.join(work, "runtime")
        os.mkdir(runtime, 0o700)
        # With the plugin there but no compositor, Qt's plugin says its own
        # line first ("Failed to create wl_display"), then ours naming the
        # compositor.
        for program_path, expected, lines in ((program, MISSING_PLUGIN, 1),
                                              (args.program, WAYLAND_UNREACHABLE, 2)):
            # A UTF-8 locale, as the sessions have: in the C locale Qt 6.8
            # says first that it switches to C.UTF-8.
            env = {"PATH": os.environ["PATH"], "HOME": work, "XDG_RUNTIME_DIR": runtime, "LANG": "C.UTF-8",
                   "WAYLAND_DISPLAY": "no-such-compositor"}
            result = subprocess.run([program_path], env=env, cwd=work, capture_output=True, encoding="utf-8",
                                    errors="replace", timeout=20)
            check_refused(result, expected, work, most_lines=lines)


if __name__ == "__main__":
    sys.exit(run_cases(globals(), WaylandSession))
