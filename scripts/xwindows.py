#!/usr/bin/python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Prints the ids of the shown (mapped, and their parents too) windows of
$DISPLAY titled exactly TITLE, one a line; exit code 0 when there is one, 1
when there is none, 2 when the display does not answer.

    xwindows.py TITLE

The window tree is walked as xdotool's search walks it, but a window that
goes away meanwhile is only left out: xdotool ends with an X error then
(BadWindow), and with windows that come and go all the time a walk
without one may never happen. scripts/xwindows.sh waits with it."""

import ctypes
import ctypes.util
import os
import sys

xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


IS_VIEWABLE = 2
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = Window
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XInternAtom.restype = Atom
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                            ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
xlib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
xlib.XGetWindowProperty.argtypes = [ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int,
                                    Atom, ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int),
                                    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                    ctypes.POINTER(ctypes.c_void_p)]
xlib.XFree.argtypes = [ctypes.c_void_p]
xlib.XSetErrorHandler.argtypes = [ERROR_HANDLER]
xlib.XSetErrorHandler.restype = ctypes.c_void_p


@ERROR_HANDLER
def _ignore(_display, _event):
    # A window gone since its parent was asked for its children: the call
    # about it fails, and the walk goes on without it.
    return 0


IO_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p)
xlib.XSetIOErrorHandler.argtypes = [IO_ERROR_HANDLER]
xlib.XSetIOErrorHandler.restype = ctypes.c_void_p


@IO_ERROR_HANDLER
def _lost(_display):
    # The connection lost: no answer, not "none" (Xlib's own handler exits
    # with 1).
    os._exit(2)


def _property(display, window, atom):
    kind, size, count, left, data = Atom(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    if xlib.XGetWindowProperty(display, window, atom, 0, 4096, 0, 0, ctypes.byref(kind), ctypes.byref(size),
                               ctypes.byref(count), ctypes.byref(left), ctypes.byref(data)) != 0:
        return None
    try:
        if not data.value or size.value != 8:
            return None
        return ctypes.string_at(data.value, count.value)
    finally:
        if data.value:
            xlib.XFree(data)


def windows(display, title):
    """The shown windows titled `title`: its _NET_WM_NAME, else WM_NAME."""
    net_name = xlib.XInternAtom(display, b"_NET_WM_NAME", 0)
    wm_name = xlib.XInternAtom(display, b"WM_NAME", 0)
    wanted = title.encode("utf-8")
    found = []

    def walk(window):
        root, parent, children, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
        if not xlib.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                               ctypes.byref(count)):
            return
        ids = [children[i] for i in range(count.value)]
        if children:
            xlib.XFree(children)
        for child in ids:
            attributes = XWindowAttributes()
            if not xlib.XGetWindowAttributes(display, child, ctypes.byref(attributes)):
                continue
            # A window inside an unmapped one is not shown either.
            if attributes.map_state != IS_VIEWABLE:
                continue
            name = _property(display, child, net_name)
            if name is None:
                # WM_NAME is Latin-1 or, as some toolkits write it, UTF-8.
                name = _property(display, child, wm_name)
                if name is not None and name != wanted and name.decode("latin-1") == title:
                    name = wanted
            if name == wanted:
                found.append(child)
            walk(child)

    walk(xlib.XDefaultRootWindow(display))
    return found


def main():
    if len(sys.argv) != 2:
        print(__doc__.split("\n\n")[1], file=sys.stderr)
        return 2
    display = xlib.XOpenDisplay(None)
    if not display:
        print("xwindows.py: cannot open the display", file=sys.stderr)
        return 2
    xlib.XSetErrorHandler(_ignore)
    xlib.XSetIOErrorHandler(_lost)
    found = windows(display, sys.argv[1])
    for window in found:
        print(window)
    return 0 if found else 1


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # any other failure is no answer either
        print(f"xwindows.py: {type(error).__name__}: {error}", file=sys.stderr)
        sys.exit(2)
