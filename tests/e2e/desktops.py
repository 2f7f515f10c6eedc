# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""The desktops most users run, each started by the suite on its own X
server like weston is: GNOME's mutter, KWin and sway on Wayland, nested in
that X server (their X11 backends give them a seat, and xdotool on the X
server reaches them), and icewm, an X11 window manager with a task bar.

Every desktop answers the same questions, each in its own way: where the
program's windows are and whether they are shown (view, shown), a click
at a point of its output (click_output; held until a state comes, as a
hand holds the button until the program answers), minimising a window
(through its frame's minimise button where the desktop draws one), and the
compositor's close request for a window; icewm's task bar too (activate)."""

import json
import os
import pwd
import re
import secrets
import shutil
import time

from harness import ID, TITLE, Session, WaylandSession, check, sanitizer_env, wait_for
from program import CAPTION, DIALOG, MAIN, close_box, frame_rect

OUTPUT = (1024, 768)


class Desktop:
    """What the cases ask of every desktop; boxes are (x0, y0, x1, y1) of a
    window's frame on the desktop's output."""

    NAME = ""

    def windows(self):
        """The program's windows: title -> (box, shown)."""
        raise NotImplementedError

    def view(self, title, timeout=15.0):
        def probe():
            found = self.windows().get(title)
            return found[0] if found and found[1] else None
        return wait_for(f"{self.NAME} showing a window titled {title!r}", probe, timeout)

    def settled_view(self, title):
        """Where a window is once the desktop has stopped moving it: a
        compositor may place a new window again after it has shown it."""
        seen = [None]
        def probe():
            box, before = self.view(title), seen[0]
            seen[0] = box
            if box != before:
                time.sleep(0.2)
                return None
            return box
        return wait_for(f"{self.NAME} keeping {title!r} in one place", probe)

    def shown(self, title):
        found = self.windows().get(title)
        return bool(found and found[1])

    def wait_no_view(self, title, timeout=10.0):
        wait_for(f"{self.NAME} no longer showing {title!r}", lambda: not self.shown(title), timeout)

    def origin(self):
        return (0, 0)

    def click_output(self, x, y, until=None, what=""):
        ox, oy = self.origin()
        # A step beside the point first: a nested compositor may take the
        # pointer's entry into its window as no motion.
        self.x("xdotool", "mousemove", str(ox + x + 2), str(oy + y + 2), must=True)
        time.sleep(0.05)
        if not until:
            self.x("xdotool", "mousemove", str(ox + x), str(oy + y), "click", "1", must=True)
            return
        self.x("xdotool", "mousemove", str(ox + x), str(oy + y), "mousedown", "1", must=True)
        try:
            wait_for(what, until)
        finally:
            self.x("xdotool", "mouseup", "1", must=True)

    def minimise_button(self, box):
        raise NotImplementedError

    def minimise(self, title):
        """Minimises a window as a hand does: its frame's minimise button."""
        self.click_output(*self.minimise_button(self.settled_view(title)))

    def minimisable(self, title):
        """Whether the desktop lets the window be minimised at all."""
        return True

    def answered_for_modal(self, since):
        """Whether the desktop itself, after `since` (desktop_mark()), gave
        a press on a modal window's owner to the modal window instead, the
        press never reaching the program."""
        return False

    def desktop_mark(self):
        return 0

    def close_request(self, title, until=None):
        """The desktop's close request for a window; where that is a click
        the program answers on the press (Wayland), held until `until`."""
        raise NotImplementedError


class NestedDesktop(Desktop, Session):
    """A Wayland compositor nested in the session's X server; the program
    on it through Qt's Wayland platform (its protocol log in its log)."""

    OUTPUT_TITLE = ""  # the name of the compositor's window on the X server

    def _start_compositor(self):
        raise NotImplementedError

    def _start_desktop(self):
        Session._start_desktop(self)
        socket = self._start_compositor()
        wait_for(f"{self.NAME}'s socket", lambda: os.path.exists(socket), 30.0)
        self.wayland_env = {k: v for k, v in self.env.items() if k not in ("DISPLAY", "XAUTHORITY")}
        self.wayland_env.update(WAYLAND_DISPLAY=socket, QT_QPA_PLATFORM="wayland", WAYLAND_DEBUG="client")
        self.wayland_env.update(sanitizer_env())
        self.output = wait_for(f"{self.NAME}'s window on the X server", self._output_window, 30.0)

    start_program = WaylandSession.start_program
    protocol = WaylandSession.protocol

    def _output_window(self):
        tree = self.x("xwininfo", "-root", "-tree")
        found = re.search(r"^\s+(0x[0-9a-f]+) \"" + self.OUTPUT_TITLE, tree, re.M)
        return int(found.group(1), 16) if found else None

    def origin(self):
        (x, y, _, _), _ = self.geometry(self.output)
        return x, y


class Mutter(NestedDesktop):
    """GNOME's compositor, nested (no GNOME Shell: no task bar, no Alt+Tab
    switcher). It offers no window decorations to Wayland clients, so Qt
    draws the frame. It says where it places windows and which it shows
    only in its debug log, which is what windows() reads."""

    NAME = "mutter"
    OUTPUT_TITLE = "mutter"
    SOCKET = "veletlen-mutter"

    def _start_compositor(self):
        env = dict(self.env, MUTTER_DEBUG_DUMMY_MODE_SPECS="%dx%d" % OUTPUT, MUTTER_VERBOSE="1")
        self._spawn("mutter", ["mutter", "--nested", "--wayland", "--no-x11", f"--wayland-display={self.SOCKET}"],
                    env)
        return os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET)

    def titles(self):
        """Each window's title by mutter's number for it: mutter numbers
        windows as they come (Wn); the program is its only client, so the
        nth top-level the program made is Wn, with the title the program
        gave it."""
        titles, number_of, made_so_far = {}, {}, 0
        for line in self.protocol().splitlines():
            made = re.search(rf"get_toplevel\(new id xdg_toplevel{ID}(\d+)\)", line)
            if made:
                number_of[made.group(1)], made_so_far = made_so_far, made_so_far + 1
                continue
            named = TITLE.search(line)
            if named and named.group(1) in number_of:
                titles[number_of[named.group(1)]] = named.group(2)
        return titles

    def windows(self):
        titles, text = self.titles(), self.log()
        boxes, showing, current = {}, {}, None
        for line in text.splitlines():
            named = re.search(r"(?:Placing window|Constraining) W(\d+)\b", line)
            if named:
                current = int(named.group(1))
                continue
            placed = re.search(r"info->current is (-?\d+),(-?\d+) \+?(\d+)[,x](\d+) after constrain_titlebar_visible",
                               line)
            if placed and current is not None:
                x, y, w, h = (int(v) for v in placed.groups())
                boxes[current] = (x, y, x + w, y + h)
                continue
            shows = re.search(r"Implement showing = (\d) for window W(\d+)", line)
            if shows:
                showing[int(shows.group(2))] = shows.group(1) == "1"
            gone = re.search(r"Unmanaging W(\d+)", line)
            if gone:
                showing[int(gone.group(1))] = False
        result = {}
        # The newest window of a title: the dialog is made anew each showing.
        for n in sorted(boxes):
            if n in titles:
                result[titles[n]] = (boxes[n], showing.get(n, False))
        return result

    def minimise_button(self, box):
        return box[2] - 63, box[1] + 15  # the frame Qt draws

    def log(self):
        with open(os.path.join(self.tmp, "mutter.log"), errors="replace") as log:
            return log.read()

    def minimisable(self, title):
        # mutter 48 gives a modal dialog no minimising (and ignores Qt's
        # request for it); it says so once it has read the window's rules,
        # a moment after it shows the window (43 names it by number alone).
        number = max(n for n, t in self.titles().items() if t == title)
        rules = wait_for(f"mutter's rules for {title!r} (W{number})", lambda: re.findall(
            rf"WINDOW_OPS: Window W{number}\b.* decorated = .* has_minimize = (\d)", self.log()))
        return rules[-1] == "1"

    def desktop_mark(self):
        return len(self.log())

    def answered_for_modal(self, since):
        return re.search(r"FOCUS: W\d+ \(.*\) has W\d+ \(.*\) as a modal transient, so focusing it instead",
                         self.log()[since:]) is not None

    def close_request(self, title, until=None):
        x0, y0, x1, _ = self.settled_view(title)
        self.click_output(x1 - 17, y0 + 15, until, "the close box pressed")  # the close box Qt draws


class KWin(NestedDesktop):
    """KDE's compositor on its X11 backend, drawing in software (QPainter)
    with its Breeze frames. The packaged binary carries a file capability
    that a test's sandbox cannot grant: a copy without it runs. KWin's
    scripting interface on the session bus says where the windows are and
    sends the close request."""

    NAME = "KWin"
    OUTPUT_TITLE = "KDE Wayland Compositor"
    SOCKET = "veletlen-kwin"

    def _start_compositor(self):
        kwin = os.path.join(self.tmp, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), kwin)
        os.chmod(kwin, 0o755)
        version = re.search(r"^kwin (\d+)\.", self.x(kwin, "--version"), re.M)
        check(version, "kwin_wayland --version named no version")
        self.major = int(version.group(1))
        env = dict(self.env, KWIN_COMPOSE="Q")
        self._spawn("kwin", [kwin, "--x11-display", self.display, "--socket", self.SOCKET, "--width",
                             str(OUTPUT[0]), "--height", str(OUTPUT[1])], env)
        return os.path.join(self.env["XDG_RUNTIME_DIR"], self.SOCKET)

    def _start_desktop(self):
        NestedDesktop._start_desktop(self)
        # KWin is on the session bus, and draws, a while before its scripting
        # interface is there.
        wait_for("KWin's scripting interface", lambda: "org.kde.kwin.Scripting" in self.x(
            "gdbus", "introspect", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting"), 30.0)

    def script(self, body):
        """Runs a KWin script; what it prints (print(TAG, ...)) comes back."""
        tag = secrets.token_hex(6)
        path = os.path.join(self.tmp, f"{tag}.js")
        with open(path, "w") as out:
            out.write(body.replace("TAG", f'"{tag}"'))
        call = ["gdbus", "call", "--session", "--dest", "org.kde.KWin"]
        loaded = self.x(*call, "--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.loadScript",
                        path, tag, must=True)
        number = re.search(r"\((-?\d+),\)", loaded)
        check(number, f"KWin did not load a script: {loaded!r}")
        # KWin 5 puts a loaded script at /NUMBER, KWin 6 at /Scripting/ScriptNUMBER.
        script = f"/{number.group(1)}" if self.major < 6 else f"/Scripting/Script{number.group(1)}"
        self.x(*call, "--object-path", script, "--method", "org.kde.kwin.Script.run", must=True)
        log = os.path.join(self.tmp, "kwin.log")
        def printed():
            with open(log, errors="replace") as text:
                lines = [line.split(tag, 1)[1].strip() for line in text if tag in line]
            return lines if "done" in lines else None
        try:
            return wait_for("KWin's script run to its end", printed)
        finally:
            self.x(*call, "--object-path", "/Scripting", "--method", "org.kde.kwin.Scripting.unloadScript", tag)

    def window_list(self):
        """The scripts' list of windows: clientList() in KWin 5, windowList() in 6."""
        return "workspace.clientList()" if self.major < 6 else "workspace.windowList()"

    def windows(self):
        lines = self.script(f"for (const w of {self.window_list()}) {{ const g = w.frameGeometry;"
                            " print(TAG, JSON.stringify([w.caption, g.x, g.y, g.width, g.height, w.minimized])); }"
                            " print(TAG, 'done');")
        result = {}
        for line in lines:
            if line.startswith("["):
                title, x, y, w, h, minimised = json.loads(line)
                result[title] = ((x, y, x + w, y + h), not minimised)
        return result

    def minimise_button(self, box):
        return box[2] - 78, box[1] + 18  # Breeze's

    def for_window(self, title, action):
        self.script("for (const w of %s) if (w.caption == %s) %s; print(TAG, 'done');"
                    % (self.window_list(), json.dumps(title), action))

    def close_request(self, title, until=None):
        self.for_window(title, "w.closeWindow()")

    def activate(self, title):
        """What a task bar's entry does: the window activated, and so
        restored (activeClient in KWin 5, activeWindow in 6)."""
        self.for_window(title, "workspace.activeClient = w" if self.major < 6 else "workspace.activeWindow = w")


class Sway(NestedDesktop):
    """sway (wlroots) on its X11 backend, drawing in software (pixman). It
    will not run as root, so the suite runs it as the user nobody, with a
    folder of its own for its socket and a copy of the X cookie. It draws
    the frames (title bars without buttons) and has no minimising; its IPC
    (swaymsg) says where the windows are and sends the close request."""

    NAME = "sway"
    OUTPUT_TITLE = "wlroots - X11-1"

    def _start_compositor(self):
        user = pwd.getpwnam("nobody")
        # Room for nobody in the session's folder, which only root may list.
        os.chmod(self.tmp, 0o711)
        home = self.sway_home = os.path.join(self.tmp, "sway")
        os.mkdir(home, 0o700)
        auth, config = os.path.join(home, "Xauthority"), os.path.join(home, "config")
        shutil.copyfile(self.env["XAUTHORITY"], auth)
        with open(config, "w") as out:
            out.write("xwayland disable\noutput * resolution %dx%d\n" % OUTPUT)
        for path in (home, auth, config):
            os.chown(path, user.pw_uid, user.pw_gid)
        env = {k: v for k, v in self.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        env.update(HOME=home, XDG_RUNTIME_DIR=home, XAUTHORITY=auth, WLR_BACKENDS="x11", WLR_RENDERER="pixman",
                   WLR_X11_OUTPUTS="1")
        self._spawn("sway", ["setpriv", f"--reuid={user.pw_uid}", f"--regid={user.pw_gid}", "--clear-groups",
                             "sway", "-c", config], env)
        return os.path.join(home, "wayland-1")

    def swaymsg(self, *argv):
        sockets = [f for f in os.listdir(self.sway_home) if f.startswith("sway-ipc.")]
        check(sockets, "sway's IPC socket is missing")
        return self.x("swaymsg", "-s", os.path.join(self.sway_home, sockets[0]), *argv, must=True)

    def nodes(self):
        found = {}
        def walk(node):
            if node.get("pid") and node.get("name"):
                found[node["name"]] = node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.swaymsg("-t", "get_tree")))
        return found

    def windows(self):
        return {title: ((n["rect"]["x"], n["rect"]["y"], n["rect"]["x"] + n["rect"]["width"],
                         n["rect"]["y"] + n["rect"]["height"]), n.get("visible", True))
                for title, n in self.nodes().items()}

    def close_request(self, title, until=None):
        self.swaymsg(f'[title="^{re.escape(title)}$"]', "kill")


class IceWM(Desktop, Session):
    """icewm on the session's X server, with its task bar: the program on
    X11, its windows found by title as the X server sees them."""

    NAME = "icewm"
    WINDOW_MANAGER = ("icewm",)

    def windows(self):
        result = {}
        for title in (MAIN, DIALOG, CAPTION):
            for wid in self.find_windows(title):
                result[title] = (frame_rect(self, wid), True)
        return result

    def minimise(self, title):
        self.x("xdotool", "windowminimize", str(self.window(title)), must=True)

    def close_request(self, title, until=None):
        # icewm's close box; X11 sends the request on the release, at once.
        close_box(self, self.window(title))

    def activate(self, title):
        """A click on the main window's entry of icewm's task bar: the first
        entry, as the main window is the program's first window."""
        check(title == MAIN, "only the main window's entry is known")
        pane = re.search(r"^\s+0x[0-9a-f]+ \"TaskPane\": \(\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)",
                         self.x("xwininfo", "-root", "-tree"), re.M)
        check(pane, "icewm's task bar is not shown")
        _, height, x, y = (int(v) for v in pane.groups())
        self.click_output(x + 40, y + height // 2)
