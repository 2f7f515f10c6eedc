# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The program as the end-to-end cases meet it: the titles and texts of its
windows, its result line read back as numbers, and the program in use on
X11 (X11App: mouse and keys through the X server) and on Wayland
(WaylandApp: the accessibility bus's actions). A case script imports what
it needs from here and its desktops from harness."""

import os
import re
import signal
import subprocess

from harness import Failure, check, expect_equal, role, wait_for, wait_value

MAIN = "Form1"
DIALOG = "Intervallum beállítás"
CAPTION = "Veletlen"  # the error box's, the program's title
START_INTERVAL = "Intervallum: 1..10"
DESIGN_RESULT = "A véletlenszámok:"
RESULT_PREFIX = "A véletlenszámok: "
RESULT = re.compile(rf"^{re.escape(RESULT_PREFIX)}(  -?[0-9]+){{5}}$")
# What the controls show, by window and control.
CAPTIONS = {
    "Form1": {"Button1": "Intervallum beállítás", "Button2": "Véletlenszám generálás", "Button3": "Kilép"},
    "Form2": {"Label1": "Alsó határ:", "Label2": "Felső határ:", "Button1": "Ok", "Button2": "Mégsem"},
}
NO_DISPLAY = re.compile(r"^veletlen: grafikus megjelenítő szükséges, de nincs megadva .*\.$")
MISSING_PLUGIN = re.compile(r"^veletlen: .*Wayland.*qt6-wayland.*DISPLAY.*$")


def drawn(line):
    """The numbers of a result line; fails on a line of any other form."""
    check(RESULT.match(line), f"result line {line!r}")
    return [int(n) for n in line[len(RESULT_PREFIX):].split()]


def check_within(numbers, low, high):
    expect_equal("count of drawn numbers", len(numbers), 5)
    check(all(low <= n <= high for n in numbers), f"drawn {numbers}, expected all within {low}..{high}")


def check_refused(result, expected, cwd, most_lines=1):
    """A start that ended at once: `expected` matches the last line on
    standard error, the only one of ours, among at most `most_lines` lines
    (None: any number, as when the X library has its own say first); nothing
    on standard output, a non-zero exit code and no core file."""
    lines = result.stderr.splitlines()
    check(lines and expected.match(lines[-1]) and result.stderr.count("veletlen:") == 1 and not result.stdout
          and (most_lines is None or len(lines) <= most_lines),
          f"expected one line like {expected.pattern!r} (of at most {most_lines} lines), got stdout "
          f"{result.stdout!r} stderr {result.stderr!r}")
    check(result.returncode > 0, f"exit status {result.returncode}, expected a non-zero exit code")
    check(not [f for f in os.listdir(cwd) if f.startswith("core")], "a core file was left")


def cancel_after_typing(app, lower, upper):
    """Bounds typed and "Mégsem" pressed, on either platform: nothing changes,
    and the dialog opens again with the texts as typed (and stays open)."""
    app.open_dialog()
    app.enter_bounds(lower, upper)
    app.press_dialog("Button2")
    expect_equal("interval label after Mégsem", app.text(app.label1), START_INTERVAL)
    check_within(app.draw(), 1, 10)
    app.open_dialog()
    expect_equal("Form2.Edit1 after Mégsem", app.text(app.edit1), lower)
    expect_equal("Form2.Edit2 after Mégsem", app.text(app.edit2), upper)


def descendants(accessible):
    for child in accessible:
        yield child
        yield from descendants(child)


def centre_of(extents):
    return extents.x + extents.width // 2, extents.y + extents.height // 2


class App:
    """The program started on a session; what every way of using it shares."""

    def __init__(self, session):
        self.s = session
        self.s.start_program()
        self.dialog = None

    def text(self, accessible):
        return self.s.text_of(accessible)

    def wait_text(self, what, accessible, expected):
        return wait_value(f"{what} reading {expected!r}", lambda: self.text(accessible),
                          lambda value: value == expected)

    def running(self):
        return self.s.app.poll() is None


class X11App(App):
    """The program's windows and controls as a user meets them on X11: X
    windows found by title, controls where their descriptions put them."""

    def __init__(self, session):
        super().__init__(session)
        self.main = self.s.main
        self.label1 = self.s.control(self.main, "Form1", "Label1")
        self.label2 = self.s.control(self.main, "Form1", "Label2")

    def draw(self, press=None):
        (press or (lambda: self.s.click(self.main, "Form1", "Button2")))()
        # The line may come out as it was (7..7 draws 7s every time): Tab
        # away and back, seen on the bus, proves the press was handled.
        button2, button3 = (self.s.control(self.main, "Form1", name) for name in ("Button2", "Button3"))
        wait_for("Form1.Button2 focused after pressing it", lambda: self.s.focused(button2))
        self.s.key("Tab")
        wait_for("Form1.Button3 focused after Tab", lambda: self.s.focused(button3))
        self.s.key("shift+Tab")
        wait_for("Form1.Button2 focused after Shift+Tab", lambda: self.s.focused(button2))
        return drawn(self.text(self.label2))

    def open_dialog(self, press=None):
        (press or self.click_interval_button)()
        self.dialog = self.s.window(DIALOG)
        self.edit1 = self.s.control(self.dialog, "Form2", "Edit1")
        self.edit2 = self.s.control(self.dialog, "Form2", "Edit2")
        return self.dialog

    def click_interval_button(self):
        # Where it is now: a long interval label moves it right.
        window = self.s.accessible_window(MAIN)
        window.clear_cache()
        button = next(c for c in window if c is not None and c.name == CAPTIONS["Form1"]["Button1"])
        self.s.click_at(*centre_of(button.queryComponent().getExtents(self.s.pyatspi.DESKTOP_COORDS)))

    def dialog_control(self, name):
        return self.s.control(self.dialog, "Form2", name)

    def fill(self, edit, text):
        self.s.click(self.dialog, "Form2", edit)
        self.s.key("ctrl+a", "BackSpace")
        if text:
            self.s.type(text)
        self.wait_text(f"Form2.{edit}", self.edit1 if edit == "Edit1" else self.edit2, text)

    def enter_bounds(self, lower, upper):
        self.fill("Edit1", lower)
        self.fill("Edit2", upper)

    def press_dialog(self, button):
        self.s.click(self.dialog, "Form2", button)
        self.s.wait_gone(DIALOG)

    def confirm(self, lower, upper):
        self.open_dialog()
        self.enter_bounds(lower, upper)
        self.press_dialog("Button1")

    def error_box(self):
        box = self.s.window(CAPTION)
        alert = self.s.accessible_window(CAPTION)
        labels = [child.name for child in alert if role(child) == "label"]
        buttons = [a.name for a in descendants(alert) if role(a) == "push button"]
        return box, {"title": self.s.title(box), "caption": alert.name, "role": role(alert),
                     "texts": labels, "buttons": buttons}

    def barrier(self, edit="Edit2"):
        """Proves that every event sent before was handled: the dialog gets a
        key press in an edit box and shows it."""
        accessible = self.edit1 if edit == "Edit1" else self.edit2
        before = self.text(accessible)
        self.s.click(self.dialog, "Form2", edit)
        self.s.key("End", "x")
        self.wait_text(f"Form2.{edit} after a typed x", accessible, before + "x")
        self.s.key("BackSpace")
        self.wait_text(f"Form2.{edit} after BackSpace", accessible, before)


def frame_origin(session, wid):
    (x, y, w, h), (left, right, top, bottom) = session.geometry(wid)
    return (x - left, y - top), (w, h)


def frame_rect(session, wid):
    """A window's frame on the root window: (x0, y0, x1, y1), x1 and y1 past it."""
    (x, y, w, h), (left, right, top, bottom) = session.geometry(wid)
    return (x - left, y - top, x + w + right, y + h + bottom)


def close_box(session, wid):
    """Clicks the window manager's close button: the right end of the title bar."""
    (x, y, w, _), (left, right, top, _) = session.geometry(wid)
    session.click_at(x + w + right - top // 2 - 2, y - top // 2)


class WaylandApp(App):
    """The program's windows and controls on Wayland, found on the
    accessibility bus by their texts, buttons pressed by their actions
    (a WaylandSession's weston shows where the windows are)."""

    def __init__(self, session):
        super().__init__(session)
        self.s.view(MAIN)
        self.main = self.s.accessible_window(MAIN)
        self.label1 = self.find(self.main, "label", lambda n: n.startswith("Intervallum:"))
        self.label2 = self.find(self.main, "label", lambda n: n.startswith(DESIGN_RESULT))
        # Keys go to the window weston has focused: the main window.
        self.focus_main()

    def find(self, window, kind, accept, what=""):
        def probe():
            window.clear_cache()
            for child in window:
                if child is not None and role(child) == kind and accept(child.name):
                    return child
            return None
        return wait_for(f"a {kind} {what}in {window.name!r}", probe)

    def press(self, form, button):
        """Presses `button` of `form` ("Form1" or "Form2") by its Press action."""
        window, caption = self.main if form == "Form1" else self.dialog, CAPTIONS[form][button]
        action = self.find(window, "push button", lambda n: n == caption, f"{caption!r} ").queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        check("Press" in names, f"{form}.{button} ({caption!r}) offers no Press action: {names}")
        action.doAction(names.index("Press"))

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
        self.press("Form1", "Button2")
        return drawn(wait_value("a new result line", lambda: self.text(self.label2),
                                lambda value: value != before and RESULT.match(value)))

    def open_dialog(self):
        self.press("Form1", "Button1")
        self.s.view(DIALOG)
        self.dialog = self.s.accessible_window(DIALOG)
        # The boxes are named by their labels.
        self.edit1 = self.find(self.dialog, "text", lambda n: n == CAPTIONS["Form2"]["Label1"])
        self.edit2 = self.find(self.dialog, "text", lambda n: n == CAPTIONS["Form2"]["Label2"])

    def enter_bounds(self, lower, upper):
        for edit, text in ((self.edit1, lower), (self.edit2, upper)):
            edit.queryEditableText().setTextContents(text)
            self.wait_text("a bound box", edit, text)

    def press_dialog(self, button):
        self.press("Form2", button)
        self.s.wait_no_view(DIALOG)


def scrubbed_exits(session, env):
    """Kilép and SIGTERM, each with freed memory scrubbed by glibc (perturb
    64 and 162, so that a read of freed memory finds garbage at once): every
    run ends with code 0 within 10 s. Qt 6.4's Wayland plugin reads its
    connection after freeing it at exit (app/WaylandExit.cpp): an abort or a
    hang there. Returns the runs' outcomes as (perturb, how, outcome)."""
    runs = []
    for perturb in (64, 162):
        for how in ("Kilép", "SIGTERM"):
            session.start_program(dict(env, GLIBC_TUNABLES=f"glibc.malloc.perturb={perturb}"))
            main = session.accessible_window(MAIN)
            if how == "SIGTERM":
                session.app.send_signal(signal.SIGTERM)
            else:
                button = wait_for("Kilép on the accessibility bus", lambda: next(
                    (c for c in main if c is not None and c.name == CAPTIONS["Form1"]["Button3"]), None))
                action = button.queryAction()
                action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
            try:
                code = session.app.wait(10.0)
                outcome = f"exit code {code}" if code >= 0 else f"signal {signal.Signals(-code).name}"
            except subprocess.TimeoutExpired:
                session.app.kill()
                session.app.wait()
                outcome = "hung (killed after 10 s)"
            runs.append((perturb, how, outcome))
            print(f"perturb={perturb} {how}: {outcome}")
    bad = [run for run in runs if run[2] != "exit code 0"]
    if bad:
        raise Failure(f"{len(bad)} of {len(runs)} runs did not end cleanly: {bad}; "
                      f"last log: {session.program_log()[-1500:]!r}")
    return runs
