#!/usr/bin/env python3
"""Renders one SVG picture to a PNG of a given pixel size (rsvg-convert).

The SVG may be a template: {{NAME}} is replaced by the value given with --param NAME=VALUE
or in --params "NAME=VALUE|NAME=VALUE" (values are XML-escaped), else by the template's own
default from a comment "<!-- defaults: NAME=VALUE|... -->" in it, {{W}} and {{H}} by the output size, and with --embed NAME=FILE.png
by a data: URI holding that PNG (so a picture can frame another one without linking files).
A placeholder left without a value is an error, as is a template value that is never used
(a misspelt parameter would otherwise pass unnoticed). The PNG is written next to its final
name and renamed into place.

Exit codes: 0 done, 1 bad template or parameters, 2 bad command line, 3 rsvg-convert failed,
4 cannot write.
"""
import argparse
import base64
import os
import re
import shutil
import subprocess
import sys
from xml.sax.saxutils import escape

PLACEHOLDER = re.compile(r"\{\{([A-Za-z_][A-Za-z0-9_]*)\}\}")
DEFAULTS = re.compile(r"<!--\s*defaults:(.*?)-->", re.S)


class TemplateError(Exception):
    pass


def fill(template, values):
    used = set()

    def sub(m):
        name = m.group(1)
        if name not in values:
            raise TemplateError(f"no value for {{{{{name}}}}}")
        used.add(name)
        return values[name]

    text = PLACEHOLDER.sub(sub, template)
    unused = sorted(set(values) - used - {"W", "H"})
    if unused:
        raise TemplateError(f"parameters not in the template: {', '.join(unused)}")
    return text


def pairs(items, what):
    out = {}
    for item in items:
        if "=" not in item:
            raise TemplateError(f"{what} '{item}' is not NAME=VALUE")
        k, v = item.split("=", 1)
        if not re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", k):
            raise TemplateError(f"bad {what} name '{k}'")
        out[k] = v
    return out


def main(argv):
    p = argparse.ArgumentParser(
        prog="imagegen", description=__doc__.split("\n\n")[0],
        epilog="example: imagegen.py --svg content/images/bun.svg --width 176 --height 160 "
               "--param dough=#f6c36b --out build/assets/img/04_mokotiman_0.png")
    p.add_argument("--svg", required=True)
    p.add_argument("--out", required=True)
    p.add_argument("--width", type=int, required=True)
    p.add_argument("--height", type=int, required=True)
    p.add_argument("--param", action="append", default=[], metavar="NAME=VALUE")
    p.add_argument("--params", default="", metavar="NAME=VALUE|...")
    p.add_argument("--embed", action="append", default=[], metavar="NAME=FILE.png")
    args = p.parse_args(argv)
    if not (0 < args.width <= 4096 and 0 < args.height <= 4096):
        print("imagegen: sizes must be 1 to 4096 pixels", file=sys.stderr)
        return 2
    try:
        try:
            with open(args.svg, encoding="utf-8") as f:
                template = f.read()
        except OSError as e:
            raise TemplateError(f"cannot read {args.svg}: {e.strerror}")
        given = [x for x in args.params.split("|") if x] + args.param
        raw = {}
        for m in DEFAULTS.finditer(template):
            raw.update(pairs([x for x in m.group(1).strip().split("|") if x], "default"))
        raw.update(pairs(given, "param"))
        values = {k: escape(v, {'"': "&quot;"}) for k, v in raw.items()}
        for k, path in pairs(args.embed, "embed").items():
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError as e:
                raise TemplateError(f"cannot read {path}: {e.strerror}")
            if not data.startswith(b"\x89PNG"):
                raise TemplateError(f"{path} is not a PNG")
            values[k] = "data:image/png;base64," + base64.b64encode(data).decode("ascii")
        values["W"], values["H"] = str(args.width), str(args.height)
        svg = fill(DEFAULTS.sub("", template), values)
    except TemplateError as e:
        print(f"imagegen: {args.svg}: {e}", file=sys.stderr)
        return 1
    if shutil.which("rsvg-convert") is None:
        print("imagegen: missing rsvg-convert (run scripts/install-deps)", file=sys.stderr)
        return 3
    out_dir = os.path.dirname(os.path.abspath(args.out))
    try:
        os.makedirs(out_dir, exist_ok=True)
    except OSError as e:
        print(f"imagegen: {out_dir}: {e.strerror}", file=sys.stderr)
        return 4
    tmp = args.out + ".tmp"
    done = subprocess.run(["rsvg-convert", "-w", str(args.width), "-h", str(args.height),
                           "-f", "png", "-o", tmp], input=svg.encode("utf-8"),
                          stderr=subprocess.PIPE)
    if done.returncode != 0:
        err = done.stderr.decode("utf-8", "replace").strip()
        print(f"imagegen: {args.svg}: rsvg-convert failed: {err}", file=sys.stderr)
        if os.path.exists(tmp):
            os.remove(tmp)
        return 3
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
