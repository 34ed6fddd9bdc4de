#!/usr/bin/python3
"""A Secret Service (org.freedesktop.secrets) that answers late, for the
start-up benchmark: it owns the name on the session bus it is started on and
answers every call after DELAY seconds. It holds no secrets: a search finds
nothing, so a client's read ends with "no such entry", late.

    slow_secret_service.py [DELAY]      default 4 seconds

Prints "ready" once it owns the name. Needs python3-dbus and python3-gi.
"""
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

BUS_NAME = "org.freedesktop.secrets"
PATH = "/org/freedesktop/secrets"
SERVICE = "org.freedesktop.Secret.Service"
PROPERTIES = "org.freedesktop.DBus.Properties"


class SlowService(dbus.service.Object):
    def __init__(self, bus, delay_ms):
        super().__init__(bus, PATH)
        self.delay_ms = delay_ms
        self.sessions = 0

    def later(self, reply, *values):
        GLib.timeout_add(self.delay_ms, lambda: reply(*values) and False)

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v", async_callbacks=("ok", "err"))
    def Get(self, interface, name, ok, err):
        self.later(ok, dbus.Array([], signature="o") if name == "Collections" else "")

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}", async_callbacks=("ok", "err"))
    def GetAll(self, interface, ok, err):
        self.later(ok, dbus.Dictionary({"Collections": dbus.Array([], signature="o")}, signature="sv"))

    @dbus.service.method(SERVICE, in_signature="sv", out_signature="vo", async_callbacks=("ok", "err"))
    def OpenSession(self, algorithm, value, ok, err):
        if algorithm != "plain":
            self.later(err, dbus.exceptions.DBusException(
                "only plain sessions", name="org.freedesktop.DBus.Error.NotSupported"))
            return
        self.sessions += 1
        path = dbus.ObjectPath("%s/session/s%d" % (PATH, self.sessions))
        self.later(ok, dbus.String("", variant_level=1), path)

    @dbus.service.method(SERVICE, in_signature="a{ss}", out_signature="aoao", async_callbacks=("ok", "err"))
    def SearchItems(self, attributes, ok, err):
        self.later(ok, dbus.Array([], signature="o"), dbus.Array([], signature="o"))

    @dbus.service.method(SERVICE, in_signature="ao", out_signature="aoo", async_callbacks=("ok", "err"))
    def Unlock(self, objects, ok, err):
        self.later(ok, dbus.Array(objects, signature="o"), dbus.ObjectPath("/"))

    @dbus.service.method(SERVICE, in_signature="s", out_signature="o", async_callbacks=("ok", "err"))
    def ReadAlias(self, name, ok, err):
        self.later(ok, dbus.ObjectPath("/"))


def main():
    delay = float(sys.argv[1]) if len(sys.argv) > 1 else 4.0
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(BUS_NAME, bus, do_not_queue=True)
    service = SlowService(bus, int(delay * 1000))
    print("ready", flush=True)
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
