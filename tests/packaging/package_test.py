#!/usr/bin/env python3
"""Builds the Debian package, lists it, unpacks it into a scratch root and runs the programs
from there, and checks that its dependencies name the packages of every library the programs
link.   package_test.py BUILD_DIR VERSION"""
import glob
import os
import re
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
import installed  # noqa: E402

EXPECTED = [
    "./usr/bin/kiraru", "./usr/bin/kiraru-ctl", "./usr/bin/kiraru-alarmd", "./usr/bin/puppet",
    "./usr/share/kiraru/fonts/fonts.tsv", "./usr/share/applications/kiraru.desktop",
    "./usr/share/metainfo/org.kiraru.alarm.metainfo.xml",
    "./usr/share/icons/hicolor/48x48/apps/kiraru.png", "./usr/share/man/man1/kiraru.1",
    "./usr/lib/systemd/user/kiraru-alarmd.service",
    "./usr/lib/systemd/user-preset/80-kiraru-alarmd.preset",
    "./etc/xdg/autostart/kiraru-alarmd.desktop",
]


def library_packages(binary):
    """The Debian packages holding the shared libraries `binary` links directly."""
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                        installed.run(["readelf", "-d", binary]).stdout)
    cache = installed.run(["ldconfig", "-p"]).stdout
    packages = set()
    for soname in needed:
        m = re.search(r"^\s*" + re.escape(soname) + r" \(libc6,x86-64[^)]*\) => (\S+)$", cache, re.M)
        if not m:
            raise installed.Failure(f"{binary} links {soname}, which ldconfig does not know")
        owner = installed.run(["dpkg-query", "-S", os.path.realpath(m.group(1))], check=False)
        if owner.returncode != 0:
            owner = installed.run(["dpkg-query", "-S", m.group(1)])
        packages.add(owner.stdout.split(":")[0])
    return packages


def main(build, version):
    work = tempfile.mkdtemp(prefix="kiraru-deb-", dir="/tmp")
    try:
        installed.run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                       "-B", work])
        debs = glob.glob(os.path.join(work, "kiraru-alarm_*.deb"))
        if len(debs) != 1:
            raise installed.Failure(f"expected one kiraru-alarm_*.deb, found {debs}")
        deb = debs[0]
        files = [line.split()[-1] for line in installed.run(["dpkg-deb", "-c", deb]).stdout.splitlines()]
        for path in EXPECTED:
            if path not in files:
                raise installed.Failure(f"the package lacks {path}")
        stray = [f for f in files if f.startswith("./usr/local") or build in f]
        if stray:
            raise installed.Failure(f"files outside the package's prefix: {stray[:5]}")

        depends = installed.run(["dpkg-deb", "-f", deb, "Depends"]).stdout
        named = {d.strip().split()[0] for d in depends.replace("|", ",").split(",") if d.strip()}
        root = os.path.join(work, "root")
        installed.run(["dpkg", "-x", deb, root])
        for program in installed.PROGRAMS:
            missing = library_packages(os.path.join(root, "usr/bin", program)) - named
            if missing:
                raise installed.Failure(f"{program} links libraries of {sorted(missing)}, not in "
                                        f"Depends: {depends}")
        installed.check_tree(root, "/usr", version, work)
        # apt can resolve every dependency (a simulation: nothing is installed).
        installed.run(["apt-get", "install", "--simulate", "--no-install-recommends", deb])
        print(f"package: {os.path.basename(deb)}, {os.path.getsize(deb) / 1e6:.1f} MB, "
              f"{len(files)} entries")
    except installed.Failure as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
