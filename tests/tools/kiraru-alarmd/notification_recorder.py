#!/usr/bin/python3
"""A freedesktop notification server for the alarm service's tests.

Runs on the session bus it is started in (dbus-run-session), takes
org.freedesktop.Notifications and appends one line per Notify call to the record file:

    time=<unix seconds, float> id=<n> urgency=<n> app=<hex> icon=<hex> summary=<hex>
    body=<hex> actions=<hex of the action list joined by \\x1f> hints=<hex of k=v;k=v>

(hex: the UTF-8 bytes in hexadecimal, so no field needs escaping). Once the name is owned it
writes the bus address and its pid (two lines) to the ready file, and creates
<ready file>.owned once it owns the name.

Options: --caps a,b,c (the capabilities it reports; default body,body-markup,actions),
--invoke ACTION (answer every notification with ActionInvoked(id, ACTION) after 0.2 s),
--wait-for-usr1 (connect, but take the name only on SIGUSR1: a bus with no notification
service until then).
"""

import argparse
import os
import signal
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


def hexed(text):
    return str(text).encode("utf-8").hex()


class Server(dbus.service.Object):
    def __init__(self, bus, args):
        super().__init__(bus, PATH)
        self.args = args
        self.next_id = 1

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return [c for c in self.args.caps.split(",") if c]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("test-recorder", "kiraru", "1.0", "1.2")

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        nid = self.next_id
        self.next_id += 1
        urgency = int(hints.get("urgency", -1))
        hint_text = ";".join("%s=%s" % (k, bool(v) if isinstance(v, dbus.Boolean) else v)
                             for k, v in sorted(hints.items()) if k != "urgency")
        line = "time=%.3f id=%d urgency=%d app=%s icon=%s summary=%s body=%s actions=%s hints=%s\n" % (
            time.time(), nid, urgency, hexed(app), hexed(icon), hexed(summary), hexed(body),
            hexed("\x1f".join(str(a) for a in actions)), hexed(hint_text))
        with open(self.args.record, "a", encoding="ascii") as f:
            f.write(line)
        if self.args.invoke:
            GLib.timeout_add(200, self.invoke, nid)
        return dbus.UInt32(nid)

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, nid):
        self.NotificationClosed(nid, 3)

    @dbus.service.signal(NAME, signature="us")
    def ActionInvoked(self, nid, action):
        pass

    @dbus.service.signal(NAME, signature="uu")
    def NotificationClosed(self, nid, reason):
        pass

    def invoke(self, nid):
        self.ActionInvoked(dbus.UInt32(nid), self.args.invoke)
        return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("record")
    p.add_argument("ready")
    p.add_argument("--caps", default="body,body-markup,actions")
    p.add_argument("--invoke", default="")
    p.add_argument("--wait-for-usr1", action="store_true")
    args = p.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    loop = GLib.MainLoop()
    held = []

    def own():
        held.append(dbus.service.BusName(NAME, bus, do_not_queue=True))
        held.append(Server(bus, args))
        open(args.ready + ".owned", "w", encoding="ascii").close()
        return False

    def on_usr1():
        if not held:
            own()
        return True

    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, lambda: loop.quit() or False)
    if args.wait_for_usr1:
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, on_usr1)
    else:
        own()
    # Written last and renamed into place, so a reader never sees half an address.
    with open(args.ready + ".tmp", "w", encoding="utf-8") as f:
        f.write("%s\n%d\n" % (os.environ["DBUS_SESSION_BUS_ADDRESS"], os.getpid()))
    os.rename(args.ready + ".tmp", args.ready)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
