#!/usr/bin/env python3
"""The window app's first start makes the alarm service start with the session, says so once,
and leaves an uninstalled service uninstalled.   first_start_test.py KIRARU KIRARU_CTL

Runs the real app in a private Xvfb, with its own config and runtime folders (no systemd user
manager there, so the autostart entry is the way) and a stand-in for the service program."""
import os
import signal
import subprocess
import sys
import tempfile
import time


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "800x1000x24",
                             "-nolisten", "tcp"], pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    number = os.read(r, 64).decode().strip()
    os.close(r)
    if not number:
        xvfb.kill()
        return None, None
    return xvfb, ":" + number


def run_app(kiraru, env, calls):
    """Runs the window until it has started the (stand-in) service, which comes right after the
    first-start step, then asks it to close (SDL turns SIGTERM into a quit)."""
    before = os.path.getsize(calls) if os.path.exists(calls) else 0
    app = subprocess.Popen([kiraru, "--data-dir", env["KIRARU_DATA_DIR"]], env=env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    deadline = time.monotonic() + 60
    while (not os.path.exists(calls) or os.path.getsize(calls) == before) and app.poll() is None:
        if time.monotonic() > deadline:
            break
        time.sleep(0.1)
    app.send_signal(signal.SIGTERM)
    try:
        _, err = app.communicate(timeout=30)
    except subprocess.TimeoutExpired:
        app.kill()
        _, err = app.communicate()
        raise AssertionError("the app did not close on SIGTERM:\n" + err)
    return err


def main(kiraru, kiraru_ctl):
    xvfb, display = start_xvfb()
    if xvfb is None:
        print("skipped: Xvfb cannot be started")
        return 0
    work = tempfile.mkdtemp(prefix="kiraru-first-", dir="/tmp")
    try:
        os.makedirs(work + "/runtime", mode=0o700)
        fake = work + "/kiraru-alarmd"
        with open(fake, "w") as f:
            # Counts its starts; with --detach, status 0 says "the service runs".
            f.write(f"#!/bin/sh\necho started >> '{work}/alarmd-calls'\nexit 0\n")
        os.chmod(fake, 0o755)
        env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=work + "/config",
                   XDG_CONFIG_DIRS=work + "/etc-xdg", XDG_RUNTIME_DIR=work + "/runtime",
                   KIRARU_ALARMD=fake, KIRARU_DATA_DIR=work + "/data", SDL_AUDIODRIVER="dummy")
        entry = work + "/config/autostart/kiraru-alarmd.desktop"

        err = run_app(kiraru, env, work + "/alarmd-calls")
        lines = [l for l in err.splitlines() if l.startswith("kiraru: installed ")]
        assert lines == [f"kiraru: installed {entry}: alarms now ring after a restart, also "
                         "before the app is opened"], err
        text = open(entry).read()
        assert f"Exec=\"{fake}\"" in text or f"Exec={fake}" in text, text

        err = run_app(kiraru, env, work + "/alarmd-calls")
        assert "kiraru: installed" not in err, err

        subprocess.run([kiraru_ctl, "service", "uninstall"], env=env, check=True,
                       stdout=subprocess.DEVNULL)
        assert not os.path.exists(entry)
        err = run_app(kiraru, env, work + "/alarmd-calls")
        assert "kiraru: installed" not in err and not os.path.exists(entry), err
    except AssertionError as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        xvfb.terminate()
        xvfb.wait()
        subprocess.run(["rm", "-rf", work])
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
