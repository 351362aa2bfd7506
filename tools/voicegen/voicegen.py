#!/usr/bin/env python3
"""Speaks one voice line into an MP3.

espeak-ng's Japanese voice reads the kana reading, sox lifts it into the character's young,
bright register (pitch shift, treble, a short room, loudness normalised) and lame encodes it.
The voice settings come from a profiles table (content/voices/profiles.tsv):

    voice  espeak  speed  pitch  shift  treble  reverb

The output is written next to its final name and renamed into place, so an interrupted build
never leaves a half-written MP3 that looks up to date. Exit codes: 0 done, 1 bad input
(unknown voice, empty reading, damaged profile table), 2 bad command line, 3 a tool failed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

FIELDS = ("espeak", "speed", "pitch", "shift", "treble", "reverb")
TOOLS = ("espeak-ng", "sox", "lame")


class InputError(Exception):
    pass


def read_profile(path, voice):
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise InputError(f"cannot read {path}: {e.strerror}")
    for n, line in enumerate(lines, 1):
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != 1 + len(FIELDS):
            raise InputError(f"{path}:{n}: expected {1 + len(FIELDS)} tab-separated fields")
        if cells[0] != voice:
            continue
        profile = dict(zip(FIELDS, cells[1:]))
        for key in FIELDS[1:]:
            try:
                profile[key] = int(profile[key])
            except ValueError:
                raise InputError(f"{path}:{n}: {key} is not a whole number")
        return profile
    raise InputError(f"{path}: no profile for voice '{voice}'")


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        err = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise RuntimeError(f"{cmd[0]} failed ({done.returncode}): {err[-1] if err else ''}")


def synthesise(profile, reading, out):
    out_dir = os.path.dirname(os.path.abspath(out))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=out_dir, prefix=".voicegen-") as tmp:
        raw = os.path.join(tmp, "raw.wav")
        shaped = os.path.join(tmp, "shaped.wav")
        mp3 = os.path.join(tmp, "out.mp3")
        # With -w espeak-ng writes the file and opens no audio device.
        run(["espeak-ng", "-v", profile["espeak"], "-s", str(profile["speed"]),
             "-p", str(profile["pitch"]), "-w", raw, reading])
        # Resample first so the pitch shifter works at full bandwidth; the high-pass takes the
        # synthetic rumble out, treble and a small room make it sound less like a machine.
        run(["sox", raw, "-r", "44100", shaped, "highpass", "110",
             "pitch", str(profile["shift"]), "treble", str(profile["treble"]), "3000",
             "reverb", str(profile["reverb"]), "50", "40",
             "pad", "0.05", "0.2", "norm", "-1"])
        run(["lame", "--quiet", "-m", "m", "-V", "4", shaped, mp3])
        os.replace(mp3, out)


def main(argv):
    p = argparse.ArgumentParser(
        prog="voicegen", description=__doc__.split("\n\n")[0],
        epilog="example: voicegen.py --profiles content/voices/profiles.tsv --voice kiraru "
               "--reading 'おはよう！' --out build/assets/characters/kiraru/sounds/kiraru_001.mp3")
    p.add_argument("--profiles", required=True, help="voice profile table (TSV)")
    p.add_argument("--voice", required=True, help="profile name, e.g. kiraru")
    p.add_argument("--reading", required=True, help="what to say, in kana")
    p.add_argument("--out", required=True, help="MP3 file to write")
    args = p.parse_args(argv)
    try:
        if not args.reading.strip():
            raise InputError("empty reading")
        profile = read_profile(args.profiles, args.voice)
    except InputError as e:
        print(f"voicegen: {e}", file=sys.stderr)
        return 1
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print(f"voicegen: missing {', '.join(missing)} (run scripts/install-deps)", file=sys.stderr)
        return 3
    try:
        synthesise(profile, args.reading, args.out)
    except (RuntimeError, OSError) as e:
        print(f"voicegen: {args.out}: {e}", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
