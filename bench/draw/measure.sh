#!/bin/sh
# Instructions per frame of update + draw of the large model at 1024 × 1024 headless, split into
# our code (the statically linked runtime in the driver binary) and everything else (the GL
# driver with its JIT-compiled shaders, libc), with 0 and 10 clip sets, and the mask pass alone
# with 10 clip sets. Slow: the driver rasterises under valgrind (several minutes a run).
#   bench/draw/measure.sh [BUILD_DIR] [FRAMES] [KEEP_DIR]
set -eu
build=${1:-build}
frames=${2:-3}
here=$(dirname "$0")
driver=$build/bench-tools/puppet_draw_frames
if [ -n "${3:-}" ]; then
    out=$3
    mkdir -p "$out"
else
    out=$(mktemp -d)
    trap 'rm -rf "$out"' EXIT
fi
export LP_NUM_THREADS=0 # llvmpipe rasterises on the calling thread; valgrind serialises anyway

report() { # callgrind output file, frames counted, label
    "$here/callgrind_split.py" "$1" | awk -v label="$3" -v frames="$2" -v bin="$(basename "$driver")" '
        { if (index($2, bin) > 0) ours += $1; else other += $1 }
        END {
            printf "%-34s ours %10.0f   GL driver + libc %12.0f   instructions per frame\n",
                   label, ours / frames, other / frames
        }'
}

for sets in 0 10; do
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/frames$sets" \
        "$driver" "$sets" "$frames" > "$out/calls$sets.txt" 2> /dev/null
    head -1 "$out/calls$sets.txt"
    report "$out/frames$sets" "$frames" "update + draw, $sets clip sets:"
done
# Only inside the mask pass (collection toggled on entering and leaving it). The warm-up frame
# and the frame whose GL calls are listed run the mask pass too.
valgrind --tool=callgrind --collect-atstart=no \
    --toggle-collect='puppet::ClippingManagerOpenGL::setupClip*' \
    --callgrind-out-file="$out/mask" "$driver" 10 "$frames" --no-toggle > /dev/null 2>&1
report "$out/mask" $((frames + 2)) "mask pass alone, 10 clip sets:"
