#!/bin/bash
# Batch overhead benchmark: how much the conversion run costs on top of the tools.
#
# Generates 8 clips that take a few seconds each to encode, converts them with
# Vantri headless (--quit-when-done, 2 processes), then runs the identical command
# lines taken from the exported script with `xargs -P 2`, then converts again with
# 1 process. Prints both wall times and their ratio (target <= 1.03), the speed-up
# of 2 processes over 1 (target >= 1.85 for single-threaded encodes), and Vantri's
# own CPU time while the run was active (target <= 2 % of one core).
#
# Usage: bench/batch_overhead.sh [BUILD_DIR]   (default: build beside this folder)
# Environment: CLIPS (8), SECONDS_PER_CLIP (90), TOOL (mencoder or ffmpeg), KEEP=1
# keeps the work folder.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
vantri=$(cd "$build/bin" && pwd)/vantri
ffmpeg=/usr/bin/ffmpeg
clips=${CLIPS:-8}
seconds=${SECONDS_PER_CLIP:-90}
[ -x "$vantri" ] || { echo "no vantri at $vantri" >&2; exit 1; }

work=$(mktemp -d /tmp/vantri-bench.XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR" "$work/src" "$work/out"
chmod 700 "$XDG_RUNTIME_DIR"
tick=$(getconf CLK_TCK)

echo "Generating $clips clips of $seconds s in $work/src ..."
for i in $(seq 1 "$clips"); do
    "$ffmpeg" -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$seconds" \
        -f lavfi -i "sine=frequency=$((300 + i * 40)):duration=$seconds" \
        -c:v mpeg4 -q:v 4 -c:a mp2 -shortest "$work/src/clip$i.mkv"
    echo "$work/src/clip$i.mkv" >>"$work/list.txt"
done

# Settings and conversion choices, no extra threads options, script export on.
# TOOL=mencoder (default): MEncoder, Mpeg 4 video, Mp3 audio, AVI; MEncoder decodes
# and encodes these on one thread, so each encode is single-threaded, and it prints
# one status line per frame. TOOL=ffmpeg: FFmpeg, Mpeg 4 video, Mp2 audio, MKV;
# FFmpeg threads its decoder and encoder and prints two status lines a second.
# ProcessNumber is the list index (processes - 1).
case "${TOOL:-mencoder}" in
ffmpeg) choices="Encoder=1 VEncoder=3 AEncoder=6 Container=4" ;;
*) choices="Encoder=0 VEncoder=3 AEncoder=1 Container=0" ;;
esac
write_settings() {
    mkdir -p "$XDG_DATA_HOME/Vantri"
    cat >"$XDG_DATA_HOME/Vantri/info.dat" <<INI
[Options]
$(printf '%s\n' $choices)
TwoPass=0
Out=$work/out
Source=0
Script=1
ProcessNumber=$1
x264=1
playsound=0
copydate=0
Update=0
INI
}

# CPU seconds (user + system) of a process itself, without its children.
own_cpu() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo ""; return; }
    stat=${stat##*) }
    set -- $stat
    # Fields after the name: 3 state ... utime is field 14, stime 15 (12th, 13th here).
    echo "${12} ${13}" | awk -v t="$tick" '{ printf "%.3f", ($1 + $2) / t }'
}

now() { date +%s.%N; }

# Runs Vantri headless; sets RUN_WALL (run start to end), TOTAL_WALL, OWN_CPU.
run_vantri() {
    local log=$work/vantri-$1.log start_t="" end_t="" cpu0="" cpu1="" t0 pid line
    rm -rf "$work/out" && mkdir -p "$work/out"
    t0=$(now)
    exec 3< <("$vantri" --quit-when-done "$work/list.txt" runasap 2>>"$work/vantri-$1.err"; echo "EXIT $?")
    pid=""
    while IFS= read -r line <&3; do
        echo "$line" >>"$log"
        [ -n "$pid" ] || pid=$(pgrep -n -f "^$vantri --quit-when-done" || true)
        case "$line" in
        *"Converting:"*) start_t=$(now); cpu0=$(own_cpu "$pid") ;;
        *"Finished after"*) end_t=$(now); cpu1=$(own_cpu "$pid") ;;
        "EXIT "*) VANTRI_EXIT=${line#EXIT } ;;
        esac
    done
    exec 3<&-
    TOTAL_WALL=$(echo "$(now) - $t0" | bc -l)
    if [ "$VANTRI_EXIT" != 0 ] || [ -z "$start_t" ] || [ -z "$end_t" ]; then
        echo "Vantri run failed (exit $VANTRI_EXIT); see $log" >&2
        cat "$log" >&2
        exit 1
    fi
    RUN_WALL=$(echo "$end_t - $start_t" | bc -l)
    OWN_CPU=$(echo "$cpu1 - $cpu0" | bc -l)
}

echo "Vantri, 2 processes ..."
write_settings 1
run_vantri two
wall2=$RUN_WALL total2=$TOTAL_WALL cpu2=$OWN_CPU
script=$(ls -t "$XDG_DATA_HOME/Vantri/Script/"*.sh | head -n 1)

echo "xargs -P 2 over the exported command lines ($script) ..."
rm -rf "$work/out" && mkdir -p "$work/out" "$work/out/src"
t0=$(now)
grep -v '^#' "$script" | xargs -d '\n' -n 1 -P 2 sh -c 'eval "$1" >/dev/null 2>&1 </dev/null' sh
wallx=$(echo "$(now) - $t0" | bc -l)

echo "Vantri, 1 process ..."
write_settings 0
run_vantri one
wall1=$RUN_WALL

printf '\nResults (%s clips of %s s, %s cores)\n' "$clips" "$seconds" "$(nproc)"
printf '  Vantri 2 processes, run wall time:   %8.2f s (whole program %.2f s)\n' "$wall2" "$total2"
printf '  xargs -P 2, same command lines:      %8.2f s\n' "$wallx"
printf '  ratio Vantri / xargs:                %8.3f (target <= 1.03)\n' "$(echo "$wall2 / $wallx" | bc -l)"
printf '  Vantri 1 process, run wall time:     %8.2f s\n' "$wall1"
printf '  speed-up 2 processes over 1:         %8.3f (target >= 1.85)\n' "$(echo "$wall1 / $wall2" | bc -l)"
printf '  Vantri own CPU during the run:       %8.3f s = %.2f %% of one core (target <= 2 %%)\n' \
    "$cpu2" "$(echo "100 * $cpu2 / $wall2" | bc -l)"
