#!/usr/bin/env python3
"""Installs the build into a scratch DESTDIR under an unusual prefix and runs the installed
programs from there.   install_test.py BUILD_DIR VERSION"""
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing written into the source tree
import installed  # noqa: E402


def main(build, version):
    # Outside the build tree, so no program can fall back on the build tree's assets.
    work = tempfile.mkdtemp(prefix="kiraru-install-", dir="/tmp")
    try:
        root = os.path.join(work, "root")
        installed.run(["cmake", "--install", build, "--prefix", "/opt/kiraru", "--strip"],
                      env={"DESTDIR": root})
        installed.check_tree(root, "/opt/kiraru", version, work)
        size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(root) for f in fs)
        print(f"installed tree: {size / 1e6:.1f} MB")
    except installed.Failure as e:
        print(f"FAIL: {e}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
