#!/bin/sh
# Adding benchmark: generates 100 short clips, adds them through the program's own
# adding code (headless), times probing the same clips one file after the other,
# and prints both times and their ratio.
#
#   bench/add_files.sh [clip-folder]
# Set VANTRI_BENCH_PROBES to force the number of probe runs at once and
# VANTRI_BENCH_FILES_PER_PROBE the number of files one run probes.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
clips="${1:-$build/bench-clips}"
count=100

mkdir -p "$clips"
i=0
while [ "$i" -lt "$count" ]; do
    out=$(printf '%s/clip%03d.mp4' "$clips" "$i")
    if [ ! -s "$out" ]; then
        /usr/bin/ffmpeg -nostdin -v error -y \
            -f lavfi -i "testsrc=size=160x120:rate=25:duration=2" \
            -f lavfi -i "sine=frequency=$((300 + i)):duration=2" \
            -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -shortest "$out"
    fi
    i=$((i + 1))
done

flock /tmp/vantri-build.lock cmake --build "$build" -j2 --target test_media_addbench_test >/dev/null

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/vantri-runtime}"
mkdir -p "$XDG_RUNTIME_DIR"
result=$(VANTRI_BENCH_DIR="$clips" "$build/tests/test_media_addbench_test" \
    --gtest_also_run_disabled_tests --gtest_filter='AddBench.*' |
    grep -E '^(files|probes|parallel|one at|ratio)|FAILED')
echo "$result"

# The same two probes run by hand, file after file, with nothing in between.
now() { date +%s.%N; }
start=$(now)
for f in "$clips"/clip*.mp4; do
    /usr/bin/ffmpeg -nostdin -y -i "$f" >/dev/null 2>&1 || true
    /usr/bin/mplayer -nolirc -identify -frames 0 -vo null -ao null "$f" </dev/null >/dev/null 2>&1 || true
done
end=$(now)
parallel=$(echo "$result" | sed -n 's/^parallel adding: *\([0-9.]*\) s$/\1/p')
awk -v s="$start" -v e="$end" -v p="$parallel" 'BEGIN {
    t = e - s
    printf "probes file after file (shell loop): %.2f s\n", t
    if (p > 0 && t > 0) printf "ratio parallel adding / file after file: %.2f (target <= 0.60)\n", p / t
}'
