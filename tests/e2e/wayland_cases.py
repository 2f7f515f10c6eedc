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
import subprocess
import sys
import tempfile

from harness import Session, check, expect_equal, run_case, wait_for, wait_value

MAIN = "Form1"
DIALOG = "Intervallum beállítás"
CAPTION = "Veletlen"
START_INTERVAL = "Intervallum: 1..10"
RESULT = re.compile(r"^A véletlenszámok: (  -?[0-9]+){5}$")
SOCKET = "veletlen-wayland"
MISSING_PLUGIN = re.compile(r"^veletlen: .*Wayland.*qt6-wayland.*DISPLAY.*$")
WAYLAND_UNREACHABLE = re.compile(
    r"^veletlen: a Wayland-kompozitor \(WAYLAND_DISPLAY=no-such-compositor\) nem érhető el\.$")
VIEW = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID (\d+), top-level window '([^']*)'.*\n"
                  r"\s+position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
SET_PARENT = re.compile(r"xdg_toplevel@(\d+)\.set_parent\(xdg_toplevel@(\d+)\)")
TITLE = re.compile(r"xdg_toplevel@(\d+)\.set_title\(\"([^\"]*)\"\)")


class WaylandSession(Session):
    """The suite's desktop with weston on it; the program runs on weston."""

    def _start_desktop(self):
        super()._start_desktop()
        # --debug offers weston's debug protocol, which weston-debug reads.
        self._spawn("weston", ["weston", "--backend=x11-backend.so", f"--socket={SOCKET}", "--width=960",
                               "--height=680", "--debug", "--idle-time=0"], self.env)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], SOCKET)
        wait_for("weston's socket", lambda: os.path.exists(socket), 20.0)
        self.weston = wait_for("weston's window on the X server", lambda: self.x(
            "xdotool", "search", "--onlyvisible", "--classname", "^weston-1$").split()[:1], 20.0)[0]
        self.wayland_env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "XAUTHORITY")}
        self.wayland_env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        self.wayland_env.update(sanitizer_env())
        wait_for("weston's shell up", lambda: "panel for output" in self.scene())

    def start_program(self, env=None):
        # The program's windows are no X windows here: nothing waits for one.
        self.app = self._spawn("veletlen", [self.program], env or self.wayland_env)
        import pyatspi  # only now: it finds the buses from the environment
        self.pyatspi = pyatspi
        return self.app

    # -- weston -------------------------------------------------------------

    def scene(self):
        env = dict(self.env, WAYLAND_DISPLAY=SOCKET)
        env.pop("DISPLAY", None)
        result = subprocess.run(["weston-debug", "scene-graph"], env=env, capture_output=True, encoding="utf-8",
                                errors="replace", timeout=10)
        return result.stdout

    def views(self):
        """The program's top-level views, top first: (title, (x0, y0, x1, y1))."""
        pid = str(self.app.pid)
        return [(m.group(3), tuple(int(m.group(i)) for i in range(4, 8)))
                for m in VIEW.finditer(self.scene()) if m.group(1) == pid]

    def view(self, title, timeout=15.0):
        def probe():
            found = [box for name, box in self.views() if name == title]
            return found[0] if found else None
        return wait_for(f"weston showing a window titled {title!r}", probe, timeout)

    def wait_no_view(self, title, timeout=10.0):
        wait_for(f"weston no longer showing {title!r}", lambda: title not in [n for n, _ in self.views()],
                 timeout)

    def click_output(self, x, y):
        """A click at a point of weston's output, through its X window.
        weston's X11 backend moves its pointer by the X pointer's steps, not
        to where the X pointer is: a step to the far corner and back to the
        origin leaves it at (0, 0) whatever it was; one more step puts it on
        the point."""
        (_, _, w, h), _ = self.geometry(self.weston)
        window = str(self.weston)
        # (The first step may enter the window, which moves nothing.)
        for px, py, settled in ((w // 2, h // 2, False), (w - 1, h - 1, False), (0, 0, True), (x, y, True)):
            self.x("xdotool", "mousemove", "--window", window, str(px), str(py), must=True)
            if settled:
                wait_for(f"weston's pointer at {px},{py}", lambda: self.near_pointer(px, py))
        self.x("xdotool", "click", "1", must=True)

    def near_pointer(self, x, y):
        at = self.pointer()
        return at is not None and abs(at[0] - x) <= 1 and abs(at[1] - y) <= 1

    def pointer(self):
        cursor = re.search(r"cursor, 0x[0-9a-f]+\):\n\s+position: \((-?\d+), (-?\d+)\)", self.scene())
        return (int(cursor.group(1)) + 5, int(cursor.group(2)) + 5) if cursor else None

    def protocol(self):
        """The program's Wayland requests so far (WAYLAND_DEBUG=client)."""
        return self.program_log()

    def parents(self):
        """set_parent requests as (child title, parent title, the line sent),
        titles as they stood for those objects then (ids are reused)."""
        titles, found, waiting = {}, [], []
        for line in self.protocol().splitlines():
            title = TITLE.search(line)
            if title:
                titles[title.group(1)] = title.group(2)
                for entry in [e for e in waiting if e[0] == title.group(1)]:
                    found.append((title.group(2), entry[1], entry[2]))
                    waiting.remove(entry)
                continue
            parent = SET_PARENT.search(line)
            if parent:
                # Qt names its parent first and sets its own title after.
                waiting.append((parent.group(1), titles.get(parent.group(2)), line.strip()))
        return found + [(None, p, line) for _, p, line in waiting]


def sanitizer_env():
    """A sanitized build's settings, passed on; with whole stacks for leaks,
    which name the library they come from (lsan.supp goes by that)."""
    env = {name: os.environ[name] for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
           if name in os.environ}
    if "LSAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = ":".join(filter(None, (env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0")))
    return env


class HeadlessSession(WaylandSession):
    """weston with no output window and no input seat at all."""

    def _start_desktop(self):
        Session._start_desktop(self)
        self._spawn("weston", ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--debug",
                               "--idle-time=0"], self.env)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], SOCKET)
        wait_for("weston's socket", lambda: os.path.exists(socket), 20.0)
        self.wayland_env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "XAUTHORITY")}
        self.wayland_env.update(WAYLAND_DISPLAY=SOCKET, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        self.wayland_env.update(sanitizer_env())


class App:
    """The program's windows and controls, found on the accessibility bus."""

    def __init__(self, session):
        self.s = session
        self.s.start_program()
        self.s.view(MAIN)
        self.main = self.s.accessible_window(MAIN)
        self.label1 = self.find(self.main, "label", lambda n: n.startswith("Intervallum:"))
        self.label2 = self.find(self.main, "label", lambda n: n.startswith("A véletlenszámok"))
        # Keys go to the window weston has focused: the main window.
        self.focus_main()

    def find(self, window, role, accept):
        def probe():
            window.clear_cache()
            for child in window:
                if child is not None and child.getRoleName() == role and accept(child.name):
                    return child
            return None
        return wait_for(f"a {role} in {window.name!r}", probe)

    def button(self, window, name):
        return self.find(window, "push button", lambda n: n == name)

    def press(self, window, name):
        action = self.button(window, name).queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("Press" in names, f"{name!r} offers no Press action: {names}")
        action.doAction(names.index("Press"))

    def text(self, accessible):
        return self.s.text_of(accessible)

    def wait_text(self, what, accessible, expected):
        return wait_value(f"{what} reading {expected!r}", lambda: self.text(accessible),
                          lambda value: value == expected)

    def focus_main(self):
        x0, y0, x1, y1 = self.s.view(MAIN)
        # The title bar that Qt draws: a click there activates the window.
        self.s.click_output((x0 + x1) // 2, y0 + 12)
        wait_for("Form1 active", lambda: self.s.pyatspi.STATE_ACTIVE in self.states(self.main))

    def states(self, accessible):
        accessible.clear_cache()
        return accessible.getState().getStates()

    def draw(self):
        before = self.text(self.label2)
        self.press(self.main, "Véletlenszám generálás")
        line = wait_value("a new result line", lambda: self.text(self.label2),
                          lambda value: value != before and RESULT.match(value))
        return [int(n) for n in line[len("A véletlenszámok: "):].split()]

    def open_dialog(self):
        self.press(self.main, "Intervallum beállítás")
        self.s.view(DIALOG)
        self.dialog = self.s.accessible_window(DIALOG)
        self.edit1 = self.find(self.dialog, "text", lambda n: n == "Alsó határ:")
        self.edit2 = self.find(self.dialog, "text", lambda n: n == "Felső határ:")

    def enter_bounds(self, lower, upper):
        for edit, text in ((self.edit1, lower), (self.edit2, upper)):
            edit.queryEditableText().setTextContents(text)
            self.wait_text("a bound box", edit, text)

    def press_dialog(self, name):
        self.press(self.dialog, name)
        self.s.wait_no_view(DIALOG)

    def running(self):
        return self.s.app.poll() is None


def check_parented(s, child, showings=1):
    """Every showing of `child` so far was made a child of the main window."""
    parents = s.parents()
    sent = [line for c, p, line in parents if c == child and p == MAIN]
    check(len(sent) >= showings,
          f"{len(sent)} xdg_toplevel.set_parent of {child!r} to {MAIN!r} for {showings} showings; "
          f"set_parent seen: {parents}")
    for line in sent[showings - 1:]:
        print(f"set_parent: {child!r} -> {MAIN!r}: {line}")


def check_within(numbers, low, high):
    expect_equal("count of drawn numbers", len(numbers), 5)
    check(all(low <= n <= high for n in numbers), f"drawn {numbers}, expected all within {low}..{high}")


# -- cases ----------------------------------------------------------------

def case_typical_session(s):
    app = App(s)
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
    app.press_dialog("Ok")
    app.wait_text("interval label", app.label1, "Intervallum: 5..20")
    for _ in range(3):
        check_within(app.draw(), 5, 20)
    # The long interval stays readable here too.
    app.open_dialog()
    check_parented(s, DIALOG, 2)
    app.enter_bounds("-2147483648", "2147483647")
    app.press_dialog("Ok")
    app.wait_text("interval label", app.label1, "Intervallum: -2147483648..2147483647")
    s.screenshot(s.weston, "wayland-long-interval.png")


def case_errors(s):
    app = App(s)
    app.open_dialog()
    app.enter_bounds("3", "abc")
    app.press_dialog("Ok")
    s.view(CAPTION)
    box = s.accessible_window(CAPTION)
    expect_equal("error box role", box.getRoleName(), "alert")
    texts = [child.name for child in box if child.getRoleName() == "label"]
    expect_equal("error box text", texts, ["'abc' is not a valid integer value."])
    check_parented(s, CAPTION)
    s.screenshot(s.weston, "wayland-error-box.png")
    s.key("Return")
    s.wait_no_view(CAPTION)
    expect_equal("interval label after the error", app.text(app.label1), START_INTERVAL)
    check(app.running(), "the program ended after an error")
    app.open_dialog()
    expect_equal("Form2.Edit2 after the error", app.text(app.edit2), "abc")
    app.press_dialog("Mégsem")


def case_cancel(s):
    app = App(s)
    app.open_dialog()
    app.enter_bounds("7", "8")
    app.press_dialog("Mégsem")
    expect_equal("interval label after Mégsem", app.text(app.label1), START_INTERVAL)
    check_within(app.draw(), 1, 10)
    app.open_dialog()
    expect_equal("Form2.Edit1 after Mégsem", app.text(app.edit1), "7")
    wait_for("the dialog active", lambda: s.pyatspi.STATE_ACTIVE in app.states(app.dialog))
    # The close box of the frame Qt draws on Wayland (Alt+F4 would reach the
    # X window manager, which closes weston's window).
    x0, y0, x1, y1 = s.view(DIALOG)
    s.click_output(x1 - 17, y0 + 15)
    s.wait_no_view(DIALOG)
    expect_equal("interval label after the close box", app.text(app.label1), START_INTERVAL)
    check(app.running(), "the program ended when the dialog was closed")


def case_exit_by_kilep(s):
    app = App(s)
    app.press(app.main, "Kilép")
    expect_equal("exit code after Kilép", s.wait_exit("Kilép"), 0)


def case_stacking(s):
    app = App(s)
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
    app.press_dialog("Mégsem")
    check(app.running(), "the program ended")


def case_minimised_dialog(s):
    app = App(s)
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
    app.press_dialog("Mégsem")


def case_no_seat(s):
    """Qt 6.4's text input crashed (SIGSEGV) when the dialog's boxes painted
    on a compositor without a seat."""
    s.start_program()
    s.view(MAIN)
    main = s.accessible_window(MAIN)
    for child in main:
        if child is not None and child.name == "Intervallum beállítás":
            child.queryAction().doAction(0)
    s.view(DIALOG)
    dialog = s.accessible_window(DIALOG)
    edit = next(c for c in dialog if c is not None and c.getRoleName() == "text")
    edit.queryEditableText().setTextContents("5")
    wait_value("the lower bound box", lambda: s.text_of(edit), lambda v: v == "5")
    check(s.app.poll() is None, f"the program ended with {s.app.poll()} on a compositor without a seat")
    check("wl_seat" not in s.protocol(), "the compositor has a seat after all: the case shows nothing")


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
        # line first ("Failed to create wl_display"), then ours.
        for program_path, expected, lines in ((program, MISSING_PLUGIN, 1),
                                              (args.program, WAYLAND_UNREACHABLE, 2)):
            env = {"PATH": os.environ["PATH"], "HOME": work, "XDG_RUNTIME_DIR": runtime,
                   "WAYLAND_DISPLAY": "no-such-compositor"}
            result = subprocess.run([program_path], env=env, cwd=work, capture_output=True, encoding="utf-8",
                                    errors="replace", timeout=20)
            last = result.stderr.splitlines()[-1:] or [""]
            check(expected.match(last[0]) and result.stderr.count("veletlen:") == 1 and not result.stdout,
                  f"{program_path}: expected one line like {expected.pattern!r}, got stderr {result.stderr!r}")
            check(len(result.stderr.splitlines()) <= lines, f"more lines than expected: {result.stderr!r}")
            check(result.returncode > 0, f"exit status {result.returncode}, expected a non-zero exit code")


CASES = {name[len("case_"):]: case for name, case in globals().items() if name.startswith("case_")}



if __name__ == "__main__":
    sys.exit(run_case(CASES, lambda case: HeadlessSession if case == "no_seat" else WaylandSession,
                      without_desktop={"missing_plugin"}, prefix="wayland."))
