#!/bin/sh
# Instructions per frame of the home screen (character, ten buns, clock) beside the character
# alone, and of the fortune panel's opening (tap to the first frame with it), split into our
# code (everything statically linked into the driver) and the rest (Mesa's llvmpipe with its
# JIT-compiled shaders, libc, SQLite). Slow: llvmpipe rasterises under valgrind.
#   bench/scenes/home/measure.sh [BUILD_DIR] [FRAMES]
set -eu
build=${1:-build}
frames=${2:-5}
here=$(dirname "$0")
driver=$build/bench-tools/home_frames
split=$here/../../draw/callgrind_split.py
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LP_NUM_THREADS=0 SDL_AUDIODRIVER=dummy

for mode in chara home fortune; do
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$mode" \
        "$driver" "$mode" "$frames" > /dev/null 2>&1
    "$split" "$out/$mode" | awk -v mode="$mode" -v frames="$frames" -v bin="$(basename "$driver")" '
        { if (index($2, bin) > 0) ours += $1; else other += $1 }
        END {
            printf "%-8s ours %10.0f   other %12.0f   instructions per frame\n",
                   mode, ours / frames, other / frames
        }'
done
