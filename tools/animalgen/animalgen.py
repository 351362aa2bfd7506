#!/usr/bin/env python3
"""Draws the fortune animals' faces and writes the fortune's animal rows.

Reads the animal table (content/animals/animals.tsv: index, name, scientific name, taxonomy,
genus-species, then the face features described in the table's header) and either

    --index N --out chara_NNN.png   draws animal N: a friendly round-faced portrait built from
                                     its features (head shape, colours, ears, pattern, nose,
                                     extras) as SVG, rendered by rsvg-convert; or
    --rows OUT                       writes the 61 rows as the fortune reads them, line N =
                                     "name,scientific,taxonomy,genus" of index N.

--svg-out FILE also keeps the generated SVG (for looking at or editing by hand).
Exit codes: 0 done, 1 bad table, 2 bad command line, 3 rsvg-convert failed, 4 cannot write.
"""
import argparse
import math
import os
import random
import re
import shutil
import subprocess
import sys

COLUMNS = ("index", "name", "scientific", "taxonomy", "genus", "head", "fur", "face", "ears",
           "inner", "pattern", "pcolour", "nose", "ncolour", "extra", "xcolour", "bg")
CHOICES = {
    "head": {"round", "wide", "long", "tall"},
    "ears": {"round", "pointed", "long", "big", "tufted", "small", "floppy", "none"},
    "pattern": {"none", "mane", "spots", "stripes", "mask", "patches", "wool", "spikes",
                "scales", "feathers", "tear"},
    "nose": {"small", "big", "trunk", "beak", "bill", "snout", "flat"},
    "extra": {"none", "horn", "horns", "curled", "ossicones", "tusks", "crest", "whiskers",
              "tear"},
}
COLOUR = re.compile(r"#[0-9a-fA-F]{6}")
COUNT = 61
SIZE = 400


class TableError(Exception):
    pass


def read_table(path):
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
    except OSError as e:
        raise TableError(f"cannot read {path}: {e.strerror}")
    rows = {}
    for n, line in enumerate(lines, 1):
        if not line.strip() or line.startswith("#"):
            continue
        cells = line.split("\t")
        if len(cells) != len(COLUMNS):
            raise TableError(f"{path}:{n}: {len(cells)} fields, expected {len(COLUMNS)}")
        row = dict(zip(COLUMNS, cells))
        try:
            index = int(row["index"])
        except ValueError:
            raise TableError(f"{path}:{n}: index is not a number")
        if index in rows:
            raise TableError(f"{path}:{n}: index {index} twice")
        for key, allowed in CHOICES.items():
            if row[key] not in allowed:
                raise TableError(f"{path}:{n}: {key} '{row[key]}' is not one of "
                                 f"{', '.join(sorted(allowed))}")
        for key in ("fur", "face", "inner", "pcolour", "ncolour", "xcolour", "bg"):
            if not COLOUR.fullmatch(row[key]):
                raise TableError(f"{path}:{n}: {key} '{row[key]}' is not #rrggbb")
        for key in ("name", "scientific", "taxonomy", "genus"):
            if "," in row[key] or not row[key].strip():
                raise TableError(f"{path}:{n}: {key} must be non-empty and without commas")
        rows[index] = row
    if sorted(rows) != list(range(1, COUNT + 1)):
        raise TableError(f"{path}: indexes must be exactly 1 to {COUNT}")
    return rows


def shade(colour, k):
    """The colour scaled toward black (k < 1) or white (k > 1)."""
    c = [int(colour[i:i + 2], 16) for i in (1, 3, 5)]
    if k <= 1:
        c = [round(v * k) for v in c]
    else:
        c = [round(v + (255 - v) * (k - 1)) for v in c]
    return "#%02x%02x%02x" % tuple(max(0, min(255, v)) for v in c)


HEADS = {"round": (138, 128), "wide": (156, 118), "long": (112, 140), "tall": (120, 136)}
CX, CY = 200, 214


def ears(a, line):
    kind, fur, inner = a["ears"], a["fur"], a["inner"]
    rx, ry = HEADS[a["head"]]
    out = []
    for side in (-1, 1):
        x = CX + side * rx * 0.72
        y = CY - ry * 0.72
        t = f'transform="translate({x:.0f} {y:.0f}) scale({side} 1)"'
        if kind == "round":
            out.append(f'<g {t}><circle r="44" fill="{fur}" stroke="{line}" stroke-width="6"/>'
                       f'<circle r="24" fill="{inner}"/></g>')
        elif kind == "small":
            out.append(f'<g {t}><circle r="28" fill="{fur}" stroke="{line}" stroke-width="6"/>'
                       f'<circle r="14" fill="{inner}"/></g>')
        elif kind in ("pointed", "tufted"):
            out.append(f'<g {t}><path d="M-34 30 L14 -62 L40 22 Z" fill="{fur}" stroke="{line}" '
                       f'stroke-width="6" stroke-linejoin="round"/>'
                       f'<path d="M-18 22 L12 -38 L28 16 Z" fill="{inner}"/>')
            if kind == "tufted":
                out.append(f'<path d="M14 -62 C16 -84 22 -96 30 -104 C24 -90 22 -78 22 -66" '
                           f'fill="none" stroke="{inner}" stroke-width="8" stroke-linecap="round"/>')
            out.append("</g>")
        elif kind == "big":
            out.append(f'<g {t}><ellipse cx="10" cy="-30" rx="46" ry="70" transform="rotate(25)" '
                       f'fill="{fur}" stroke="{line}" stroke-width="6"/>'
                       f'<ellipse cx="10" cy="-30" rx="26" ry="48" transform="rotate(25)" '
                       f'fill="{inner}"/></g>')
        elif kind == "long":
            out.append(f'<g {t}><ellipse cx="-4" cy="-80" rx="26" ry="84" transform="rotate(12)" '
                       f'fill="{fur}" stroke="{line}" stroke-width="6"/>'
                       f'<ellipse cx="-4" cy="-76" rx="12" ry="62" transform="rotate(12)" '
                       f'fill="{inner}"/></g>')
        elif kind == "floppy":
            out.append(f'<g transform="translate({CX + side * rx * 0.88:.0f} {CY - ry * 0.35:.0f}) '
                       f'scale({side} 1)"><ellipse cx="20" cy="14" rx="48" ry="24" '
                       f'transform="rotate(30)" fill="{fur}" stroke="{line}" stroke-width="6"/>'
                       f'<ellipse cx="22" cy="14" rx="30" ry="12" transform="rotate(30)" '
                       f'fill="{inner}"/></g>')
    return out


def back_extras(a, line):
    rx, ry = HEADS[a["head"]]
    x, c = a["extra"], a["xcolour"]
    top = CY - ry
    out = []
    if x == "ossicones":
        for side in (-1, 1):
            bx = CX + side * 40
            out.append(f'<path d="M{bx - 10} {top + 20} L{bx - 8 + side * 6} {top - 46} '
                       f'L{bx + 8 + side * 6} {top - 46} L{bx + 10} {top + 20} Z" fill="{c}" '
                       f'stroke="{line}" stroke-width="5"/>'
                       f'<circle cx="{bx + side * 6}" cy="{top - 50}" r="16" fill="{shade(c, 0.7)}" '
                       f'stroke="{line}" stroke-width="5"/>')
    elif x == "horns":
        for side in (-1, 1):
            bx = CX + side * rx * 0.45
            out.append(f'<path d="M{bx} {top + 24} C{bx + side * 30} {top - 20} {bx + side * 80} '
                       f'{top - 30} {bx + side * 92} {top - 74} C{bx + side * 96} {top - 20} '
                       f'{bx + side * 50} {top + 20} {bx + side * 20} {top + 40} Z" fill="{c}" '
                       f'stroke="{shade(c, 0.6)}" stroke-width="5" stroke-linejoin="round"/>')
    elif x == "crest":
        for i, dx in enumerate((-26, 0, 26)):
            h = 60 if i == 1 else 44
            out.append(f'<path d="M{CX + dx - 16} {top + 24} C{CX + dx - 10} {top - h / 2} '
                       f'{CX + dx + 4} {top - h} {CX + dx + 14} {top - h - 6} C{CX + dx + 8} '
                       f'{top - h / 2} {CX + dx + 16} {top} {CX + dx + 16} {top + 24} Z" '
                       f'fill="{c}" stroke="{shade(c, 0.6)}" stroke-width="4"/>')
    return out


def pattern_behind(a, rnd, line):
    p, c = a["pattern"], a["pcolour"]
    rx, ry = HEADS[a["head"]]
    out = []
    if p == "mane":
        n = 16
        for i in range(n):
            ang = 2 * math.pi * i / n
            out.append(f'<circle cx="{CX + math.cos(ang) * rx * 1.05:.1f}" '
                       f'cy="{CY + math.sin(ang) * ry * 1.05:.1f}" r="{46 + (i % 2) * 8}" '
                       f'fill="{c}" stroke="{shade(c, 0.7)}" stroke-width="5"/>')
    elif p == "spikes":
        n = 15
        for i in range(n):
            ang = math.pi * (1.05 + 0.9 * i / (n - 1))
            bx, by = CX + math.cos(ang) * rx * 0.9, CY + math.sin(ang) * ry * 0.9
            tx, ty = CX + math.cos(ang) * rx * 1.45, CY + math.sin(ang) * ry * 1.45
            s = 24
            out.append(f'<path d="M{bx - math.sin(ang) * s:.1f} {by + math.cos(ang) * s:.1f} '
                       f'L{tx:.1f} {ty:.1f} L{bx + math.sin(ang) * s:.1f} '
                       f'{by - math.cos(ang) * s:.1f} Z" fill="{c}" stroke="{shade(c, 0.7)}" '
                       f'stroke-width="4" stroke-linejoin="round"/>')
    elif p == "wool":
        for i in range(9):
            ang = math.pi * (1.0 + i / 8)
            out.append(f'<circle cx="{CX + math.cos(ang) * rx * 0.95:.1f}" '
                       f'cy="{CY + math.sin(ang) * ry * 0.95:.1f}" r="40" fill="{c}" '
                       f'stroke="{shade(c, 0.8)}" stroke-width="5"/>')
    return out


def pattern_on_head(a, rnd):
    p, c = a["pattern"], a["pcolour"]
    rx, ry = HEADS[a["head"]]
    out = []
    if p == "spots":
        for _ in range(14):
            ang = rnd.uniform(0, 2 * math.pi)
            d = rnd.uniform(0.55, 0.95)
            x, y = CX + math.cos(ang) * rx * d, CY + math.sin(ang) * ry * d
            if y > CY + ry * 0.2 and abs(x - CX) < rx * 0.5:
                continue
            out.append(f'<ellipse cx="{x:.1f}" cy="{y:.1f}" rx="{rnd.uniform(8, 15):.1f}" '
                       f'ry="{rnd.uniform(7, 12):.1f}" fill="{c}" opacity="0.9"/>')
    elif p == "stripes":
        for side in (-1, 1):
            for k in range(3):
                y = CY - ry * 0.55 + k * ry * 0.42
                x0 = CX + side * rx
                out.append(f'<path d="M{x0} {y:.0f} C{x0 - side * 40} {y + 8:.0f} '
                           f'{x0 - side * 60} {y + 18:.0f} {x0 - side * 70} {y + 30:.0f}" '
                           f'fill="none" stroke="{c}" stroke-width="13" stroke-linecap="round"/>')
        out.append(f'<path d="M{CX - 20} {CY - ry + 6} L{CX} {CY - ry + 44} L{CX + 20} {CY - ry + 6}" '
                   f'fill="none" stroke="{c}" stroke-width="11" stroke-linecap="round"/>')
    elif p == "mask":
        for side in (-1, 1):
            out.append(f'<ellipse cx="{CX + side * 54}" cy="{CY - 6}" rx="40" ry="32" '
                       f'transform="rotate({side * -20} {CX + side * 54} {CY - 6})" fill="{c}"/>')
    elif p == "patches":
        out.append(f'<ellipse cx="{CX + rx * 0.55:.0f}" cy="{CY - ry * 0.55:.0f}" rx="{rx * 0.6:.0f}" '
                   f'ry="{ry * 0.5:.0f}" fill="{c}"/>')
        out.append(f'<ellipse cx="{CX - rx * 0.7:.0f}" cy="{CY + ry * 0.1:.0f}" rx="{rx * 0.35:.0f}" '
                   f'ry="{ry * 0.4:.0f}" fill="{c}"/>')
    elif p == "scales":
        for row in range(4):
            for col in range(-3, 4):
                x = CX + col * 38 + (row % 2) * 19
                y = CY - ry * 0.8 + row * 26
                out.append(f'<path d="M{x - 14} {y} A14 12 0 0 0 {x + 14} {y}" fill="none" '
                           f'stroke="{c}" stroke-width="5" opacity="0.8"/>')
    elif p == "feathers":
        for k in range(3):
            y = CY - ry * 0.82 + k * 22
            out.append(f'<path d="M{CX - 50 + k * 10} {y} L{CX} {y + 18} L{CX + 50 - k * 10} {y}" '
                       f'fill="none" stroke="{c}" stroke-width="7" stroke-linecap="round" '
                       f'stroke-linejoin="round" opacity="0.85"/>')
    elif p == "tear":
        for side in (-1, 1):
            out.append(f'<path d="M{CX + side * 62} {CY - 48} C{CX + side * 80} {CY - 10} '
                       f'{CX + side * 96} {CY + 10} {CX + side * 112} {CY + 28}" fill="none" '
                       f'stroke="{c}" stroke-width="12" stroke-linecap="round" opacity="0.9"/>')
    return out


def muzzle_and_nose(a, line):
    n, nc, face = a["nose"], a["ncolour"], a["face"]
    rx, ry = HEADS[a["head"]]
    out = []
    bird = n in ("beak", "bill")
    # The face colour: a muzzle for mammals, a pale disc round the eyes for birds.
    if bird:
        out.append(f'<ellipse cx="{CX}" cy="{CY - 4}" rx="{rx * 0.78:.0f}" ry="{ry * 0.62:.0f}" '
                   f'fill="{face}"/>')
    elif n in ("snout", "flat", "trunk"):
        out.append(f'<ellipse cx="{CX}" cy="{CY + ry * 0.5:.0f}" rx="{rx * 0.62:.0f}" '
                   f'ry="{ry * 0.42:.0f}" fill="{face}" stroke="{shade(face, 0.75)}" '
                   f'stroke-width="4"/>')
    else:
        for side in (-1, 1):
            out.append(f'<ellipse cx="{CX + side * 28}" cy="{CY + 52}" rx="40" ry="32" '
                       f'fill="{face}"/>')
        out.append(f'<ellipse cx="{CX}" cy="{CY + 20}" rx="30" ry="40" fill="{face}"/>')
    return out, bird


def eyes(a, bird):
    out = []
    gap = 56 if a["head"] != "wide" else 62
    y = CY - 10
    ring = "#ffffff" if a["pattern"] == "mask" else None
    for side in (-1, 1):
        x = CX + side * gap
        if ring:
            out.append(f'<circle cx="{x}" cy="{y}" r="20" fill="{ring}"/>')
        out.append(f'<ellipse cx="{x}" cy="{y}" rx="15" ry="18" fill="#2a1e1a"/>'
                   f'<circle cx="{x + 5}" cy="{y - 7}" r="6" fill="#ffffff"/>'
                   f'<circle cx="{x - 5}" cy="{y + 6}" r="2.6" fill="#ffffff"/>')
    return out


def nose_front(a, bird):
    n, nc = a["nose"], a["ncolour"]
    rx, ry = HEADS[a["head"]]
    line = shade(nc, 0.6)
    out = []
    mouth_y = CY + 62
    if n == "small":
        out.append(f'<path d="M{CX - 14} {CY + 28} Q{CX} {CY + 22} {CX + 14} {CY + 28} '
                   f'Q{CX} {CY + 46} {CX - 14} {CY + 28} Z" fill="{nc}"/>')
    elif n == "big":
        out.append(f'<ellipse cx="{CX}" cy="{CY + 30}" rx="28" ry="22" fill="{nc}"/>'
                   f'<ellipse cx="{CX - 8}" cy="{CY + 22}" rx="8" ry="4" fill="#ffffff" opacity="0.5"/>')
        mouth_y = CY + 72
    elif n == "snout":
        for side in (-1, 1):
            out.append(f'<ellipse cx="{CX + side * 20}" cy="{CY + ry * 0.42:.0f}" rx="7" ry="9" '
                       f'fill="{nc}"/>')
        mouth_y = CY + ry * 0.72
    elif n == "flat":
        for side in (-1, 1):
            out.append(f'<ellipse cx="{CX + side * 34}" cy="{CY + ry * 0.42:.0f}" rx="10" ry="8" '
                       f'fill="{nc}"/>')
        mouth_y = CY + ry * 0.72
    elif n == "trunk":
        out.append(f'<path d="M{CX - 26} {CY + 20} C{CX - 30} {CY + 110} {CX - 10} {CY + 150} '
                   f'{CX + 30} {CY + 160} C{CX + 40} {CY + 150} {CX + 40} {CY + 140} {CX + 28} '
                   f'{CY + 132} C{CX + 10} {CY + 120} {CX + 24} {CY + 80} {CX + 26} {CY + 20} Z" '
                   f'fill="{nc}" stroke="{shade(nc, 0.65)}" stroke-width="6" stroke-linejoin="round"/>')
        for k in range(3):
            yk = CY + 70 + k * 22
            out.append(f'<path d="M{CX - 22 + k * 4} {yk} q22 6 44 0" fill="none" '
                       f'stroke="{shade(nc, 0.65)}" stroke-width="4" stroke-linecap="round"/>')
        mouth_y = None
    elif n == "beak":
        out.append(f'<path d="M{CX - 30} {CY + 18} Q{CX} {CY + 4} {CX + 30} {CY + 18} L{CX} {CY + 66} Z" '
                   f'fill="{nc}" stroke="{line}" stroke-width="5" stroke-linejoin="round"/>')
        mouth_y = None
    elif n == "bill":
        out.append(f'<path d="M{CX - 34} {CY + 16} Q{CX} {CY} {CX + 34} {CY + 16} '
                   f'C{CX + 40} {CY + 70} {CX + 20} {CY + 120} {CX} {CY + 132} '
                   f'C{CX - 20} {CY + 120} {CX - 40} {CY + 70} {CX - 34} {CY + 16} Z" '
                   f'fill="{nc}" stroke="{line}" stroke-width="5" stroke-linejoin="round"/>'
                   f'<path d="M{CX - 30} {CY + 40} Q{CX} {CY + 54} {CX + 30} {CY + 40}" fill="none" '
                   f'stroke="{line}" stroke-width="4"/>')
        mouth_y = None
    if mouth_y is not None:
        out.append(f'<path d="M{CX - 20} {mouth_y - 8:.0f} Q{CX - 10} {mouth_y + 6:.0f} {CX} '
                   f'{mouth_y - 6:.0f} Q{CX + 10} {mouth_y + 6:.0f} {CX + 20} {mouth_y - 8:.0f}" '
                   f'fill="none" stroke="#4a2a22" stroke-width="5" stroke-linecap="round" '
                   f'stroke-linejoin="round"/>')
    return out


def front_extras(a):
    x, c = a["extra"], a["xcolour"]
    rx, ry = HEADS[a["head"]]
    out = []
    if x == "whiskers":
        for side in (-1, 1):
            for k in (-1, 0, 1):
                out.append(f'<path d="M{CX + side * 44} {CY + 44 + k * 10} l{side * 62} {k * 14}" '
                           f'stroke="{c}" stroke-width="3" stroke-linecap="round" opacity="0.7"/>')
    elif x == "tusks":
        for side in (-1, 1):
            out.append(f'<path d="M{CX + side * 40} {CY + 70} C{CX + side * 56} {CY + 110} '
                       f'{CX + side * 80} {CY + 120} {CX + side * 96} {CY + 110} C{CX + side * 76} '
                       f'{CY + 104} {CX + side * 62} {CY + 92} {CX + side * 56} {CY + 66} Z" '
                       f'fill="{c}" stroke="#b8a890" stroke-width="4" stroke-linejoin="round"/>')
    elif x == "horn":
        if a["nose"] == "flat":  # a rhino's horn stands on the nose
            out.append(f'<path d="M{CX - 26} {CY + 34} C{CX - 16} {CY - 20} {CX + 4} {CY - 60} '
                       f'{CX + 14} {CY - 84} C{CX + 16} {CY - 40} {CX + 22} {CY} {CX + 26} {CY + 34} Z" '
                       f'fill="{c}" stroke="#b8a890" stroke-width="5" stroke-linejoin="round"/>')
        else:
            top = CY - ry
            out.append(f'<path d="M{CX - 16} {top + 30} L{CX} {top - 70} L{CX + 16} {top + 30} Z" '
                       f'fill="{c}" stroke="{shade(c, 0.7)}" stroke-width="5" stroke-linejoin="round"/>'
                       f'<path d="M{CX - 10} {top + 6} L{CX + 10} {top - 4} M{CX - 7} {top - 20} '
                       f'L{CX + 7} {top - 28}" stroke="{shade(c, 0.7)}" stroke-width="4"/>')
    elif x == "curled":
        for side in (-1, 1):
            hx = CX + side * rx * 0.85
            out.append(f'<circle cx="{hx:.0f}" cy="{CY - 40}" r="34" fill="none" stroke="{c}" '
                       f'stroke-width="18"/><circle cx="{hx:.0f}" cy="{CY - 40}" r="12" fill="{c}"/>')
    elif x == "tear":
        pass  # drawn with the pattern
    return out


def svg_for(a, index):
    rnd = random.Random(index)  # the same spots on every build
    rx, ry = HEADS[a["head"]]
    fur = a["fur"]
    line = shade(fur, 0.62)
    if sum(int(fur[i:i + 2], 16) for i in (1, 3, 5)) < 200:
        line = shade(fur, 1.35)
    parts = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" '
             f'viewBox="0 0 {SIZE} {SIZE}">',
             f'<defs><clipPath id="head"><ellipse cx="{CX}" cy="{CY}" rx="{rx}" ry="{ry}"/>'
             f'</clipPath></defs>',
             f'<circle cx="200" cy="200" r="192" fill="{a["bg"]}"/>',
             f'<circle cx="200" cy="200" r="186" fill="none" stroke="#ffffff" stroke-width="6" '
             f'opacity="0.8"/>',
             f'<ellipse cx="{CX}" cy="{CY + ry + 6}" rx="{rx * 0.8:.0f}" ry="14" fill="#59241e" '
             f'opacity="0.15"/>']
    parts += pattern_behind(a, rnd, line)
    parts += back_extras(a, line)
    parts += ears(a, line)
    parts.append(f'<ellipse cx="{CX}" cy="{CY}" rx="{rx}" ry="{ry}" fill="{fur}"/>')
    parts.append('<g clip-path="url(#head)">' + "".join(pattern_on_head(a, rnd)) + "</g>")
    parts.append(f'<ellipse cx="{CX - rx * 0.3:.0f}" cy="{CY - ry * 0.55:.0f}" rx="{rx * 0.35:.0f}" '
                 f'ry="{ry * 0.18:.0f}" fill="#ffffff" opacity="0.25"/>')
    parts.append(f'<ellipse cx="{CX}" cy="{CY}" rx="{rx}" ry="{ry}" fill="none" stroke="{line}" '
                 f'stroke-width="6"/>')
    muzzle, bird = muzzle_and_nose(a, line)
    parts += muzzle
    parts += eyes(a, bird)
    for side in (-1, 1):
        parts.append(f'<ellipse cx="{CX + side * 88}" cy="{CY + 30}" rx="18" ry="11" '
                     f'fill="#ff7f8a" opacity="0.45"/>')
    parts += nose_front(a, bird)
    parts += front_extras(a)
    parts.append("</svg>")
    return "\n".join(parts)


def write_atomic(path, data, binary=False):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    tmp = path + ".tmp"
    with open(tmp, "wb" if binary else "w", **({} if binary else {"encoding": "utf-8"})) as f:
        f.write(data)
    os.replace(tmp, path)


def main(argv):
    p = argparse.ArgumentParser(prog="animalgen", description=__doc__.split("\n\n")[0],
                                formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog=__doc__.split("\n\n", 1)[1])
    p.add_argument("--table", required=True)
    p.add_argument("--index", type=int)
    p.add_argument("--out", help="PNG to write (with --index)")
    p.add_argument("--svg-out", help="also keep the SVG (with --index)")
    p.add_argument("--rows", help="write the fortune's animal rows to this file")
    args = p.parse_args(argv)
    if (args.index is None) == (args.rows is None) or (args.index is not None and not args.out):
        p.error("give either --index N --out PNG, or --rows FILE")
    try:
        rows = read_table(args.table)
        if args.index is not None and args.index not in rows:
            raise TableError(f"no animal {args.index}")
    except TableError as e:
        print(f"animalgen: {e}", file=sys.stderr)
        return 1
    try:
        if args.rows:
            text = "".join(",".join(rows[i][k] for k in ("name", "scientific", "taxonomy", "genus"))
                           + "\n" for i in range(1, COUNT + 1))
            write_atomic(args.rows, text)
            return 0
        svg = svg_for(rows[args.index], args.index)
        if args.svg_out:
            write_atomic(args.svg_out, svg)
    except OSError as e:
        print(f"animalgen: {e}", file=sys.stderr)
        return 4
    if shutil.which("rsvg-convert") is None:
        print("animalgen: missing rsvg-convert (run scripts/install-deps)", file=sys.stderr)
        return 3
    done = subprocess.run(["rsvg-convert", "-w", str(SIZE), "-h", str(SIZE), "-f", "png"],
                          input=svg.encode("utf-8"), capture_output=True)
    if done.returncode != 0:
        print(f"animalgen: rsvg-convert failed: {done.stderr.decode('utf-8', 'replace')}",
              file=sys.stderr)
        return 3
    try:
        write_atomic(args.out, done.stdout, binary=True)
    except OSError as e:
        print(f"animalgen: {e}", file=sys.stderr)
        return 4
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
