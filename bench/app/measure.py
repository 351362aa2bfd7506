#!/usr/bin/python3
"""Whole-process figures for the kiraru app: start-up and idle costs.

    bench/app/measure.py [--build build] [--runs 5] [--seconds 10]

  start-up to the first splash frame   process start until the first frame is drawn (headless,
                                       real GL on Mesa; wall and CPU, min / median / max)
  tap to the first home frame          the splash's start tap until the home screen's first
                                       frame (it enters under the 0.2 s cross-fade)
  window, idle on the splash / home    CPU the window app uses over --seconds under Xvfb
  window, hidden                       the same with the window unmapped (as minimised): the
                                       frame loop stops, so this should be near zero

CPU time is the kernel's count for the process (/proc/PID/schedstat), libraries included.
Needs Xvfb and xdotool for the window figures (skipped without them).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def fmt(values, unit="ms"):
    return "%.1f / %.1f / %.1f %s" % (min(values), statistics.median(values), max(values), unit)


def headless(app, data, lines, extra=()):
    """Runs the app on a script fed line by line; returns (process, read_answer)."""
    env = dict(os.environ, SDL_AUDIODRIVER="dummy")
    p = subprocess.Popen([app, "--headless", "--script", "-", "--data-dir", data, *extra],
                         stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, env=env)
    return p


def ask(p, line):
    p.stdin.write(line + "\n")
    p.stdin.flush()
    return p.stdout.readline()


def startup(app, runs):
    first, first_cpu, home, home_cpu = [], [], [], []
    for _ in range(runs):
        with tempfile.TemporaryDirectory() as data:
            t0 = time.perf_counter()
            p = headless(app, data, [])
            ask(p, "wait 0.0167")
            first.append((time.perf_counter() - t0) * 1000)
            first_cpu.append(cpu_ns(p.pid) / 1e6)
            ask(p, "wait 0.3")  # the import and the prompt's switch
            c0 = cpu_ns(p.pid)
            t1 = time.perf_counter()
            ask(p, "tap 320 480")
            ask(p, "wait 0.0167")
            home.append((time.perf_counter() - t1) * 1000)
            home_cpu.append((cpu_ns(p.pid) - c0) / 1e6)
            ask(p, "quit")
            p.wait()
    print("start-up to the first splash frame: wall %s, CPU %s" % (fmt(first), fmt(first_cpu)))
    print("tap to the first home frame:        wall %s, CPU %s" % (fmt(home), fmt(home_cpu)))


def window(app, seconds):
    if not shutil.which("Xvfb") or not shutil.which("xdotool"):
        print("window figures: skipped (needs Xvfb and xdotool)")
        return
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
        with tempfile.TemporaryDirectory() as data:
            p = subprocess.Popen([app, "--data-dir", data], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
            wid = None
            for _ in range(100):
                r = subprocess.run(["xdotool", "search", "--name", "Kiraru Alarm"], env=env,
                                   capture_output=True, text=True)
                if r.stdout.strip():
                    wid = r.stdout.split()[0]
                    break
                time.sleep(0.1)
            if not wid:
                print("window figures: the window did not appear")
                p.kill()
                return
            time.sleep(1.0)
            c0 = cpu_ns(p.pid)
            time.sleep(seconds)
            splash = (cpu_ns(p.pid) - c0) / 1e6
            # The splash's start: a click in the middle of the window, then the home screen.
            subprocess.run(["xdotool", "mousemove", "--window", wid, "320", "480", "click", "1"],
                           env=env)
            time.sleep(1.0)
            c0 = cpu_ns(p.pid)
            time.sleep(seconds)
            shown = (cpu_ns(p.pid) - c0) / 1e6
            subprocess.run(["xdotool", "windowunmap", wid], env=env)
            time.sleep(1.0)
            c0 = cpu_ns(p.pid)
            time.sleep(seconds)
            hidden = (cpu_ns(p.pid) - c0) / 1e6
            p.terminate()
            p.wait()
        print("window, idle on the splash:       %.0f ms CPU over %g s (%.1f %%)"
              % (splash, seconds, splash / seconds / 10))
        print("window, idle on the home screen:  %.0f ms CPU over %g s (%.1f %%)"
              % (shown, seconds, shown / seconds / 10))
        print("window, hidden:                   %.0f ms CPU over %g s (%.2f %%)"
              % (hidden, seconds, hidden / seconds / 10))
    finally:
        xvfb.terminate()
        xvfb.wait()


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--seconds", type=float, default=10)
    args = ap.parse_args()
    app = os.path.join(args.build, "src", "app", "kiraru")
    if not os.access(app, os.X_OK):
        sys.exit("no app at %s: build first" % app)
    print("load average: %s" % open("/proc/loadavg").read().strip())
    startup(app, args.runs)
    window(app, args.seconds)


if __name__ == "__main__":
    main()
