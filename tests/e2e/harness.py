# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""One private desktop per test case: an X server, a window manager, a
session bus and the accessibility bus, with the program started on it
(Session); weston on that X server, the program on weston (WaylandSession,
HeadlessSession); and the command line every case script shares
(run_cases). What the cases know of the program is in program.py.

Everything started here carries the session's mark in its environment,
and so does whatever that starts in turn (the buses' daemons, a speech
server): when the session ends, normally, on a failure, an interrupt or
when this process is killed, its janitor ends every process that carries
the mark. Nothing waits a fixed time; every wait polls for the state it
needs and names that state when it does not come.
"""

import argparse
import ctypes
import json
import os
import re
import secrets
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

# The one X server starter of the scripts and tests.
XVFB = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "scripts", "xvfb.sh")
# The scripts' search for shown windows by their title.
XWINDOWS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "scripts", "xwindows.py")
MARK = "VELETLEN_E2E_SESSION"
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


class Failure(AssertionError):
    pass


class ProgramDied(Failure):
    """The program ended by a signal or with an error code: said at once,
    in place of whatever a case would have found missing later."""


# The session's program death check while a program runs (Session.start_program).
_program_death = None


def died(code):
    """How a process ended, from its Popen return code."""
    if code < 0:
        try:
            return f"killed by signal {-code} ({signal.Signals(-code).name})"
        except ValueError:
            return f"killed by signal {-code}"
    return f"exit code {code}"


def check(condition, message):
    if not condition:
        raise Failure(message)


def expect_equal(what, actual, expected):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


def wait_for(what, probe, timeout=10.0):
    """Polls probe() until it returns something true and returns that."""
    deadline = time.monotonic() + timeout
    seen = None
    while True:
        death = _program_death() if _program_death else None
        if death:
            raise ProgramDied(death)
        try:
            value = probe()
        except Failure:
            raise
        except Exception as error:  # the state is not there yet
            value, seen = None, f"{type(error).__name__}: {error}"
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure(f"within {timeout:g} s, never: {what}" + (f" (last seen: {seen!r})" if seen else ""))
        time.sleep(0.02)


def wait_value(what, read, accept, timeout=10.0):
    """Polls read() until accept() takes its value; names the last value seen."""
    seen = []
    def probe():
        value = read()
        seen[:] = [value]
        return accept(value)
    try:
        wait_for(what, probe, timeout)
    except ProgramDied:
        raise
    except Failure as failure:
        raise Failure(f"{failure} (last seen: {seen[0]!r})" if seen else str(failure)) from None
    return seen[0]


def _interrupted(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def _marked(mark):
    """The live processes whose environment holds the mark."""
    me, pids = os.getpid(), []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == me:
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                # A process that has ended (a zombie) shows no environment.
                if mark in environ.read().split(b"\0"):
                    pids.append(int(entry))
        except OSError:
            continue
    return pids


def _end_marked(mark):
    """SIGTERM to every process with the mark, SIGKILL to those left after
    3 s; until none is left (one may start another meanwhile)."""
    for signum, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 5.0)):
        deadline, sent = time.monotonic() + grace, set()
        while True:
            pids = _marked(mark)
            if not pids:
                return
            for pid in set(pids) - sent:
                try:
                    os.kill(pid, signum)
                except ProcessLookupError:
                    pass
                sent.add(pid)
            if time.monotonic() > deadline:
                break
            time.sleep(0.02)


def role(accessible):
    """An accessible's role named after AT-SPI's constant for it ("push
    button" for ROLE_PUSH_BUTTON, "alert", "text"): the numbers stay, while
    the role's own name changes with at-spi2-core ("push button" in 2.46,
    "button" in 2.56)."""
    import pyatspi  # only once a session has set the buses' environment
    return str(pyatspi.Role(accessible.getRole())).removeprefix("ROLE_").lower().replace("_", " ")


def read_form(path):
    """The controls of a Qt Designer description: name -> (class, x, y, w, h)."""
    controls = {}
    for widget in ElementTree.parse(path).getroot().iter("widget"):
        rect = widget.find("./property[@name='geometry']/rect")
        if rect is not None:
            controls[widget.get("name")] = (widget.get("class"),) + tuple(
                int(rect.find(side).text) for side in ("x", "y", "width", "height"))
    return controls


def read_title(path):
    """The window title of a Qt Designer description."""
    return ElementTree.parse(path).getroot().find("./widget/property[@name='windowTitle']/string").text


class Session:
    """An X server with a window manager, a session bus and the accessibility
    bus. A desktop of another kind is a subclass: another SCREEN, another
    WINDOW_MANAGER, or more in _start_desktop (see WaylandSession)."""

    SCREEN = "1024x768x24"  # the X server's screen
    # Started once the session bus is up; ready once it names itself on the
    # root window (_NET_SUPPORTING_WM_CHECK), as every EWMH manager does.
    WINDOW_MANAGER = ("openbox", "--sm-disable")

    def __init__(self, program, forms_dir, out_dir):
        self.program = os.path.abspath(program)
        self.forms = {"Form1": read_form(os.path.join(forms_dir, "TFORM1.ui")),
                      "Form2": read_form(os.path.join(forms_dir, "TFORM2.ui"))}
        # The program is up once its first window is shown.
        self.main_title = read_title(os.path.join(forms_dir, "TFORM1.ui"))
        self.out_dir = out_dir
        self.mark = f"{MARK}={secrets.token_hex(16)}"
        self.processes = []  # (name, Popen), in start order
        self.tmp = None
        self.app = None
        self.env = None

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
        # Daemons that leave their parent stay below us, so that a test's
        # timeout, which ends our whole tree, ends them too.
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1)
        for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(signum, _interrupted)
        self.tmp = tempfile.mkdtemp(prefix="veletlen-e2e-")
        self._start_janitor()
        try:
            self._start_desktop()
        except BaseException:
            self.__exit__(*sys.exc_info())
            raise
        return self

    def __exit__(self, kind, value, traceback):
        global _program_death
        _program_death = None
        if kind is not None and self.tmp:
            self._print_logs()
        # The janitor does the clean-up, as when we die.
        os.close(self._janitor_pipe)
        try:
            os.waitpid(self._janitor, 0)
        except ChildProcessError:
            pass
        for _, process in self.processes:
            process.poll()
        self._reap()
        self.tmp = None
        return False

    def _start_janitor(self):
        """A process of its own that waits for the end of the session (our
        end of its pipe closed: by __exit__, or by the kernel when we die),
        then ends every process with the session's mark and removes the
        session's files."""
        read_end, write_end = os.pipe()
        mark, tmp = self.mark.encode(), self.tmp
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                for signum in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                    signal.signal(signum, signal.SIG_IGN)
                os.close(write_end)
                while os.read(read_end, 64):
                    pass
                _end_marked(mark)
                shutil.rmtree(tmp, ignore_errors=True)
            finally:
                os._exit(0)
        os.close(read_end)
        self._janitor, self._janitor_pipe = pid, write_end

    def _spawn(self, name, argv, env, stdout=None, **options):
        """Starts a process with the session's mark; its output (by default
        its standard output too) goes to NAME.log."""
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        key, token = self.mark.split("=", 1)
        process = subprocess.Popen(argv, env=dict(env, **{key: token}), cwd=self.tmp, stdin=subprocess.DEVNULL,
                                   stdout=log if stdout is None else stdout, stderr=log, start_new_session=True,
                                   **options)
        log.close()
        self.processes.append((name, process))
        return process

    @staticmethod
    def _reap():
        try:
            while os.waitpid(-1, os.WNOHANG)[0]:
                pass
        except ChildProcessError:
            pass

    def _print_logs(self):
        for name, _ in self.processes:
            path = os.path.join(self.tmp, name + ".log")
            try:
                text = open(path, errors="replace").read().strip()
            except OSError:
                continue
            if text:
                print(f"--- {name} log ---\n{text}", file=sys.stderr)

    @staticmethod
    def _read_line_from(fd, timeout):
        """A line that a starting server announces on a pipe; "" if none came.
        The pipe stays open until the whole line is in: a server that cannot
        finish its announcement gives up."""
        deadline = time.monotonic() + timeout
        data = b""
        while not data.endswith(b"\n"):
            ready, _, _ = select.select([fd], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(fd, 4096) if ready else b""
            if not chunk:
                break
            data += chunk
        os.close(fd)
        return data.decode().strip() if data.endswith(b"\n") else ""

    def _start_x(self):
        """The session's X server, from the scripts' starter, with a cookie:
        the server takes every cookie in its file whatever display that
        names, so the clients' entry is written once the display is known."""
        cookie = secrets.token_hex(16)
        server_auth, auth = os.path.join(self.tmp, "Xvfb.auth"), os.path.join(self.tmp, "Xauthority")
        subprocess.run(["xauth", "-q", "-f", server_auth, "add", ":0", ".", cookie], check=True,
                       stderr=subprocess.DEVNULL)
        ready, announce = os.pipe()
        self._spawn("Xvfb", ["bash", XVFB, "-auth", server_auth, "-noreset", "-screen", "0", self.SCREEN],
                    {"PATH": os.environ["PATH"]}, stdout=announce)
        os.close(announce)
        number = self._read_line_from(ready, 15.0)
        check(number.isdigit(), "within 15 s, never: the X server's display number")
        display = f":{number}"
        subprocess.run(["xauth", "-q", "-f", auth, "add", display, ".", cookie], check=True,
                       stderr=subprocess.DEVNULL)
        return display, auth

    def _start_desktop(self):
        display, auth = self._start_x()
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env = {"PATH": os.environ["PATH"], "HOME": self.tmp, "XDG_RUNTIME_DIR": runtime,
               "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"), "LANG": "C.UTF-8",
               "DISPLAY": display, "XAUTHORITY": auth, MARK: self.mark.split("=", 1)[1]}
        self.display = display
        self.env = env

        config = os.path.join(self.tmp, "session-bus.conf")
        with open(config, "w") as out:
            # No service directories: nothing (no desktop portal) is activated.
            out.write(f"""<busconfig><type>session</type><listen>unix:dir={self.tmp}</listen>
<auth>EXTERNAL</auth><policy context="default"><allow send_destination="*" eavesdrop="true"/>
<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n""")
        ready, announce = os.pipe()
        self._spawn("dbus-daemon", ["dbus-daemon", "--nofork", "--config-file", config,
                                    f"--print-address={announce}"], env, pass_fds=[announce])
        os.close(announce)
        address = self._read_line_from(ready, 10.0)
        check(address, "within 10 s, never: the session bus's address")
        env["DBUS_SESSION_BUS_ADDRESS"] = address

        self._spawn(os.path.basename(self.WINDOW_MANAGER[0]), list(self.WINDOW_MANAGER), env)
        wait_for(f"the window manager ({self.WINDOW_MANAGER[0]}) running",
                 lambda: "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"))
        self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
        wait_for("the accessibility bus announced on the X server",
                 lambda: "unix:" in self.xprop_root("AT_SPI_BUS"))

        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        os.environ.update(env)  # for pyatspi in this process

    # -- the program --------------------------------------------------------

    def start_program(self, env=None):
        self.app = self._spawn("veletlen", [self.program], env or self.env)
        self.watch_program()
        self.main = self.window(self.main_title)
        import pyatspi  # only now: it finds the buses from the environment
        self.pyatspi = pyatspi
        return self.app

    def watch_program(self):
        """From now on every wait fails at once if the program dies."""
        global _program_death
        _program_death = self.program_death

    # What program_death shows of the log: its last lines but the Wayland
    # protocol's (WAYLAND_DEBUG), which the last words would drown in.
    LOG_TAIL = 20
    PROTOCOL_LINE = re.compile(r"^\[\s*\d+\.\d+\] ")

    def program_death(self, settle=0.0):
        """None while the program runs or once it has ended with code 0;
        else how it ended and the last lines of its log. `settle`: how long
        to give a program that may be dying (the accessibility bus sees it
        go a moment before it can be reaped)."""
        if not self.app:
            return None
        try:
            code = self.app.wait(settle) if settle else self.app.poll()
        except subprocess.TimeoutExpired:
            code = None
        if not code:
            return None
        try:
            lines = [line for line in self.program_log().splitlines() if not self.PROTOCOL_LINE.match(line)]
        except OSError:
            lines = []
        tail = "\n".join("    " + line for line in lines[-self.LOG_TAIL:]) or "    (nothing)"
        return f"the program died, {died(code)}; the last lines of its log (Wayland protocol left out):\n{tail}"

    def program_log(self):
        name = next((n for n, process in self.processes if process is self.app), "veletlen")
        with open(os.path.join(self.tmp, name + ".log"), errors="replace") as log:
            return log.read()

    def wait_exit(self, what, timeout=10.0):
        try:
            return self.app.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"within {timeout:g} s, never: the program ended after {what}")

    # -- the X server -------------------------------------------------------

    def x(self, *argv, must=False):
        result = subprocess.run(argv, env=self.env, capture_output=True, encoding="utf-8", errors="replace")
        check(result.returncode == 0 or not must, f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def xprop_root(self, atom):
        return self.x("xprop", "-root", atom)

    def find_windows(self, title):
        """The shown windows titled `title`, as the shell scripts find them
        (scripts/xwindows.py: a window that goes while the tree is walked is
        left out). A search the display did not answer says nothing either
        way, so it is made again."""
        def search():
            result = subprocess.run([sys.executable, XWINDOWS, title], env=self.env, capture_output=True,
                                    encoding="utf-8", errors="replace")
            # Found: code 0; none: code 1; no answer: 2.
            if result.returncode in (0, 1):
                return ([int(i) for i in result.stdout.split()],)
            return None

        return wait_for(f"an answer to a search for windows titled {title!r}", search)[0]

    def window(self, title, timeout=15.0):
        return wait_for(f"a window titled {title!r} shown", lambda: (self.find_windows(title) or [None])[0],
                        timeout)

    def wait_gone(self, title, timeout=10.0):
        wait_for(f"the window {title!r} hidden", lambda: not self.find_windows(title), timeout)

    def title(self, wid):
        return self.x("xdotool", "getwindowname", str(wid)).rstrip("\n")

    def geometry(self, wid):
        """The client area (x, y, width, height) on the screen and the frame's
        extents (left, right, top, bottom)."""
        info = self.x("xwininfo", "-id", str(wid))
        value = lambda key: int(re.search(rf"{key}:\s+(-?\d+)", info).group(1))
        extents = re.search(r"= (\d+), (\d+), (\d+), (\d+)", self.x("xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"))
        return ((value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")),
                tuple(int(e) for e in extents.groups()) if extents else (0, 0, 0, 0))

    def active_window(self):
        return int(self.x("xdotool", "getactivewindow").strip() or 0)

    def screenshot(self, wid, name):
        """A picture of a window with its frame, or of the whole screen when
        `wid` is None."""
        crop = []
        if wid is not None:
            (x, y, w, h), (left, right, top, bottom) = self.geometry(wid)
            crop = ["-crop", f"{w + left + right}x{h + top + bottom}+{x - left}+{y - top}", "+repage"]
        os.makedirs(self.out_dir, exist_ok=True)
        path = os.path.join(self.out_dir, name)
        subprocess.run(["import", "-window", "root", *crop, path], env=self.env, check=True)
        return path

    # -- input --------------------------------------------------------------

    def centre(self, wid, form, control):
        (x, y, _, _), _ = self.geometry(wid)
        _, cx, cy, cw, ch = self.forms[form][control]
        return x + cx + cw // 2, y + cy + ch // 2

    def click(self, wid, form, control):
        cx, cy = self.centre(wid, form, control)
        self.click_at(cx, cy)

    def click_at(self, x, y):
        self.x("xdotool", "mousemove", str(x), str(y), "click", "1", must=True)

    def key(self, *names):
        self.x("xdotool", "key", *names, must=True)

    def type(self, text):
        self.x("xdotool", "type", "--delay", "15", "--", text, must=True)

    # -- the accessibility bus ----------------------------------------------

    def accessible_app(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.app.pid:
                return app
        return None

    def accessible_window(self, title):
        app = wait_for("the program on the accessibility bus", self.accessible_app)
        def probe():
            app.clear_cache()
            for child in app:
                if child is not None and child.name == title and child.getState().contains(
                        self.pyatspi.STATE_SHOWING):
                    return child
            return None
        return wait_for(f"the window {title!r} on the accessibility bus", probe)

    def control(self, wid, form, name):
        """The accessible of a control, found where its description puts it."""
        (x, y, _, _), _ = self.geometry(wid)
        _, cx, cy, _, _ = self.forms[form][name]
        title = self.title(wid)
        def probe():
            window = self.accessible_window(title)
            for child in window:
                extents = child.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
                if (extents.x, extents.y) == (x + cx, y + cy):
                    return child
            return None
        return wait_for(f"{form}.{name} at its place on the accessibility bus", probe)

    def text_of(self, accessible):
        accessible.clear_cache()
        if role(accessible) == "text":
            return accessible.queryText().getText(0, -1)
        return accessible.name

    def focused(self, accessible):
        accessible.clear_cache()
        return accessible.getState().contains(self.pyatspi.STATE_FOCUSED)


# -- Wayland -------------------------------------------------------------------

VIEW = re.compile(r"View \d+ \(role xdg_toplevel, PID (\d+), surface ID (\d+), top-level window '([^']*)'.*\n"
                  r"\s+position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
# How WAYLAND_DEBUG names an object: interface@id before libwayland 1.23,
# interface#id from 1.23 on.
ID = "[@#]"
SET_PARENT = re.compile(rf"xdg_toplevel{ID}(\d+)\.set_parent\(xdg_toplevel{ID}(\d+)\)")
TITLE = re.compile(rf"xdg_toplevel{ID}(\d+)\.set_title\(\"([^\"]*)\"\)")


CURSOR_VIEW = re.compile(r"cursor, 0x[0-9a-f]+\):\n\s+position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)")
_hot_spots = None


def cursor_hot_spots(name="left_ptr"):
    """The hot spot of each image of the arrow in the X cursor theme that
    weston's shell and Qt both load (XCURSOR_THEME, else "default" and what
    it inherits): (width, height) -> (x, y). Each theme has its own (Adwaita
    48: 3,1 at 24 and 30 pixels; 43: 4,4 at 24, 5,5 at 32)."""
    global _hot_spots
    if _hot_spots is None:
        _hot_spots, themes, seen = {}, [os.environ.get("XCURSOR_THEME") or "default"], set()
        while themes and not _hot_spots:
            theme = themes.pop(0)
            if theme in seen:
                continue
            seen.add(theme)
            path = f"/usr/share/icons/{theme}/cursors/{name}"
            if os.path.exists(path):
                with open(path, "rb") as cursor:
                    data = cursor.read()
                # Xcursor: a table of chunks; an image's header holds its size and hot spot.
                count, = struct.unpack_from("<I", data, 12)
                for i in range(count):
                    kind, _, position = struct.unpack_from("<III", data, 16 + 12 * i)
                    if kind == 0xfffd0002:
                        width, height, x, y = struct.unpack_from("<IIII", data, position + 16)
                        _hot_spots[(width, height)] = (x, y)
            try:
                with open(f"/usr/share/icons/{theme}/index.theme") as index:
                    inherits = re.search(r"^Inherits\s*=\s*(.*)$", index.read(), re.M)
                themes += [t.strip() for t in inherits.group(1).split(",")] if inherits else []
            except OSError:
                pass
    return _hot_spots


def sanitizer_env():
    """A sanitized build's settings, passed on; with stacks for leaks unwound
    through the libraries without frame pointers, so that they name the
    library they come from (lsan.supp goes by that). Their first 20 frames
    reach it; unwinding the 30 of the default took the longest case, on
    KWin, 216 s for 135 to 148 s, and a shorter stack can only match fewer
    suppressions."""
    env = {name: os.environ[name] for name in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")
           if name in os.environ}
    if "LSAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = ":".join(filter(None, (env.get("ASAN_OPTIONS"), "fast_unwind_on_malloc=0",
                                                     "malloc_context_size=20")))
    return env


class WaylandSession(Session):
    """The X desktop with weston on it, and the program on weston: on weston's
    X11 backend (nested, a window of the X server, which gives it a seat) by
    default. Another backend is another COMPOSITOR; OUTPUT_WINDOW False where
    that backend shows nothing on the X server. weston-debug reads weston's
    scene graph: where the windows are and which is on top."""

    SOCKET = "veletlen-wayland"
    # --debug offers weston's debug protocol, which weston-debug reads.
    COMPOSITOR = ("weston", "--backend=x11-backend.so", "--width=960", "--height=680", "--debug", "--idle-time=0")
    OUTPUT_WINDOW = True

    def _start_desktop(self):
        super()._start_desktop()
        self._spawn("weston", list(self.COMPOSITOR) + [f"--socket={self.SOCKET}"], self.env)
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET)
        wait_for("weston's socket", lambda: os.path.exists(socket), 20.0)
        self.wayland_env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "XAUTHORITY")}
        self.wayland_env.update(WAYLAND_DISPLAY=self.SOCKET, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        self.wayland_env.update(sanitizer_env())
        if self.OUTPUT_WINDOW:
            self.weston = wait_for("weston's window on the X server", lambda: self.x(
                "xdotool", "search", "--onlyvisible", "--classname", "^weston-1$").split()[:1], 20.0)[0]
            wait_for("weston's shell up", lambda: "panel for output" in self.scene())

    def start_program(self, env=None):
        # The program's windows are no X windows here: nothing waits for one.
        self.app = self._spawn("veletlen", [self.program], env or self.wayland_env)
        self.watch_program()
        import pyatspi  # only now: it finds the buses from the environment
        self.pyatspi = pyatspi
        return self.app

    def scene(self):
        env = dict(self.env, WAYLAND_DISPLAY=self.SOCKET)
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
        """Where weston's pointer is: its cursor's view, less the image's hot
        spot, which the cursor theme gives for each size."""
        cursor = CURSOR_VIEW.search(self.scene())
        if not cursor:
            return None
        x, y, x1, y1 = (int(v) for v in cursor.groups())
        width, height = x1 - x, y1 - y
        hot = cursor_hot_spots().get((width, height))
        check(hot, f"a cursor of {width}x{height}, which the theme has not: {cursor_hot_spots()}")
        return x + hot[0], y + hot[1]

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


class HeadlessSession(WaylandSession):
    """weston with no output window and no input seat at all."""

    COMPOSITOR = ("weston", "--backend=headless-backend.so", "--debug", "--idle-time=0")
    OUTPUT_WINDOW = False


# What weston runs as its input method in a HandedOverSession: it starts the
# program with the end of weston's socket pair that it was given
# (WAYLAND_SOCKET), without WAYLAND_DISPLAY or DISPLAY, so that the program
# has no other way to a display; it records what it was given, the
# program's pid and, as Popen gives it, how the program ended. weston starts
# its input method again whenever its connection goes: only the first start
# runs the program.
HANDED_OVER_STARTER = """import json, os, subprocess
tmp, program, extra = {tmp!r}, {program!r}, {extra!r}
record = os.path.join(tmp, "handed-over.json")
if os.path.exists(record):
    # weston starts its input method again once the program's connection has
    # gone: said if that was before the program's end; then the connection is
    # held, without a word on it, until weston ends, so that weston does not
    # start it again and again.
    if not os.path.exists(os.path.join(tmp, "handed-over.code")):
        open(os.path.join(tmp, "handed-over.early"), "w").close()
    if os.environ.get("WAYLAND_SOCKET"):
        while os.read(int(os.environ["WAYLAND_SOCKET"]), 4096):
            pass
    raise SystemExit(0)
given = {{name: os.environ.get(name) for name in ("WAYLAND_SOCKET", "WAYLAND_DISPLAY")}}
env = {{k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DISPLAY", "XAUTHORITY")}}
env.update(extra)
fds = (int(given["WAYLAND_SOCKET"]),) if given["WAYLAND_SOCKET"] else ()
with open(os.path.join(tmp, "veletlen.log"), "wb") as log:
    process = subprocess.Popen([program], env=env, stdin=subprocess.DEVNULL, stdout=log, stderr=log, pass_fds=fds)
with open(record + ".new", "w") as out:
    json.dump(dict(given, pid=process.pid), out)
os.rename(record + ".new", record)
code = process.wait()
with open(os.path.join(tmp, "handed-over.code.new"), "w") as out:
    out.write(str(code))
os.rename(os.path.join(tmp, "handed-over.code.new"), os.path.join(tmp, "handed-over.code"))
"""


class StartedByWeston:
    """The program as weston's input method started it (HANDED_OVER_STARTER),
    in the place of a Popen: its pid, and its end as the starter saw it."""

    def __init__(self, tmp, pid):
        self.pid, self._code = pid, os.path.join(tmp, "handed-over.code")

    def poll(self):
        try:
            with open(self._code) as code:
                return int(code.read())
        except FileNotFoundError:
            return None

    def wait(self, timeout=None):
        deadline = None if timeout is None else time.monotonic() + timeout
        while (code := self.poll()) is None:
            if deadline is not None and time.monotonic() > deadline:
                raise subprocess.TimeoutExpired("veletlen", timeout)
            time.sleep(0.05)
        return code

    def send_signal(self, signum):
        os.kill(self.pid, signum)


class HandedOverSession(WaylandSession):
    """weston starting the program itself, as a compositor starts the clients
    it trusts: on a socket pair, the program's end handed over in
    WAYLAND_SOCKET. weston 10 does that for its shell, its input method and
    Xwayland; the program runs as its input method here (weston.ini's
    [input-method] path), the one of those that asks nothing more of it."""

    def _start_desktop(self):
        starter = os.path.join(self.tmp, "start-veletlen")
        extra = dict(sanitizer_env(), WAYLAND_DEBUG="client")
        with open(starter, "w") as out:
            out.write("#!/usr/bin/python3\n" + HANDED_OVER_STARTER.format(tmp=self.tmp, program=self.program,
                                                                         extra=extra))
        os.chmod(starter, 0o755)
        config = os.path.join(self.tmp, "weston.ini")
        with open(config, "w") as out:
            out.write(f"[core]\nidle-time=0\n[input-method]\npath={starter}\n")
        self.COMPOSITOR = WaylandSession.COMPOSITOR + (f"--config={config}",)
        super()._start_desktop()

    def start_program(self, env=None):
        """The program weston started: found, not started."""
        record = os.path.join(self.tmp, "handed-over.json")
        given = wait_for("weston starting the program", lambda: os.path.exists(record) and json.load(open(record)))
        self.handed_over = given
        self.app = StartedByWeston(self.tmp, given["pid"])
        self.watch_program()
        import pyatspi  # only now: it finds the buses from the environment
        self.pyatspi = pyatspi
        return self.app

    def views(self):
        # A client on a socket pair shows weston's own PID, as its shell
        # does; the shell has no top-level windows.
        return [(m.group(3), tuple(int(m.group(i)) for i in range(4, 8))) for m in VIEW.finditer(self.scene())]


# -- running cases --------------------------------------------------------------

def on(desktop):
    """Marks a case to run on another kind of desktop than its script's own:
    a Session class, or None for a case that starts no desktop and is given
    the parsed command line instead."""
    def mark(case):
        case.desktop = desktop
        return case
    return mark


def run_cases(namespace, desktop=Session):
    """The command line every case script shares; a script's cases are its
    functions named case_NAME, each run on a new desktop of the kind `desktop`
    names, unless on() marked it for another:

        SCRIPT CASE --program build/app/veletlen --forms forms --out DIR
        SCRIPT --list      (the names of the cases, one a line, for CTest)

    returns the exit status: 0 passed, 1 failed, 130 interrupted."""
    cases = {name[len("case_"):]: case for name, case in namespace.items()
             if name.startswith("case_") and callable(case)}
    if sys.argv[1:] == ["--list"]:
        print("\n".join(cases))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(cases))
    parser.add_argument("--program", required=True)
    parser.add_argument("--forms", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    case = cases[args.case]
    name = f"{os.path.basename(sys.argv[0])} {args.case}"
    kind = getattr(case, "desktop", desktop)
    try:
        if kind is None:
            case(args)
        else:
            with kind(args.program, args.forms, args.out) as session:
                try:
                    case(session)
                except Exception as error:
                    # An error of the accessibility bus (the application no
                    # longer exists), a missing window: the program's death
                    # is what to say.
                    death = session.program_death(settle=2.0)
                    if death and not isinstance(error, ProgramDied):
                        raise ProgramDied(f"{death}\n(then: {type(error).__name__}: {error})") from None
                    raise
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    except KeyboardInterrupt as interrupt:
        print(f"INTERRUPTED {name}: {interrupt}", file=sys.stderr)
        return 130
    print(f"ok {name}")
    return 0
