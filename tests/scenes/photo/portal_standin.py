#!/usr/bin/python3
"""A stand-in for the desktop portal's file chooser, for the photo screen's picker tests.

Runs on the session bus it is started in (dbus-run-session), takes
org.freedesktop.portal.Desktop and answers org.freedesktop.portal.FileChooser.OpenFile the
way the portal does: it returns the request's object path at once and later sends
org.freedesktop.portal.Request.Response on it. Each call is appended to the record file as
one line: the title, then the filters as "name:kind=pattern,..." (kind 0 glob, 1 media type).

    portal_standin.py RECORD READY (--pick PATH | --cancel | --absent)

--pick answers with the file URI of PATH (response 0), --cancel with response 1 (the user
cancelled), --absent takes no name at all (a session without a portal). Once ready it writes
the bus address and its pid (two lines) to READY (written to a temporary name and renamed, so it is never read half).
"""

import argparse
import os
import sys
import urllib.parse

import dbus
import dbus.lowlevel
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"


class Chooser(dbus.service.Object):
    def __init__(self, bus, args):
        super().__init__(bus, PATH)
        self.bus = bus
        self.args = args
        self.requests = []

    @dbus.service.method(CHOOSER, in_signature="ssa{sv}", out_signature="o",
                         sender_keyword="sender")
    def OpenFile(self, parent, title, options, sender=None):
        filters = []
        for name, rules in options.get("filters", []):
            filters.append("%s:%s" % (name, ",".join("%d=%s" % (k, p) for k, p in rules)))
        with open(self.args.record, "a", encoding="utf-8") as f:
            f.write("%s|%s\n" % (title, ";".join(filters)))
        token = str(options.get("handle_token", "t%d" % len(self.requests)))
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        self.requests.append(path)
        GLib.timeout_add(100, self.answer, path, sender)
        return dbus.ObjectPath(path)

    def answer(self, path, sender):
        # Sent to the caller alone, as the portal does (its clients add no match rule).
        message = dbus.lowlevel.SignalMessage(path, REQUEST, "Response")
        message.set_destination(sender)
        if self.args.cancel:
            message.append(dbus.UInt32(1), dbus.Dictionary({}, signature="sv"),
                           signature="ua{sv}")
        else:
            uri = "file://" + urllib.parse.quote(os.path.abspath(self.args.pick))
            message.append(dbus.UInt32(0), dbus.Dictionary(
                {"uris": dbus.Array([uri], signature="s")}, signature="sv"), signature="ua{sv}")
        self.bus.send_message(message)
        return False


def main():
    p = argparse.ArgumentParser()
    p.add_argument("record")
    p.add_argument("ready")
    p.add_argument("--pick", default="")
    p.add_argument("--cancel", action="store_true")
    p.add_argument("--absent", action="store_true")
    args = p.parse_args()

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    held = []
    if not args.absent:
        held.append(dbus.service.BusName(NAME, bus, do_not_queue=True))
        held.append(Chooser(bus, args))
    with open(args.ready + ".tmp", "w", encoding="utf-8") as f:
        f.write("%s\n%d\n" % (os.environ["DBUS_SESSION_BUS_ADDRESS"], os.getpid()))
    os.rename(args.ready + ".tmp", args.ready)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
