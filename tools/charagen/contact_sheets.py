#!/usr/bin/env python3
"""Contact sheets of the built characters: each costume at nine head angles, with eyes
closed, mouth open and a surprised face, drawn by `puppet render` from the costume's
settings file and laid out by `atlas sheet`.

    contact_sheets.py --puppet PUPPET --atlas ATLAS --assets ASSET_DIR --out OUT_DIR
writes OUT_DIR/<name>_<costume>.png for every characters/<name>/<name>_NN.model.json.
"""
import argparse
import glob
import os
import subprocess
import sys

# (file stem, parameters) per cell, read left to right, top to bottom: the head looking up,
# level and down, each to the left, straight and to the right.
CELLS = [(f"angle_x{x}_y{y}", {"PARAM_ANGLE_X": x, "PARAM_ANGLE_Y": y})
         for y in (30, 0, -30) for x in (-30, 0, 30)] + [
    ("eyes_closed", {"PARAM_EYE_L_OPEN": 0, "PARAM_EYE_R_OPEN": 0}),
    ("mouth_open", {"PARAM_MOUTH_OPEN_Y": 1, "PARAM_MOUTH_FORM": 1}),
    ("surprised", {"PARAM_BROW_L_Y": 1, "PARAM_BROW_R_Y": 1, "PARAM_MOUTH_OPEN_Y": 0.6,
                   "PARAM_MOUTH_FORM": -0.3, "PARAM_ANGLE_Z": 12, "PARAM_EYE_BALL_X": 0.6}),
]


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        sys.exit(f"contact_sheets: {' '.join(cmd)} failed:\n{done.stderr}{done.stdout}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--puppet", required=True)
    ap.add_argument("--atlas", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--size", default="400x500")
    a = ap.parse_args()
    settings = sorted(glob.glob(os.path.join(a.assets, "characters", "*", "*_[0-9][0-9].model.json")))
    if not settings:
        sys.exit(f"contact_sheets: no model settings under {a.assets}/characters; build the content")
    os.makedirs(a.out, exist_ok=True)
    for path in settings:
        stem = os.path.basename(path)[: -len(".model.json")]
        cell_dir = os.path.join(a.out, stem)
        os.makedirs(cell_dir, exist_ok=True)
        pictures = []
        for name, params in CELLS:
            out = os.path.join(cell_dir, name + ".png")
            cmd = [a.puppet, "render", path, "--out", out, "--size", a.size]
            for k, v in params.items():
                cmd += ["--param", f"{k}={v}"]
            run(cmd)
            pictures.append(out)
        sheet = os.path.join(a.out, stem + ".png")
        run([a.atlas, "sheet", "--out", sheet, "--columns", "3", "--cell-width", "300",
             "--background", "#efe6d2"] + pictures)
        print(sheet)


if __name__ == "__main__":
    main()
