"""Checks on an installed tree, shared by the install and the package tests: every program runs
from it, finds the installed assets (nothing from the build tree), and the desktop entry,
metainfo and user unit pass their validators."""
import json
import os
import re
import shutil
import subprocess
import tempfile

PROGRAMS = ["kiraru", "kiraru-ctl", "kiraru-alarmd", "puppet"]


class Failure(Exception):
    pass


def run(argv, env=None, stdin=None, check=True):
    full_env = {k: v for k, v in os.environ.items() if k not in ("KIRARU_ASSETS", "KIRARU_DATA_DIR")}
    full_env.update(env or {})
    p = subprocess.run(argv, input=stdin, capture_output=True, text=True, env=full_env, timeout=120)
    if check and p.returncode != 0:
        raise Failure(f"{' '.join(argv)} exited {p.returncode}:\n{p.stdout}\n{p.stderr}")
    return p


def check_tree(root, prefix, version, work):
    """`root` holds the tree as installed under `prefix` (the DESTDIR, or dpkg -x's folder)."""
    base = root + prefix
    bindir = os.path.join(base, "bin")
    for program in PROGRAMS:
        out = run([os.path.join(bindir, program), "--version"]).stdout.strip()
        if out != f"{program} {version}":
            raise Failure(f"{program} --version printed {out!r}")
    run([os.path.join(bindir, "kiraru-alarmd"), "--help"])

    # The assets are found relative to the programs' folder: the voice list imports...
    data = os.path.join(work, "data")
    out = json.loads(run([os.path.join(bindir, "kiraru-ctl"), "--data-dir", data,
                          "import-voices"]).stdout)
    if out.get("count", 0) < 1:
        raise Failure(f"import-voices found no voices: {out}")
    # ...and the app draws its splash with the title logo loaded (an image that did not load has
    # no size).
    script = "wait 0.5\ndump\nquit\n"
    lines = run([os.path.join(bindir, "kiraru"), "--headless", "--script", "-", "--data-dir", data],
                env={"SDL_AUDIODRIVER": "dummy"}, stdin=script).stdout.splitlines()
    scene = json.loads(lines[1])["scene"]

    def sprites(node):
        yield node
        for child in node.get("children", []):
            yield from sprites(child)

    logos = [n for n in sprites(scene) if n.get("image") == "img/titleLogo.png"]
    if not logos or logos[0]["bbox"][2] <= 0:
        raise Failure(f"the first screen shows no loaded title logo: {lines[1][:400]}")
    # The splash, its voice list imported from the installed tree, and the host's version.
    texts = {n.get("text") for n in sprites(scene)}
    for want in ("たっぷすたーと！", f"バージョン:{version}"):
        if want not in texts:
            raise Failure(f"the splash does not show {want!r}: {sorted(t for t in texts if t)}")

    share = os.path.join(base, "share")
    run(["desktop-file-validate", os.path.join(share, "applications/kiraru.desktop")])
    run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo/org.kiraru.alarm.metainfo.xml")])
    for size in ("16x16", "48x48", "256x256", "scalable"):
        icons = os.listdir(os.path.join(share, "icons/hicolor", size, "apps"))
        if not any(i.startswith("kiraru.") for i in icons):
            raise Failure(f"no {size} icon")
    for program in PROGRAMS:
        page = os.path.join(share, "man/man1", program + ".1")
        if version not in open(page, encoding="utf-8").read():
            raise Failure(f"man page {page} lacks the version")

    check_units(root, prefix, share, work)


def check_units(root, prefix, share, work):
    """The shared user unit and the autostart entry start the installed service with no data or
    asset paths, and pass systemd's and the desktop-entry validators."""
    unit = open(os.path.join(root + prefix, "lib/systemd/user/kiraru-alarmd.service"), encoding="utf-8").read()
    exec_start = re.search(r"^ExecStart=(.*)$", unit, re.M).group(1)
    if exec_start != f"{prefix}/bin/kiraru-alarmd":
        raise Failure(f"the unit starts {exec_start!r}")
    if not re.search(r"^WantedBy=default\.target$", unit, re.M):
        raise Failure("the unit is not wanted by default.target")
    preset = open(os.path.join(root + prefix, "lib/systemd/user-preset/80-kiraru-alarmd.preset")).read()
    if "enable kiraru-alarmd.service" not in preset:
        raise Failure("the preset does not enable the unit")
    sysconf = "/etc" if prefix == "/usr" else prefix + "/etc"
    entry = os.path.join(root + sysconf, "xdg/autostart/kiraru-alarmd.desktop")
    run(["desktop-file-validate", entry])
    if f"Exec={prefix}/bin/kiraru-alarmd\n" not in open(entry, encoding="utf-8").read():
        raise Failure("the autostart entry does not start the installed service")
    # systemd checks that the program exists, so the copy verified points into the tree.
    runtime = tempfile.mkdtemp(prefix="kiraru-rt-", dir="/tmp")
    os.chmod(runtime, 0o700)
    copy = os.path.join(work, "kiraru-alarmd.service")
    with open(copy, "w", encoding="utf-8") as f:
        f.write(unit.replace(f"ExecStart={prefix}/bin/", f"ExecStart={root + prefix}/bin/"))
    try:
        p = run(["systemd-analyze", "--user", "verify", copy], check=False,
                env={"XDG_RUNTIME_DIR": runtime, "MANPATH": os.path.join(share, "man")})
    finally:
        shutil.rmtree(runtime, ignore_errors=True)
    if p.returncode != 0 or p.stderr.strip():
        raise Failure(f"systemd-analyze verify: {p.returncode}\n{p.stderr}")
