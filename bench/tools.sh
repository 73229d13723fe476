#!/bin/bash
# Tools benchmark: what the Video to GIF steps cost on top of the tools themselves.
#
# gif ratio: the program's GIF of a 10-second stretch (vantri_gifrun, the same steps
# as the Video to GIF window) divided by running its two command lines by hand
# (FFmpeg to PNG images, then ImageMagick). Each side runs RUNS times (default 3),
# alternating; the ratio is the median of the paired ratios, printed with its spread.
# Goal: <= 1.05.
#
# Usage: bench/tools.sh [BUILD_DIR]   (default: build beside this folder)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
runner=$build/tools/vantri_gifrun
install=$build/bin
runs=${RUNS:-3}
[ -x "$runner" ] || { echo "no $runner (cmake --build $build --target vantri_gifrun)" >&2; exit 1; }

work=$(mktemp -d /tmp/vantri-toolsbench.XXXXXX)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work/tmp
mkdir -p "$TMPDIR" "$work/frames"

/usr/bin/ffmpeg -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=20" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p "$work/src.mp4"

now() { date +%s.%N; }

program() {
    local t0 t1
    t0=$(now)
    "$runner" "$install" "$work/src.mp4" "$work/program.gif" 5000 15000 320 240 2>/dev/null
    t1=$(now)
    echo "$t1 - $t0" | bc -l
}

by_hand() {
    local t0 t1
    rm -f "$work/frames/"*.png
    t0=$(now)
    "$install/FFmpeg/ffmpeg" -y -i "$work/src.mp4" -vf scale=320:240 -f image2 -r 10 \
        -ss 00:00:05.000 -t 00:00:10.000 "$work/frames/%05d.png" </dev/null >/dev/null 2>&1
    "$install/convert" -monitor -limit memory 1024MB -delay 5 +dither -layers optimizeplus \
        -colors 32 "$work/frames/*.png" "$work/hand.gif" >/dev/null 2>&1
    t1=$(now)
    echo "$t1 - $t0" | bc -l
}

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
spread() { printf '%s\n' "$@" | sort -g | awk 'NR==1{min=$1} {max=$1} END {printf "%.2f-%.2f", min, max}'; }

p=() h=() r=()
for i in $(seq 1 "$runs"); do
    p+=("$(program)")
    h+=("$(by_hand)")
    r+=("$(echo "${p[-1]} / ${h[-1]}" | bc -l)")
done
[ -s "$work/program.gif" ] || { echo "the program made no GIF" >&2; exit 1; }
pm=$(median "${p[@]}")
hm=$(median "${h[@]}")
printf 'program  median %.2f s (spread %s s, %d runs)\n' "$pm" "$(spread "${p[@]}")" "$runs"
printf 'by hand  median %.2f s (spread %s s, %d runs)\n' "$hm" "$(spread "${h[@]}")" "$runs"
printf 'gif ratio %.3f (median of %d paired runs, spread %s; goal <= 1.05)\n' \
    "$(median "${r[@]}")" "$runs" "$(spread "${r[@]}")"
