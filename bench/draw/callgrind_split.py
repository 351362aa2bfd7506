#!/usr/bin/env python3
"""Self cost (Ir) of a callgrind output file by object file: prints one line per object,
largest first. The costs of calls (the line after each calls=) are inclusive and skipped, so
every instruction is counted once, in the object that executed it."""
import sys
from collections import defaultdict


def split(path):
    names = {}  # compressed "(id) name" references of ob=
    totals = defaultdict(int)
    ob = "?"
    skip_next = False
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line:
                continue
            if line.startswith("ob=") or line.startswith("cob="):
                ref = line.partition("=")[2]
                name = ref
                if ref.startswith("("):  # "(id) name" defines, "(id)" refers
                    key, _, rest = ref.partition(")")
                    if rest.strip():
                        names[key] = rest.strip()
                    name = names.get(key, "?")
                if line.startswith("ob="):
                    ob = name
                continue
            if line.startswith("calls="):
                skip_next = True
                continue
            c = line[0]
            if c.isdigit() or c in "+-*":
                if skip_next:
                    skip_next = False
                    continue
                parts = line.split()
                if len(parts) >= 2:
                    totals[ob] += int(parts[1])
    return totals


if __name__ == "__main__":
    for ob, ir in sorted(split(sys.argv[1]).items(), key=lambda kv: -kv[1]):
        print(f"{ir} {ob}")
