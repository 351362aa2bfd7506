#!/usr/bin/env python3
"""Writes particle-designer property lists (.plist) from a JSON description.

The description (content/particles/sparkles.json) has "defaults", applied to every effect,
"effects" (name -> the keys it sets) and "texture" (the texture file name written into each
list, relative to the list's folder). Numbers become <real> (<integer> for counts and types),
colours [r, g, b, a] become the four keys <name>Red/Green/Blue/Alpha. Keys named "comment"
are notes and not written. One effect per run: --effect NAME --out FILE.

Exit codes: 0 done, 1 bad description, 2 bad command line, 4 cannot write.
"""
import argparse
import json
import math
import os
import sys
from xml.sax.saxutils import escape

INTEGER_KEYS = {"emitterType", "maxParticles", "positionType", "blendFuncSource",
                "blendFuncDestination", "rotationIsDir"}
CHANNELS = ("Red", "Green", "Blue", "Alpha")


class DescriptionError(Exception):
    pass


def entries(effect):
    for key in sorted(effect):
        value = effect[key]
        if key == "comment":
            continue
        if isinstance(value, list):
            if len(value) != 4 or not all(isinstance(v, (int, float)) for v in value):
                raise DescriptionError(f"{key}: a colour is four numbers")
            for channel, v in zip(CHANNELS, value):
                yield key + channel, "real", float(v)
        elif isinstance(value, bool):
            raise DescriptionError(f"{key}: write flags as 0 or 1")
        elif isinstance(value, (int, float)):
            if not math.isfinite(value):
                raise DescriptionError(f"{key}: not a finite number")
            kind = "integer" if key in INTEGER_KEYS else "real"
            yield key, kind, int(value) if kind == "integer" else float(value)
        else:
            raise DescriptionError(f"{key}: expected a number or a colour")


def plist(effect, texture):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', "<dict>"]
    for key, kind, value in entries(effect):
        text = str(value) if kind == "integer" else f"{value:.6g}"
        lines.append(f"\t<key>{escape(key)}</key>\n\t<{kind}>{text}</{kind}>")
    lines.append(f"\t<key>textureFileName</key>\n\t<string>{escape(texture)}</string>")
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def main(argv):
    p = argparse.ArgumentParser(prog="particlegen", description=__doc__.split("\n\n")[0],
                                epilog="example: particlegen.py --description "
                                       "content/particles/sparkles.json --effect lost6 "
                                       "--out build/assets/particle/lost6.plist")
    p.add_argument("--description", required=True)
    p.add_argument("--effect", required=True)
    p.add_argument("--out", required=True)
    args = p.parse_args(argv)
    try:
        try:
            with open(args.description, encoding="utf-8") as f:
                desc = json.load(f)
        except (OSError, ValueError) as e:
            raise DescriptionError(str(e))
        effects = desc.get("effects", {})
        if args.effect not in effects:
            raise DescriptionError(f"no effect '{args.effect}'")
        effect = dict(desc.get("defaults", {}))
        effect.update(effects[args.effect])
        text = plist(effect, desc.get("texture", ""))
    except DescriptionError as e:
        print(f"particlegen: {args.effect}: {e}", file=sys.stderr)
        return 1
    try:
        os.makedirs(os.path.dirname(os.path.abspath(args.out)), exist_ok=True)
        tmp = args.out + ".tmp"
        with open(tmp, "w", encoding="utf-8") as f:
            f.write(text)
        os.replace(tmp, args.out)
    except OSError as e:
        print(f"particlegen: {args.out}: {e.strerror}", file=sys.stderr)
        return 4
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
