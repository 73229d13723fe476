#!/bin/bash
# Batch overhead benchmark: how much the conversion run costs on top of the tools.
#
# Two batches of clips are converted with Vantri headless (--quit-when-done,
# 2 processes) and, side by side, by `xargs -P 2` over the identical command lines
# taken from Vantri's exported script:
#   equal batch: CLIPS clips of SECONDS_PER_CLIP s each;
#   mixed batch: one clip four times as long as the seven others, listed first.
# Each round runs all four sides, the order alternating from round to round; every
# figure is the median of ROUNDS rounds (at least 3), printed with its spread
# (lowest and highest of the rounds).
#
#   run ratio   = Vantri's run wall time (run start to its end) / xargs, equal batch
#                 (target <= 1.03)
#   whole ratio = Vantri's whole wall time (program start to exit) / xargs, equal
#                 batch (target <= 1.03)
#   mixed ratio = Vantri's run wall time / xargs, mixed batch (target <= 1.05)
#   start wait  = program start to the first encode's start (printed "Converting:")
#   own CPU     = Vantri's own CPU time while the run was active, in % of one core
#                 (target <= 2 %)
#   probe tools alone = FFmpeg and MPlayer run by hand on the equal batch's clips,
#                 side by side, as the program probes a list before its first encode
#   whole ratio floor = (xargs + probe tools alone) / xargs: what the whole ratio
#                 would be if the program itself took no time at all
#   whole ratio above its floor = whole ratio - floor, round by round (target <= 0.01)
#   peak memory = the headless program's peak resident size (VmHWM of its own
#                 process, tools not counted) while it converts MEMORY_CLIPS short
#                 clips, MEMORY_RUNS runs (at least 3; target <= 40 MB)
# With SPEEDUP=1 each round also converts the equal batch with 1 process, and the
# speed-up of 2 processes over 1 is printed (target >= 1.85 for single-threaded
# encodes; no more than the machine's free cores allow).
#
# Usage: bench/batch_overhead.sh [BUILD_DIR]   (default: build beside this folder)
# Environment: CLIPS (8), SECONDS_PER_CLIP (90), ROUNDS (3), TOOL (mencoder or
# ffmpeg), SPEEDUP (0), KEEP=1 keeps the work folder, MEMORY_CLIPS (8),
# MEMORY_SECONDS (3), MEMORY_RUNS (3), MEMORY_ONLY=1 measures the peak memory alone.
# The program runs headless: it needs no display (QT_QPA_PLATFORM is left unset).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
vantri=$(cd "$build/bin" && pwd)/vantri
ffmpeg=/usr/bin/ffmpeg
mplayer=/usr/bin/mplayer
clips=${CLIPS:-8}
seconds=${SECONDS_PER_CLIP:-90}
rounds=${ROUNDS:-3}
[ "$rounds" -ge 3 ] || rounds=3
[ -x "$vantri" ] || { echo "no vantri at $vantri" >&2; exit 1; }

work=$(mktemp -d /tmp/vantri-bench.XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR" "$work/src" "$work/out"
chmod 700 "$XDG_RUNTIME_DIR"
tick=$(getconf CLK_TCK)

make_clip() { # path seconds frequency
    "$ffmpeg" -v error -y -f lavfi -i "testsrc2=size=640x480:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=$3:duration=$2" \
        -c:v mpeg4 -q:v 4 -c:a mp2 -shortest "$1"
}

# The headless program's peak resident size in MB: VmHWM of its own process (the
# tools it starts are processes of their own), read until it exits; the last reading
# is its peak over the whole run. Sets PEAK_MB.
peak_memory() { # list
    local log=$work/memory.log pid hwm="" value
    write_settings 1
    rm -rf "$work/out" && mkdir -p "$work/out"
    "$vantri" --quit-when-done "$1" runasap >"$log" 2>&1 </dev/null &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        value=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$value" ] && hwm=$value
        sleep 0.05
    done
    if ! wait "$pid" || [ -z "$hwm" ]; then
        echo "Vantri run failed; see $log" >&2
        cat "$log" >&2
        exit 1
    fi
    PEAK_MB=$(echo "$hwm / 1024" | bc -l)
}

measure_memory() {
    local n=${MEMORY_CLIPS:-8} secs=${MEMORY_SECONDS:-3} runs=${MEMORY_RUNS:-3} i peaks=()
    [ "$runs" -ge 3 ] || runs=3
    mkdir -p "$work/short"
    : >"$work/short.txt"
    for i in $(seq 1 "$n"); do
        make_clip "$work/short/short$i.mkv" "$secs" $((300 + i * 40))
        echo "$work/short/short$i.mkv" >>"$work/short.txt"
    done
    for i in $(seq 1 "$runs"); do
        peak_memory "$work/short.txt"
        peaks+=("$PEAK_MB")
    done
    printf '  headless peak memory, %s clips of %s s (MB): %s (target <= 40)\n' "$n" "$secs" \
        "$(stats "${peaks[@]}")"
}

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

# Runs Vantri headless on a list; sets RUN_WALL (run start to end), TOTAL_WALL
# (program start to exit), START_WAIT (program start to the run's start), OWN_CPU
# and SCRIPT (the exported script).
run_vantri() { # name list processes
    local log=$work/vantri-$1.log start_t="" end_t="" cpu0="" cpu1="" t0 pid line
    write_settings "$(($3 - 1))"
    rm -rf "$work/out" && mkdir -p "$work/out"
    : >"$log"
    t0=$(now)
    exec 3< <("$vantri" --quit-when-done "$2" runasap 2>>"$work/vantri-$1.err"; echo "EXIT $?")
    pid=""
    while IFS= read -r line <&3; do
        # The time first: looking up the process id takes a while.
        case "$line" in
        *"Converting:"*) start_t=$(now) ;;
        *"Finished after"*) end_t=$(now) ;;
        esac
        echo "$line" >>"$log"
        # The oldest match is the program itself: a child it has just forked carries
        # the same command line until it becomes its tool.
        [ -n "$pid" ] || pid=$(pgrep -o -f "^$vantri --quit-when-done" || true)
        case "$line" in
        *"Converting:"*) cpu0=$(own_cpu "$pid") ;;
        *"Finished after"*) cpu1=$(own_cpu "$pid") ;;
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
    START_WAIT=$(echo "$start_t - $t0" | bc -l)
    # This loop may read the last lines only after the program has exited (a busy
    # machine): without both readings the round has no CPU figure.
    OWN_CPU=""
    if [ -n "$cpu0" ] && [ -n "$cpu1" ]; then
        OWN_CPU=$(echo "$cpu1 - $cpu0" | bc -l)
    else
        echo "round $1: the program had ended before its CPU time was read; no CPU figure" >&2
    fi
    SCRIPT=$(ls -t "$XDG_DATA_HOME/Vantri/Script/"*.sh | head -n 1)
}

# Runs the command lines of a script two at a time; sets XARGS_WALL.
run_xargs() { # script
    rm -rf "$work/out" && mkdir -p "$work/out" "$work/out/src"
    local t0
    t0=$(now)
    # Vantri runs MEncoder at the lowest priority (nice 19), FFmpeg at the normal one;
    # the xargs side does the same, so that other load on the machine weighs on both
    # sides alike.
    local nice=0
    [ "${TOOL:-mencoder}" = mencoder ] && nice=19
    grep -v '^#' "$1" | nice -n "$nice" xargs -d '\n' -n 1 -P 2 sh -c 'eval "$1" >/dev/null 2>&1 </dev/null' sh
    XARGS_WALL=$(echo "$(now) - $t0" | bc -l)
}

# Runs the two probe tools on the equal batch's clips side by side, as the program
# probes a list before its first encode; sets PROBE_WALL. The whole ratio cannot go
# below (xargs + PROBE_WALL) / xargs: no item's command lines exist before its probe.
run_probes() {
    local t0 fpid f files=() args=()
    mapfile -t files <"$work/equal.txt"
    for f in "${files[@]}"; do args+=(-i "$f"); done
    t0=$(now)
    "$ffmpeg" -y "${args[@]}" >/dev/null 2>&1 </dev/null &
    fpid=$!
    "$mplayer" -identify -frames 0 -vo null -ao null "${files[@]}" >/dev/null 2>&1 </dev/null || true
    wait "$fpid" || true
    PROBE_WALL=$(echo "$(now) - $t0" | bc -l)
}

# Median, lowest and highest of the numbers given.
stats() {
    printf '%s\n' "$@" | sort -g | awk '
        { v[NR] = $1 }
        END {
            m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            printf "%.3f  (spread %.3f .. %.3f, %d runs)", m, v[1], v[NR], NR
        }'
}
ratio() { echo "$1 / $2" | bc -l; }

if [ "${MEMORY_ONLY:-0}" = 1 ]; then
    printf '\nPeak memory (%s cores, load %s)\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
    measure_memory
    exit 0
fi

echo "Generating $clips clips of $seconds s and a mixed batch in $work/src ..."
for i in $(seq 1 "$clips"); do
    make_clip "$work/src/clip$i.mkv" "$seconds" $((300 + i * 40))
    echo "$work/src/clip$i.mkv" >>"$work/equal.txt"
done
make_clip "$work/src/mixed_long.mkv" $((seconds * 4)) 250
echo "$work/src/mixed_long.mkv" >"$work/mixed.txt"
for i in $(seq 1 7); do
    cp "$work/src/clip$(((i - 1) % clips + 1)).mkv" "$work/src/mixed$i.mkv"
    echo "$work/src/mixed$i.mkv" >>"$work/mixed.txt"
done

# The scripts the xargs side runs: the command lines of a first Vantri run.
echo "Preparing the command lines ..."
run_vantri prep-equal "$work/equal.txt" 2
cp "$SCRIPT" "$work/equal.sh"
run_vantri prep-mixed "$work/mixed.txt" 2
cp "$SCRIPT" "$work/mixed.sh"

run_ratios=() whole_ratios=() mixed_ratios=() waits=() cpus=() speedups=() probes=() floors=()
vantri_equal=() xargs_equal=() vantri_mixed=() xargs_mixed=() whole_equal=()
for round in $(seq 1 "$rounds"); do
    echo "Round $round of $rounds ..."
    sides=(vantri xargs)
    [ $((round % 2)) = 0 ] && sides=(xargs vantri)
    for side in "${sides[@]}"; do
        if [ "$side" = vantri ]; then
            run_probes
            probes+=("$PROBE_WALL")
            run_vantri "equal-$round" "$work/equal.txt" 2
            v_run=$RUN_WALL v_whole=$TOTAL_WALL
            waits+=("$START_WAIT")
            [ -z "$OWN_CPU" ] || cpus+=("$(echo "100 * $OWN_CPU / $RUN_WALL" | bc -l)")
            run_vantri "mixed-$round" "$work/mixed.txt" 2
            v_mixed=$RUN_WALL
        else
            run_xargs "$work/equal.sh"
            x_equal=$XARGS_WALL
            run_xargs "$work/mixed.sh"
            x_mixed=$XARGS_WALL
        fi
    done
    vantri_equal+=("$v_run") whole_equal+=("$v_whole") xargs_equal+=("$x_equal")
    vantri_mixed+=("$v_mixed") xargs_mixed+=("$x_mixed")
    run_ratios+=("$(ratio "$v_run" "$x_equal")")
    whole_ratios+=("$(ratio "$v_whole" "$x_equal")")
    floors+=("$(ratio "$(echo "$x_equal + ${probes[-1]}" | bc -l)" "$x_equal")")
    mixed_ratios+=("$(ratio "$v_mixed" "$x_mixed")")
    if [ "${SPEEDUP:-0}" = 1 ]; then
        run_vantri "one-$round" "$work/equal.txt" 1
        speedups+=("$(ratio "$RUN_WALL" "$v_run")")
    fi
done

printf '\nResults (%s clips of %s s, mixed batch 1 x %s s + 7 x %s s, %s cores, %s rounds)\n' \
    "$clips" "$seconds" $((seconds * 4)) "$seconds" "$(nproc)" "$rounds"
printf '  Vantri run wall, equal batch (s):    %s\n' "$(stats "${vantri_equal[@]}")"
printf '  Vantri whole wall, equal batch (s):  %s\n' "$(stats "${whole_equal[@]}")"
printf '  xargs -P 2, equal batch (s):         %s\n' "$(stats "${xargs_equal[@]}")"
printf '  Vantri run wall, mixed batch (s):    %s\n' "$(stats "${vantri_mixed[@]}")"
printf '  xargs -P 2, mixed batch (s):         %s\n' "$(stats "${xargs_mixed[@]}")"
printf '  run ratio (target <= 1.03):          %s\n' "$(stats "${run_ratios[@]}")"
printf '  whole ratio (target <= 1.03):        %s\n' "$(stats "${whole_ratios[@]}")"
printf '  mixed ratio (target <= 1.05):        %s\n' "$(stats "${mixed_ratios[@]}")"
printf '  start to first encode (s):           %s\n' "$(stats "${waits[@]}")"
printf '  probe tools alone, side by side (s): %s\n' "$(stats "${probes[@]}")"
printf '  whole ratio floor (xargs + probes):  %s\n' "$(stats "${floors[@]}")"
above=()
for i in "${!whole_ratios[@]}"; do
    above+=("$(echo "${whole_ratios[$i]} - ${floors[$i]}" | bc -l)")
done
printf '  whole ratio above its floor:         %s (target <= 0.01)\n' "$(stats "${above[@]}")"
printf '  Vantri own CPU, %% of one core:       %s (target <= 2)\n' "$(stats "${cpus[@]}")"
measure_memory
if [ "${SPEEDUP:-0}" = 1 ]; then
    printf '  speed-up 2 processes over 1:         %s (target >= 1.85)\n' "$(stats "${speedups[@]}")"
fi
