#!/bin/sh
# Instructions per frame of update + draw of the large model at 1024 × 1024 headless, split into
# our code (the statically linked runtime in the driver binary) and everything else (the GL
# driver, libc), with 0 and 10 clip sets, and the mask pass alone with 10 clip sets.
#   bench/draw/measure.sh [BUILD_DIR] [FRAMES]
set -eu
build=${1:-build}
frames=${2:-3}
driver=$build/bench-tools/puppet_draw_frames
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export LP_NUM_THREADS=0 # llvmpipe rasterises on the calling thread; valgrind serialises anyway

# Self cost by object file: our code is what lives in the driver binary itself.
split() { # callgrind output file, label
    callgrind_annotate --threshold=100 "$1" 2>/dev/null | awk -v label="$2" -v frames="$frames" -v bin="$(basename "$driver")" '
        /^[ ]*[0-9,]+ .*\[/ {
            n = $1; gsub(",", "", n)
            obj = $0; sub(/.*\[/, "", obj); sub(/\].*/, "", obj)
            if (index(obj, bin) > 0) ours += n; else other += n
        }
        END {
            printf "%-34s ours %12.0f  driver+libc %12.0f  instructions per frame\n", label, ours / frames, other / frames
        }'
}

for sets in 0 10; do
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/frames$sets" \
        "$driver" "$sets" "$frames" > "$out/calls$sets.txt" 2> /dev/null
    head -1 "$out/calls$sets.txt"
    split "$out/frames$sets" "update + draw, $sets clip sets:"
done
# Only inside the mask pass (collection toggled on entering and leaving it).
valgrind --tool=callgrind --collect-atstart=no \
    --toggle-collect='puppet::ClippingManagerOpenGL::setupClip*' \
    --callgrind-out-file="$out/mask" "$driver" 10 "$frames" --no-toggle > /dev/null 2>&1
# The warm-up frame and the frame whose GL calls are listed run the mask pass too.
frames=$((frames + 2))
split "$out/mask" "mask pass alone, 10 clip sets:"
