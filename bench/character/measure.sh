#!/bin/sh
# Instructions per frame of the character's update and draw through CharaManager::onUpdate at
# 640 x 1136 headless, split into our code (character, framework, runtime and engine, linked
# statically into the driver) and the GL driver with libc; and, inside our code, the runtime's
# own update and draw. Slow: the driver rasterises under valgrind (a minute or two).
#   bench/character/measure.sh [BUILD_DIR] [FRAMES] [KEEP_DIR]
set -eu
build=${1:-build}
frames=${2:-10}
here=$(dirname "$0")
driver=$build/bench-tools/chara_frames
out=$(mktemp -d)
if [ -n "${3:-}" ]; then out=$3; mkdir -p "$out"; else trap 'rm -rf "$out"' EXIT; fi
export LP_NUM_THREADS=0 # llvmpipe rasterises on the calling thread; valgrind serialises anyway

counted=$frames
valgrind --tool=callgrind --collect-atstart=no --toggle-collect='CharaManager::onUpdate()' \
    --callgrind-out-file="$out/frames" "$driver" "$frames" > /dev/null 2>&1
"$here/../draw/callgrind_split.py" "$out/frames" | awk -v frames="$counted" -v bin="$(basename "$driver")" '
    { if (index($2, bin) > 0) ours += $1; else other += $1 }
    END {
        printf "onUpdate: ours %.0f   GL driver + libc %.0f   instructions per frame\n",
               ours / frames, other / frames
    }'
# Inclusive costs of the runtime's update and draw (driver included) against the whole.
callgrind_annotate --inclusive=yes "$out/frames" 2> /dev/null | awk -v frames="$counted" '
    /CharaManager::onUpdate\(\)/ && !a { a = $1 }
    /PuppetModelOpenGL::update\(\)/ && !u { u = $1 }
    /PuppetModelOpenGL::draw\(\)/ && !d { d = $1 }
    END {
        gsub(",", "", a); gsub(",", "", u); gsub(",", "", d)
        printf "inclusive per frame: onUpdate %.0f, runtime update %.0f, runtime draw %.0f; framework + character (the rest) %.0f\n", a / frames, u / frames, d / frames, (a - u - d) / frames
    }'
