# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""One private desktop per test case: an X server, a window manager, a
session bus and the accessibility bus, with the program started on it.

Everything started here is torn down when the session ends, also on a
failure or an interrupt; nothing waits a fixed time, every wait polls for
the state it needs and names that state when it does not come.
"""

import ctypes
import os
import re
import secrets
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

DISPLAYS = range(100, 200)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


class Failure(AssertionError):
    pass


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
    except Failure as failure:
        raise Failure(f"{failure} (last seen: {seen[0]!r})" if seen else str(failure)) from None
    return seen[0]


def _die_with_parent():
    # A killed test (SIGKILL from a timeout) must not leave its servers.
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _interrupted(signum, frame):
    raise KeyboardInterrupt(f"signal {signum}")


def read_form(path):
    """The controls of a Qt Designer description: name -> (class, x, y, w, h)."""
    controls = {}
    for widget in ElementTree.parse(path).getroot().iter("widget"):
        rect = widget.find("./property[@name='geometry']/rect")
        if rect is not None:
            controls[widget.get("name")] = (widget.get("class"),) + tuple(
                int(rect.find(side).text) for side in ("x", "y", "width", "height"))
    return controls


class Session:
    SCREEN = "1024x768x24"  # the X server's screen; a subclass may want more

    def __init__(self, program, forms_dir, out_dir, display):
        self.program = os.path.abspath(program)
        self.forms = {"Form1": read_form(os.path.join(forms_dir, "TFORM1.ui")),
                      "Form2": read_form(os.path.join(forms_dir, "TFORM2.ui"))}
        self.out_dir = out_dir
        self.first_display = display
        self.processes = []  # (name, Popen), in start order
        self.tmp = None
        self.app = None
        self.env = None

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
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
        if kind is not None and self.tmp:
            self._print_logs()
        for name, process in reversed(self.processes):
            self._stop(process)
        self._stop_orphans()
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None
        os.write(self._janitor_pipe, b"done\n")
        os.close(self._janitor_pipe)
        try:
            os.waitpid(self._janitor, 0)
        except ChildProcessError:
            pass
        return False

    def _start_janitor(self):
        """A process of its own that ends every process group we started if
        we die without cleaning up (killed by SIGKILL)."""
        read_end, write_end = os.pipe()
        pid = os.fork()
        if pid == 0:
            try:
                os.setsid()
                os.close(write_end)
                lines = []
                with os.fdopen(read_end, "rb") as pipe:
                    for line in pipe:
                        lines.append(line.strip())
                if b"done" not in lines:
                    for group in lines:
                        try:
                            os.killpg(int(group), signal.SIGKILL)
                        except (OSError, ValueError):
                            pass
                    shutil.rmtree(self.tmp, ignore_errors=True)
            finally:
                os._exit(0)
        os.close(read_end)
        self._janitor, self._janitor_pipe = pid, write_end

    def _spawn(self, name, argv, env, **options):
        log = open(os.path.join(self.tmp, name + ".log"), "wb")
        process = subprocess.Popen(argv, env=env, cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=log,
                                   stderr=subprocess.STDOUT, start_new_session=True,
                                   preexec_fn=_die_with_parent, **options)
        log.close()
        self.processes.append((name, process))
        os.write(self._janitor_pipe, f"{process.pid}\n".encode())
        return process

    @staticmethod
    def _stop(process):
        if process.poll() is not None:
            return
        for signum, grace in ((signal.SIGTERM, 3.0), (signal.SIGKILL, 5.0)):
            try:
                os.killpg(process.pid, signum)
            except ProcessLookupError:
                pass
            try:
                process.wait(grace)
                return
            except subprocess.TimeoutExpired:
                pass

    def _stop_orphans(self):
        # Daemons started by the buses end up as our children (we are their
        # subreaper): end each of them, then reap them.
        for signum in (signal.SIGTERM, signal.SIGKILL):
            deadline = time.monotonic() + 3.0
            children = self._children()
            for pid in children:
                try:
                    os.kill(pid, signum)
                except ProcessLookupError:
                    pass
            while children and time.monotonic() < deadline:
                self._reap()
                children = self._children()
                if children:
                    time.sleep(0.02)
            if not children:
                return

    def _children(self):
        me = str(os.getpid())
        pids = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    fields = stat.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            if fields[1] == me and fields[0] != "Z" and int(entry) != self._janitor:
                pids.append(int(entry))
        return pids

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
        order = [n for n in DISPLAYS if n >= self.first_display] + [n for n in DISPLAYS if n < self.first_display]
        for number in order:
            if os.path.exists(f"/tmp/.X{number}-lock") or os.path.exists(f"/tmp/.X11-unix/X{number}"):
                continue
            display = f":{number}"
            auth = os.path.join(self.tmp, "Xauthority")
            subprocess.run(["xauth", "-q", "-f", auth, "add", display, ".", secrets.token_hex(16)],
                           check=True, stderr=subprocess.DEVNULL)
            ready, announce = os.pipe()
            server = self._spawn("Xvfb", ["Xvfb", display, "-auth", auth, "-nolisten", "tcp", "-noreset",
                                          "-screen", "0", self.SCREEN, "-displayfd", str(announce)],
                                 {"PATH": os.environ["PATH"]}, pass_fds=[announce])
            os.close(announce)
            if self._read_line_from(ready, 15.0) == str(number):
                return display, auth
            # Another server took the number first: try the next one.
            self._stop(server)
            self.processes.pop()
        raise Failure("no free X display from :100 to :199")

    def _start_desktop(self):
        display, auth = self._start_x()
        runtime = os.path.join(self.tmp, "runtime")
        os.mkdir(runtime, 0o700)
        env = {"PATH": os.environ["PATH"], "HOME": self.tmp, "XDG_RUNTIME_DIR": runtime,
               "XDG_CONFIG_HOME": os.path.join(self.tmp, "config"), "LANG": "C.UTF-8",
               "DISPLAY": display, "XAUTHORITY": auth}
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

        self._spawn("openbox", ["openbox", "--sm-disable"], env)
        wait_for("the window manager running", lambda: "window id" in self.xprop_root("_NET_SUPPORTING_WM_CHECK"))
        self._spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env)
        wait_for("the accessibility bus announced on the X server",
                 lambda: "unix:" in self.xprop_root("AT_SPI_BUS"))

        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        os.environ.update(env)  # for pyatspi in this process

    # -- the program --------------------------------------------------------

    def start_program(self, env=None):
        self.app = self._spawn("veletlen", [self.program], env or self.env)
        self.main = self.window("Form1")
        import pyatspi  # only now: it finds the buses from the environment
        self.pyatspi = pyatspi
        return self.app

    def program_log(self):
        with open(os.path.join(self.tmp, "veletlen.log"), errors="replace") as log:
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
        ids = self.x("xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$").split()
        return [int(i) for i in ids]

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
        (x, y, w, h), (left, right, top, bottom) = self.geometry(wid)
        os.makedirs(self.out_dir, exist_ok=True)
        path = os.path.join(self.out_dir, name)
        subprocess.run(["import", "-window", "root", "-crop",
                        f"{w + left + right}x{h + top + bottom}+{x - left}+{y - top}", "+repage", path],
                       env=self.env, check=True)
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
        if accessible.getRoleName() == "text":
            return accessible.queryText().getText(0, -1)
        return accessible.name

    def focused(self, accessible):
        accessible.clear_cache()
        return accessible.getState().contains(self.pyatspi.STATE_FOCUSED)
