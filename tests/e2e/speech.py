#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""What the Orca screen reader says while the program is used: Orca runs on
the case's own desktop with preferences of its own, and what it says is the
"SPEECH OUTPUT" lines of its debug file, read once Orca has ended (it writes
that file in large blocks).

    speech.py CASE --program build/app/veletlen --forms forms --out DIR

Orca refuses to start while another Orca of the same user runs: CTest runs
these cases one at a time, and a case waits for an Orca it did not start to end.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time
import traceback

from harness import check, run_cases, wait_for
from program import CAPTION, DIALOG, X11App, drawn

# SPEECH OUTPUT: 'text' then, unquoted, the voice it was said in.
SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*?)' ?(?: voice=\S+)?(\{.*\}|None)?$")


def orca_major():
    """The installed Orca's major version, as Orca itself states it."""
    result = subprocess.run([sys.executable, "-c", "from orca import orca_platform; print(orca_platform.version)"],
                            capture_output=True, text=True)
    version = re.match(r"(\d+)\.", result.stdout)
    check(version, f"Orca's version unknown: {result.stdout!r} {result.stderr!r}")
    return int(version.group(1))


def other_orcas():
    result = subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], capture_output=True, text=True)
    return [int(pid) for pid in result.stdout.split()]


class Orca:
    """Orca on the session's buses; speech() ends it and returns what it said."""

    def __init__(self, session):
        self.s = session
        self.log = os.path.join(session.tmp, "orca-debug.txt")
        prefs = os.path.join(session.tmp, "orca-prefs")
        os.mkdir(prefs)
        wait_for("no other Orca running (Orca runs once per user)", lambda: not other_orcas(), 120.0)
        self.major = orca_major()
        self.process = session._spawn("orca", ["orca", "-u", prefs, "--debug-file", self.log], session.env)
        # Ready once it listens to the events it speaks on and to the keys.
        # Orca 43's key listener, on the registry, comes last: a key pressed
        # before then reaches an Orca that is still registering it, and
        # Orca's watchdog ends Orca ("TIMEOUT: something has hung"). Orca 48
        # takes the keys from the X server itself (an AT-SPI device), which
        # it starts before it registers for any event.
        wait_for("Orca listening on the accessibility bus", self._listening, 60.0)

    def _registry(self, path, method):
        address = self.s.xprop_root("AT_SPI_BUS").split('"')[1]
        return subprocess.run(
            ["gdbus", "call", "--address", address, "--dest", "org.a11y.atspi.Registry", "--object-path",
             path, "--method", method], env=self.s.env, capture_output=True, text=True).stdout

    def _listening(self):
        self.alive("at start")
        registered = self._registry("/org/a11y/atspi/registry", "org.a11y.atspi.Registry.GetRegisteredEvents")
        if "Object:StateChanged:Showing" not in registered or "Window:Activate" not in registered:
            return False
        if self.major >= 48:
            return True
        keys = self._registry("/org/a11y/atspi/registry/deviceeventcontroller",
                              "org.a11y.atspi.DeviceEventController.GetKeystrokeListeners")
        return "/org/a11y/atspi/listeners/" in keys

    def frame(self, title):
        """How Orca says a frame: Orca 43 ends the line with a full stop."""
        return f"{title} frame." if self.major < 48 else f"{title} frame"

    def as_notification(self, lines, i):
        """Whether lines[i] was said as a notice: Orca 43 says the role in the
        same line, before the text; Orca 48 in a line of its own just before."""
        if self.major < 48:
            return lines[i].startswith("notification ")
        return i > 0 and lines[i - 1] == "notification"

    def alive(self, when):
        check(self.process.poll() is None, f"Orca ended {when} with status {self.process.returncode}")

    def count(self, text):
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return sum(text in m.group(1) for m in map(SPOKEN.search, log) if m)

    def said(self, text, nudge, times=1, timeout=30.0):
        """Waits until Orca has written `text` in its debug file (`times`
        times in all); nudge() makes it say more, so that what it buffered
        gets written."""
        last = [time.monotonic()]
        def probe():
            if self.count(text) >= times:
                return True
            self.alive(f"before it said {text!r}")
            if time.monotonic() - last[0] > 1.0:
                nudge()
                last[0] = time.monotonic()
            return False
        wait_for(f"Orca's debug file with {text!r}", probe, timeout)

    def speech(self):
        """Ends Orca and returns what it said. Orca 43 does not always end on
        SIGTERM (seen here: a shutdown that never finished), and then loses
        what it had not yet written: said() is what makes a text certain."""
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10.0)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait(5.0)
        os.makedirs(self.s.out_dir, exist_ok=True)
        shutil.copy(self.log, os.path.join(self.s.out_dir, "orca-debug.txt"))
        with open(self.log, encoding="utf-8", errors="replace") as log:
            return [m.group(1) for m in map(SPOKEN.search, log) if m]


def expect_spoken_once(lines, what, text):
    """The index of the one line that holds `text`."""
    found = [i for i, line in enumerate(lines) if text in line]
    check(len(found) == 1, f"{what}: expected {text!r} spoken once, it was spoken {len(found)} times; "
          f"Orca said: {lines!r}")
    return found[0]


def case_speech(s):
    orca = Orca(s)
    try:
        use_the_program(s, orca)
    except BaseException:
        traceback.print_exc()
        orca.speech()  # kept in the output folder, to see what it said
        raise


def use_the_program(s, orca):
    app = X11App(s)
    focused = lambda name: s.focused(s.control(app.main, "Form1", name))
    wait_for("Form1.Button1 focused", lambda: focused("Button1"))
    s.key("Tab")
    wait_for("Form1.Button2 focused after Tab", lambda: focused("Button2"))
    # Two draws by keyboard: Space, then Enter, the focus staying on the button.
    draws = []
    for key in ("space", "Return"):
        before = app.text(app.label2)
        s.key(key)
        draws.append(wait_for(f"the result line redrawn after {key}",
                              lambda: app.text(app.label2) != before and app.text(app.label2)))
        check(focused("Button2"), f"the focus left the button after {key}")
    # Used faster than Orca speaks, Orca drops events (its "flood"): from
    # here on, as a user would, each step waits until its result was said.
    nudge = lambda: s.key("shift")
    orca.said(draws[-1], nudge)

    # A new interval by each way of pressing Ok; each is said once.
    s.key("shift+Tab")
    wait_for("Form1.Button1 focused after Shift+Tab", lambda: focused("Button1"))
    intervals = []
    for lower, upper, press in (("5", "20", "Return"), ("3", "9", "space"), ("-5", "5", "click")):
        app.open_dialog(lambda: s.key("Return"))
        app.enter_bounds(lower, upper)
        if press == "click":
            s.click(app.dialog, "Form2", "Button1")
        else:
            to_ok(s, app, orca, nudge)
            s.key(press)
        s.wait_gone(DIALOG)
        label = f"Intervallum: {lower}..{upper}"
        app.wait_text(f"interval label after Ok by {press}", app.label1, label)
        wait_value_main_active(s, app)
        orca.said(label, nudge)
        intervals.append((press, label))

    # Cancel and a failed Ok say no interval.
    app.open_dialog(lambda: s.key("Return"))
    app.enter_bounds("7", "8")
    app.press_dialog("Button2")
    wait_value_main_active(s, app)
    app.open_dialog(lambda: s.key("Return"))
    app.enter_bounds("1", "abc")
    to_ok(s, app, orca, nudge)
    s.key("Return")
    s.window(CAPTION)
    s.accessible_window(CAPTION)
    # A user hears the box out before dismissing it.
    orca.said("'abc' is not a valid integer value.", nudge)
    s.key("Return")
    s.wait_gone(CAPTION)
    wait_value_main_active(s, app)
    # One more draw, by mouse this time.
    before = app.text(app.label2)
    s.click(app.main, "Form1", "Button2")
    last = wait_for("the result line redrawn after a click", lambda: app.text(app.label2) != before
                    and app.text(app.label2))
    # Orca handles events in order: once it has said the last draw, it has
    # said everything before it.
    orca.said(last, nudge)
    lines = orca.speech()

    check(orca.frame("Form1") in lines, f"the main window not spoken as a frame; Orca said: {lines!r}")
    for line in draws + [last]:
        drawn(line)  # fails on anything but a result line of five numbers
        spoken = expect_spoken_once(lines, "a draw", line)
        check(orca.as_notification(lines, spoken), f"the draw spoken as {lines[max(0, spoken - 1):spoken + 1]!r}")
    # The last interval came before the cancel and the failed Ok: said once,
    # it was not said again by either.
    for press, label in intervals:
        expect_spoken_once(lines, f"the interval after Ok by {press}", label)
    error = [i for i, line in enumerate(lines) if "'abc' is not a valid integer value." in line]
    check(len(error) == 1 and error[0] > 0 and lines[error[0] - 1] == f"alert {CAPTION}.",
          f"the error box spoken as {[lines[i - 1:i + 1] for i in error]!r}; Orca said: {lines!r}")
    print("\n".join(f"SPEECH OUTPUT: {line!r}" for line in lines))


def to_ok(s, app, orca, nudge):
    """Tabs to "Ok" and lets Orca catch up with the typing: Orca reads the
    windows when it handles an event, so one that lags behind finds the error
    box already there and takes it for old news."""
    # The button's role as AT-SPI names it, which Orca says: "push button"
    # in at-spi2-core 2.46, "button" in 2.56 (untranslated in the session's
    # C.UTF-8 locale).
    from gi.repository import Atspi
    ok = f"Ok {Atspi.role_get_name(Atspi.Role.PUSH_BUTTON)}."
    before = orca.count(ok)
    s.key("Tab")
    wait_for("Form2.Button1 focused", lambda: s.focused(app.dialog_control("Button1")))
    orca.said(ok, nudge, times=before + 1)


def wait_value_main_active(s, app):
    wait_for("the main window active again", lambda: s.active_window() == app.main)


if __name__ == "__main__":
    sys.exit(run_cases(globals()))
