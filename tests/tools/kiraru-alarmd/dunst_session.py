#!/usr/bin/python3
"""Debian's dunst, a real notification server, for the alarm service's tests.

Run inside dbus-run-session: starts Xvfb on a free display and dunst on it with Debian's own
configuration (an empty XDG_CONFIG_HOME, so no user's dunstrc is read) or, with --no-config,
with none at all (dunst's built-in defaults), its log (verbosity info) in <folder>/dunst.log. Once dunst owns org.freedesktop.Notifications it writes the bus
address and its own pid (two lines) to the ready file. SIGTERM stops dunst and Xvfb.

usage: dunst_session.py READY_FILE FOLDER [--no-config]
"""

import os
import signal
import subprocess
import sys
import time

import dbus

NAME = "org.freedesktop.Notifications"


def main():
    ready, folder = sys.argv[1], sys.argv[2]
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL,
        stderr=open(os.path.join(folder, "xvfb.log"), "w"))
    os.close(write_end)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            return 1  # Xvfb ended before it was ready
        display += chunk
    config = os.path.join(folder, "dunst-config")
    os.makedirs(config, exist_ok=True)
    env = dict(os.environ, DISPLAY=":" + display.decode().strip(), XDG_CONFIG_HOME=config)
    if "--no-config" in sys.argv[3:]:
        env["XDG_CONFIG_DIRS"] = config
    log = open(os.path.join(folder, "dunst.log"), "w")
    dunst = subprocess.Popen(["dunst", "-verbosity", "info"], env=env, stdout=log, stderr=log)

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(True))
    bus = dbus.SessionBus()
    deadline = time.time() + 10
    while not bus.name_has_owner(NAME):
        if stopping or dunst.poll() is not None or time.time() > deadline:
            break
        time.sleep(0.05)
    else:
        with open(ready + ".tmp", "w", encoding="utf-8") as f:
            f.write("%s\n%d\n" % (os.environ["DBUS_SESSION_BUS_ADDRESS"], os.getpid()))
        os.rename(ready + ".tmp", ready)
        while not stopping and dunst.poll() is None:
            time.sleep(0.05)
    for p in (dunst, xvfb):
        p.terminate()
    for p in (dunst, xvfb):
        try:
            p.wait(2)
        except subprocess.TimeoutExpired:
            p.kill()
    return 0


if __name__ == "__main__":
    sys.exit(main())
