#!/usr/bin/env python3
# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes a line to standard output for every bell the X server in DISPLAY
rings, until it is ended: Wine's MessageBeep rings it (XBell). The first
line, "listening", comes once the server sends the bells to it."""
import ctypes
import ctypes.util
import sys

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XkbQueryExtension.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 5
x11.XkbSelectEvents.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

XKB_USE_CORE_KEYBOARD = 0x100
XKB_BELL_NOTIFY = 8
XKB_BELL_NOTIFY_MASK = 1 << XKB_BELL_NOTIFY

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("bells: cannot open the display")
opcode, event_base, error_base = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
major, minor = ctypes.c_int(1), ctypes.c_int(0)
if not x11.XkbQueryExtension(display, ctypes.byref(opcode), ctypes.byref(event_base),
                             ctypes.byref(error_base), ctypes.byref(major), ctypes.byref(minor)):
    sys.exit("bells: the X server has no XKEYBOARD extension")
x11.XkbSelectEvents(display, XKB_USE_CORE_KEYBOARD, XKB_BELL_NOTIFY_MASK, XKB_BELL_NOTIFY_MASK)
x11.XSync(display, 0)
print("listening", flush=True)
event = ctypes.create_string_buffer(192)  # XEvent: 24 longs
while True:
    x11.XNextEvent(display, event)
    kind = ctypes.c_int.from_buffer(event).value
    # XkbAnyEvent: type, serial, send_event, display, time, then xkb_type.
    xkb_type = ctypes.c_int.from_buffer(event, 40).value
    if kind == event_base.value and xkb_type == XKB_BELL_NOTIFY:
        print("bell", flush=True)
