#!/usr/bin/python3
"""Whole-process figures for kiraru-alarmd: its idle cost and how late it shows a notification.

    bench/alarmd/measure.py [--alarmd build/tools/kiraru-alarmd/kiraru-alarmd] [--seconds 60]

Runs the real service on a private session bus with the tests' recording notification server
(tests/tools/kiraru-alarmd/notification_recorder.py) and SDL's dummy audio driver, then reports:

  idle, nothing due         CPU time the service used over --seconds with an empty spool
  idle, 45 pending          the same with 45 notifications ahead (the most one re-posting makes)
  idle, 45 pending, app     the same while the app re-posts all 45 every 31 s, as it does open
  delay                     fire time to the notification server's receipt of Notify, over 10
                            notifications one second apart (min / median / max)

CPU time is the kernel's count of the process's time on a CPU (/proc/PID/schedstat). Run on a
quiet machine; the figures are the service's whole process, libraries included.
"""

import argparse
import os
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RECORDER = os.path.join(ROOT, "tests", "tools", "kiraru-alarmd", "notification_recorder.py")


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def wait_for(pred, seconds):
    end = time.time() + seconds
    while time.time() < end:
        if pred():
            return True
        time.sleep(0.02)
    return pred()


class Spool:
    def __init__(self, path):
        self.path = path

    def repost(self, rows):
        db = sqlite3.connect(self.path, timeout=5, isolation_level=None)
        db.execute("BEGIN IMMEDIATE")
        db.execute("DELETE FROM notifications")
        db.executemany("INSERT INTO notifications(id, fire_at, message, sound) VALUES(?,?,?,?)",
                       rows)
        db.execute("UPDATE meta SET value = value + 1 WHERE key = 'generation'")
        db.execute("COMMIT")
        db.close()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--alarmd", default=os.path.join(ROOT, "build", "tools", "kiraru-alarmd",
                                                    "kiraru-alarmd"))
    p.add_argument("--seconds", type=float, default=60)
    args = p.parse_args()

    tmp = tempfile.mkdtemp(prefix="alarmd-bench-")
    data = os.path.join(tmp, "data")
    os.makedirs(data)
    records = os.path.join(tmp, "shown.txt")
    ready = os.path.join(tmp, "ready")
    bus = subprocess.Popen(["dbus-run-session", "--", "/usr/bin/python3", RECORDER, records,
                            ready], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    service = None
    try:
        if not wait_for(lambda: os.path.exists(ready), 15):
            sys.exit("no notification server")
        address, recorder_pid = open(ready).read().split()
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=address, SDL_AUDIODRIVER="dummy")
        log = open(os.path.join(tmp, "alarmd.log"), "w")
        service = subprocess.Popen([args.alarmd, "--data-dir", data, "--assets", tmp], env=env,
                                   stdout=log, stderr=log)
        spool_path = os.path.join(data, "notifications.db")
        if not wait_for(lambda: os.path.exists(spool_path), 10):
            sys.exit("the service did not start")
        time.sleep(0.5)
        spool = Spool(spool_path)
        pid = service.pid

        def idle(label, reposting=False):
            start_cpu, start = cpu_ns(pid), time.time()
            next_repost = start
            while time.time() - start < args.seconds:
                if reposting and time.time() >= next_repost:
                    spool.repost(pending())
                    next_repost += 31
                time.sleep(0.2)
            used = (cpu_ns(pid) - start_cpu) / 1e6
            wall = time.time() - start
            print("%-28s %8.2f ms CPU in %.0f s  (%.3f %% of one core; RSS %d KiB)" %
                  (label, used, wall, used / (wall * 10), rss_kib(pid)))

        def pending():
            base = int(time.time()) + 86400
            return [(i + 1, base + i * 540, "pending %d" % i, "voice/none.mp3") for i in range(45)]

        idle("idle, nothing due")
        spool.repost(pending())
        idle("idle, 45 pending")
        idle("idle, 45 pending, app", reposting=True)

        spool.repost([])
        time.sleep(0.5)
        first = int(time.time()) + 2
        spool.repost([(i + 1, first + i, "delay %d" % i, "voice/none.mp3") for i in range(10)])
        wait_for(lambda: os.path.exists(records) and len(open(records).readlines()) >= 10, 20)
        delays = []
        for line in open(records):
            fields = dict(kv.split("=", 1) for kv in line.split())
            body = bytes.fromhex(fields["body"]).decode()
            if body.startswith("delay "):
                delays.append((float(fields["time"]) - (first + int(body.split()[1]))) * 1000)
        if len(delays) < 10:
            print("delay: only %d of 10 notifications arrived" % len(delays))
        if delays:
            print("%-28s min %.1f ms, median %.1f ms, max %.1f ms over %d" %
                  ("delay fire -> Notify", min(delays), statistics.median(delays), max(delays),
                   len(delays)))
        os.kill(int(recorder_pid), signal.SIGTERM)
    finally:
        if service:
            service.terminate()
            service.wait()
        bus.terminate()
        bus.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main())
