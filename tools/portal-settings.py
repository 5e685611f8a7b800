#!/usr/bin/python3
"""A stand-in for the desktop portal's settings on a session bus of the measuring tools' own, so
that Velnor starts with the appearance a run asks for (the desktop's reduce motion, a dark scheme).

  portal-settings.py [--reduce-motion] [--dark]

Owns org.freedesktop.portal.Desktop on the bus of DBUS_SESSION_BUS_ADDRESS and answers
org.freedesktop.portal.Settings.Read for the keys Velnor reads; prints "ready" once it owns the
name. Runs until it is stopped.

Needs: python3-dbus and python3-gi (Debian's python, /usr/bin/python3).
"""
import argparse, sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

SERVICE = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"


class Settings(dbus.service.Object):
    def __init__(self, bus, values):
        super().__init__(bus, PATH)
        self.values = values

    @dbus.service.method(INTERFACE, in_signature="ss", out_signature="v")
    def Read(self, namespace, key):
        if (namespace, key) not in self.values:
            raise dbus.exceptions.DBusException("no such setting",
                                                name="org.freedesktop.portal.Error.NotFound")
        return self.values[(namespace, key)]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--reduce-motion", action="store_true")
    ap.add_argument("--dark", action="store_true")
    a = ap.parse_args()
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    values = {
        ("org.gnome.desktop.interface", "enable-animations"): dbus.Boolean(not a.reduce_motion),
        ("org.freedesktop.appearance", "color-scheme"): dbus.UInt32(1 if a.dark else 2),
    }
    settings = Settings(bus, values)
    name = dbus.service.BusName(SERVICE, bus, do_not_queue=True)
    print("ready", flush=True)
    GLib.MainLoop().run()
    del settings, name
    return 0


if __name__ == "__main__":
    sys.exit(main())
