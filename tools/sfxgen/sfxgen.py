#!/usr/bin/env python3
"""Synthesises one sound effect from a note recipe into an MP3 (sox + lame).

A recipe is a sequence of notes played one after the other, separated by spaces. A note is

    DURATION/WAVE/PITCH[/GAIN]

DURATION in seconds; WAVE one of sox's synth waves (sine, square, triangle, sawtooth, pluck,
whitenoise, pinknoise, ...); PITCH a frequency in Hz or a note name (C6, F#5, Bb4), a sweep
"A:B" from A to B, several pitches joined by "+" for a chord, or "-" for a rest; GAIN in dB
(default 0). Each note gets a short attack and a release over its second half, so notes never
click. After the notes, sox effects from --post are applied (for example "reverb 40"), the
result is normalised to -1 dBFS and encoded by lame.

Exit codes: 0 done, 1 bad recipe, 2 bad command line, 3 a tool failed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

RATE = "44100"
NAMES = {"C": -9, "D": -7, "E": -5, "F": -4, "G": -2, "A": 0, "B": 2}
WAVES = {"sine", "square", "triangle", "sawtooth", "trapezium", "exp", "pluck",
         "whitenoise", "pinknoise", "brownnoise", "noise", "tpdfnoise"}


class RecipeError(Exception):
    pass


def frequency(text):
    if re.fullmatch(r"\d+(\.\d+)?", text):
        return float(text)
    m = re.fullmatch(r"([A-G])([#b]?)(-?\d)", text)
    if not m:
        raise RecipeError(f"'{text}' is neither a frequency nor a note name")
    semis = NAMES[m.group(1)] + {"#": 1, "b": -1, "": 0}[m.group(2)] + 12 * (int(m.group(3)) - 4)
    return 440.0 * 2 ** (semis / 12)


def parse(recipe):
    notes = []
    for item in recipe.split():
        parts = item.split("/")
        if len(parts) not in (3, 4):
            raise RecipeError(f"note '{item}' is not DURATION/WAVE/PITCH[/GAIN]")
        try:
            dur = float(parts[0])
            gain = float(parts[3]) if len(parts) == 4 else 0.0
        except ValueError:
            raise RecipeError(f"note '{item}': duration and gain must be numbers")
        if not 0 < dur <= 30:
            raise RecipeError(f"note '{item}': duration must be above 0 and at most 30 s")
        wave = parts[1]
        if wave not in WAVES:
            raise RecipeError(f"note '{item}': unknown wave '{wave}'")
        tones = []
        if parts[2] != "-":
            for tone in parts[2].split("+"):
                ends = tone.split(":")
                if len(ends) > 2:
                    raise RecipeError(f"note '{item}': a sweep has two ends")
                tones.append([frequency(e) for e in ends])
        notes.append((dur, wave, tones, gain))
    if not notes:
        raise RecipeError("empty recipe")
    return notes


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        err = done.stderr.decode("utf-8", "replace").strip().splitlines()
        raise RuntimeError(f"{cmd[0]} failed ({done.returncode}): {err[-1] if err else ''}")


def render(notes, post, out):
    out_dir = os.path.dirname(os.path.abspath(out))
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory(dir=out_dir, prefix=".sfxgen-") as tmp:
        pieces = []
        for i, (dur, wave, tones, gain) in enumerate(notes):
            piece = os.path.join(tmp, f"n{i:03d}.wav")
            fade = ["fade", "q", "0.004", f"{dur}", f"{dur / 2:.4f}"]
            if not tones:
                run(["sox", "-n", "-r", RATE, "-c", "1", piece, "trim", "0", f"{dur}"])
            else:
                voices = []
                for j, tone in enumerate(tones):
                    v = os.path.join(tmp, f"n{i:03d}_{j}.wav")
                    pitch = "-".join(f"{f:.2f}" for f in tone)
                    if wave.endswith("noise"):
                        # Noise has no pitch: the pitch is the centre of a band through it.
                        synth = ["synth", f"{dur}", wave, "bandpass", f"{tone[0]:.2f}", "400h"]
                    else:
                        synth = ["synth", f"{dur}", wave, pitch]
                    run(["sox", "-n", "-r", RATE, "-c", "1", v] + synth + fade + ["gain", "-6"])
                    voices.append(v)
                if len(voices) == 1:
                    mix = voices
                else:
                    mix = ["-m"] + voices
                run(["sox"] + mix + [piece, "gain", f"{gain}"])
            pieces.append(piece)
        joined = os.path.join(tmp, "joined.wav")
        run(["sox"] + pieces + [joined] + post + ["pad", "0", "0.05", "norm", "-1"])
        mp3 = os.path.join(tmp, "out.mp3")
        run(["lame", "--quiet", "-m", "m", "-V", "3", joined, mp3])
        os.replace(mp3, out)


def main(argv):
    p = argparse.ArgumentParser(
        prog="sfxgen", description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter,
        epilog="\n\n".join(__doc__.split("\n\n")[1:]) +
               "\n\nexample: sfxgen.py --notes '0.08/pluck/C6 0.3/pluck/G6' --out set.mp3")
    p.add_argument("--notes", required=True, help="the note recipe")
    p.add_argument("--post", default="", help="sox effects applied after the notes")
    p.add_argument("--out", required=True, help="MP3 file to write")
    args = p.parse_args(argv)
    try:
        notes = parse(args.notes)
    except RecipeError as e:
        print(f"sfxgen: {e}", file=sys.stderr)
        return 1
    missing = [t for t in ("sox", "lame") if shutil.which(t) is None]
    if missing:
        print(f"sfxgen: missing {', '.join(missing)} (run scripts/install-deps)", file=sys.stderr)
        return 3
    try:
        render(notes, args.post.split(), args.out)
    except (RuntimeError, OSError) as e:
        print(f"sfxgen: {args.out}: {e}", file=sys.stderr)
        return 3
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
