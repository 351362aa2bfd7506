#!/usr/bin/env python3
"""Front views of every character and costume on one sheet, drawn straight from the
layered SVGs with the atlas tool (no model runtime involved): each costume as drawn,
the head turned both ways by moving the head layers by their rig depth, the other
arm pose and the closed-eye layers. Usage:
    contact_sheet.py --atlas PATH/TO/atlas --models content/models --out DIR
Writes DIR/<name>_<costume>_<view>.png and DIR/contact_sheet.png."""
import argparse
import json
import os
import subprocess
import sys

EYES_OPEN = ("eye_white_", "iris_", "highlight_", "lid_lower_", "lid_upper_")


def layer_ids(rig, costume, pose="a", eyes="open"):
    ids = []
    for layer in rig["layers"]:
        lid = layer["id"]
        if layer.get("costume", costume) != costume:
            continue
        if "_r_a_" in lid and pose != "a" or "_r_b_" in lid and pose != "b":
            continue
        if lid.startswith("eye_closed_") and eyes == "open":
            continue
        if lid.startswith(EYES_OPEN) and eyes == "closed":
            continue
        ids.append(lid)
    return ids


def turn_offsets(rig, fraction):
    """Canvas shift per layer for the head turned by fraction (-1..1) of PARAM_ANGLE_X."""
    head = next(g for g in rig["groups"] if g["id"] == "head")
    turn = next(t for t in head["turn"] if t["param"] == "PARAM_ANGLE_X")
    full = max(k[1][0] for k in turn["keys"])
    moves = []
    for layer in rig["layers"]:
        if layer["parent"] == "head":
            moves.append("%s=%.2f,0" % (layer["id"], layer["depth"] * full * fraction))
    return moves


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--atlas", required=True)
    ap.add_argument("--models", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--scale", default="0.5")
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    pictures = []
    for name in sorted(os.listdir(a.models)):
        rig_path = os.path.join(a.models, name, "rig.json")
        if not os.path.isfile(rig_path):
            continue
        with open(rig_path, encoding="utf-8") as f:
            rig = json.load(f)
        svg = os.path.join(a.models, name, rig["source"])
        for costume in sorted(rig["costumes"]):
            views = [("front", layer_ids(rig, costume), []),
                     ("turn_left_pose_b", layer_ids(rig, costume, pose="b"), turn_offsets(rig, -1)),
                     ("turn_right_eyes_closed", layer_ids(rig, costume, eyes="closed"), turn_offsets(rig, 1))]
            for view, ids, moves in views:
                out = os.path.join(a.out, "%s_%s_%s.png" % (name, costume, view))
                cmd = [a.atlas, "composite", "--svg", svg, "--out", out, "--scale", a.scale,
                       "--layers", ",".join(ids), "--background", "#f4efe6"]
                for m in moves:
                    cmd += ["--move", m]
                subprocess.run(cmd, check=True)
                pictures.append(out)
    sheet = os.path.join(a.out, "contact_sheet.png")
    subprocess.run([a.atlas, "sheet", "--out", sheet, "--columns", "3", "--background", "#d8d2c8"] + pictures,
                   check=True)
    print(sheet)


if __name__ == "__main__":
    try:
        main()
    except subprocess.CalledProcessError as e:
        sys.exit("contact_sheet: %s failed with exit code %d" % (e.cmd[0], e.returncode))
