#!/usr/bin/env python3
"""bench/summary.py RESULTS_DIR — one line per tracked ratio, from the JSON files that
`make bench` writes (one per benchmark binary). Times are CPU times (medians when the run had
repetitions), so that a loaded machine skews both sides of a ratio alike."""
import json
import pathlib
import sys


def load(folder):
    runs = {}
    for path in sorted(pathlib.Path(folder).glob("*.json")):
        try:
            data = json.loads(path.read_text())
        except (OSError, ValueError):
            continue
        for b in data.get("benchmarks", []):
            name = b.get("run_name", b["name"])
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
            elif name in runs and runs[name].get("run_type") == "aggregate":
                continue
            runs[name] = b
    return runs


def cpu(runs, name):
    b = runs.get(name)
    return float(b["cpu_time"]) if b else None


def main():
    runs = load(sys.argv[1] if len(sys.argv) > 1 else "build/bench-results")

    def ratio(label, numerator, denominator, aim, fmt="{:.2f}x"):
        a, b = cpu(runs, numerator), cpu(runs, denominator)
        if a is None or b is None or b == 0:
            print(f"RATIO {label}: (not measured)")
            return
        print(f"RATIO {label}: {fmt.format(a / b)}  (aim {aim})")

    print("== ratios (CPU time, same run)")
    ratio("json parse speed vs RapidJSON DOM", "BM_RapidJsonDom", "BM_PuppetJson", ">= 1.0x")
    ratio("moc load / copying the bytes", "BM_LoadLargeModel", "BM_CopyFileBytes", "<= 3x")
    ratio("update, every parameter changing / two-shape blend floor", "BM_UpdateChanging",
          "BM_FloorTwoShapeBlend", "<= 3x")
    draw = runs.get("BM_UpdateDraw")
    if draw and draw.get("gl_draws"):
        print(f"RATIO GL calls per mesh drawn: {draw['gl_calls'] / draw['gl_draws']:.1f}  (aim <= 6)")
    else:
        print("RATIO GL calls per mesh drawn: (not measured)")
    frame, alone = cpu(runs, "BM_FrameworkFrame"), cpu(runs, "BM_RuntimeUpdateAlone")
    if frame and alone is not None:
        print(f"RATIO framework share of a frame: {100 * (frame - alone) / frame:.0f} %  (aim <= 15 %)")
    else:
        print("RATIO framework share of a frame: (not measured)")
    ratio("particles 10x200 frame and quads / frame alone", "BM_Particles10x200_FrameAndQuads",
          "BM_Particles10x200_Frame", "<= 2x")
    ratio("new 40-character label, glyphs warm / copying its bitmap",
          "BM_Label40_NewTextCachedGlyphs", "BM_Baseline_CopyLabelBitmap", "<= 10x", "{:.1f}x")


if __name__ == "__main__":
    main()
