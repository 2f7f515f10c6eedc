# SPDX-FileCopyrightText: The Véletlen developers
# SPDX-License-Identifier: GPL-3.0-or-later

"""A bus that never answers, for lifecycle.sh: listens on PATH, takes every
connection and says nothing, and writes a line to standard output for each
connection it takes. With --accessibility it also owns org.a11y.Bus on the
session bus (DBUS_SESSION_BUS_ADDRESS), says that accessibility is on and
gives PATH as the accessibility bus's address, as at-spi-bus-launcher
would for a bus of its own; once it owns the name it says so on a line.
Runs until it is ended.

Usage: silent_bus.py PATH [--accessibility]
"""

import os
import socket
import sys
import threading

INTERFACES = """<node>
<interface name="org.a11y.Bus">
  <method name="GetAddress"><arg type="s" direction="out"/></method>
</interface>
<interface name="org.a11y.Status">
  <property name="IsEnabled" type="b" access="read"/>
  <property name="ScreenReaderEnabled" type="b" access="read"/>
</interface>
</node>"""


def listen(path):
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(16)
    return server


def take_connections(server):
    taken = []  # kept open: a closed one would be an answer
    while True:
        connection, _ = server.accept()
        taken.append(connection)
        print("connection taken", flush=True)


def own_accessibility_bus(address):
    from gi.repository import Gio, GLib

    info = Gio.DBusNodeInfo.new_for_xml(INTERFACES)

    def method(_connection, _sender, _path, _interface, _method, _parameters, invocation):
        invocation.return_value(GLib.Variant("(s)", (address,)))

    def prop(_connection, _sender, _path, _interface, _name):
        return GLib.Variant("b", True)

    def acquired(connection, _name):
        for interface in info.interfaces:
            connection.register_object("/org/a11y/bus", interface, method, prop, None)

    def owned(_connection, _name):
        print("accessibility bus named", flush=True)

    def lost(_connection, _name):
        sys.exit("silent_bus.py: could not own org.a11y.Bus on the session bus")

    Gio.bus_own_name(Gio.BusType.SESSION, "org.a11y.Bus", Gio.BusNameOwnerFlags.NONE, acquired, owned, lost)
    GLib.MainLoop().run()


def main():
    path = sys.argv[1]
    server = listen(path)
    if "--accessibility" in sys.argv[2:]:
        threading.Thread(target=take_connections, args=(server,), daemon=True).start()
        own_accessibility_bus(f"unix:path={path}")
    else:
        take_connections(server)


if __name__ == "__main__":
    main()
