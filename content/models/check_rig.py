#!/usr/bin/env python3
"""Checks that a character's rig.json and its layered SVG agree, so that a renamed,
added or reordered layer, a typo in a parameter id or a key outside its range is
caught before the model builder runs. Usage: check_rig.py content/models/<name> ...
Exit code 0 when every character is consistent, 1 otherwise (problems on stderr)."""
import json
import os
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
INK = "{http://www.inkscape.org/namespaces/inkscape}"
BEHAVIOURS = {"shift", "rotate", "scale", "opacity", "bend", "grid"}


def svg_layers(path):
    root = ET.parse(path).getroot()
    return [g.get("id") for g in root if g.tag == SVG + "g" and g.get(INK + "groupmode") == "layer"]


def check(folder):
    problems = []
    err = problems.append
    with open(os.path.join(folder, "rig.json"), encoding="utf-8") as f:
        rig = json.load(f)
    drawn = svg_layers(os.path.join(folder, rig["source"]))
    rigged = [layer["id"] for layer in rig["layers"]]
    if drawn != rigged:
        missing = [i for i in drawn if i not in rigged]
        extra = [i for i in rigged if i not in drawn]
        err("layers differ from the drawing: not in the rig %s, not drawn %s%s" %
            (missing, extra, "" if missing or extra else ", order differs"))
    params = {p["id"]: p for p in rig["parameters"]}
    for p in rig["parameters"]:
        if not p["min"] <= p["default"] <= p["max"]:
            err("%s: default outside its range" % p["id"])
    groups = {}
    for g in rig["groups"]:
        if g["parent"] is not None and g["parent"] not in groups:
            err("group %s: parent %s is not listed before it" % (g["id"], g["parent"]))
        groups[g["id"]] = g
    costumes = set(rig["costumes"])

    def keys_ok(owner, param, keys):
        if param not in params:
            err("%s: unknown parameter %s" % (owner, param))
            return
        at = [k[0] for k in keys]
        if at != sorted(at) or len(set(at)) != len(at):
            err("%s: keys of %s not ascending" % (owner, param))
        lo, hi = params[param]["min"], params[param]["max"]
        if any(v < lo or v > hi for v in at):
            err("%s: a key of %s lies outside %s..%s" % (owner, param, lo, hi))

    def behaviours_ok(owner, items):
        for b in items:
            if b["type"] not in BEHAVIOURS:
                err("%s: unknown behaviour %s" % (owner, b["type"]))
            keys_ok(owner, b["param"], b["keys"])
            if b["type"] == "grid":
                for k in b["keys"]:
                    if k[1] != "rest" and len(k[1]) != 9:
                        err("%s: a grid key needs 9 displacements" % owner)

    for g in rig["groups"]:
        behaviours_ok("group " + g["id"], g.get("behaviours", []))
        for t in g.get("turn", []):
            keys_ok("group " + g["id"], t["param"], t["keys"])
    parts = set()
    seen = {}
    for layer in rig["layers"]:
        lid = layer["id"]
        parts.add(layer["part"])
        if layer["parent"] not in groups:
            err("layer %s: unknown group %s" % (lid, layer["parent"]))
        c = layer.get("costume")
        if c is not None and c not in costumes:
            err("layer %s: unknown costume %s" % (lid, c))
        if not -1 <= layer["depth"] <= 1:
            err("layer %s: depth outside -1..1" % lid)
        for clip in layer.get("clip", []):
            mask = seen.get(clip)
            if mask is None:
                err("layer %s: clipped by %s, which is not an earlier layer" % (lid, clip))
            elif mask.get("costume") not in (None, c):
                err("layer %s: clipped by %s of another costume" % (lid, clip))
        behaviours_ok("layer " + lid, layer["behaviours"])
        seen[lid] = layer
    for group in rig["pose"]:
        for part in group["group"]:
            if part not in parts:
                err("pose: no layer has part %s" % part)
    for h in rig["hit_areas"]:
        if h["parent"] not in groups:
            err("hit area %s: unknown group %s" % (h["name"], h["parent"]))
    if sorted(h["name"] for h in rig["hit_areas"]) != ["body", "head"]:
        err("hit areas must be head and body")
    for pend in rig["physics"]["physics_hair"]:
        for s in pend["src"] + pend["targets"]:
            if s["id"] not in params:
                err("physics: unknown parameter %s" % s["id"])
    for e in rig["expressions"]:
        for p in e["params"]:
            if p["id"] not in params:
                err("expression %s: unknown parameter %s" % (e["name"], p["id"]))
    return problems


def main(folders):
    bad = 0
    for folder in folders:
        try:
            problems = check(folder)
        except (OSError, ValueError, KeyError, TypeError, ET.ParseError) as e:
            problems = ["cannot read: %r" % e]
        for p in problems:
            print("%s: %s" % (folder, p), file=sys.stderr)
        bad += bool(problems)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
