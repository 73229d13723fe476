#!/bin/bash
# DVD ripper benchmark: what the program costs on top of the tools.
#
# rip ratio:  ripping one title with `vantri --dvd` (headless, the DVD tab's code),
#             from the start of the rip to its end as the program reports them,
#             / running the same command lines by hand in a shell, one after
#             another (both at nice 19, as the program runs its rip tools).
#             Goal <= 1.03. The whole program run (start-up, reading the folder,
#             rip, exit) is printed beside it.
# read ratio: reading a folder of 8 titles with `vantri --dvd FOLDER` (the title
#             list), from its "Reading title count" line to the end of the list,
#             / one MPlayer identify run for the title count plus one per title, by
#             hand one after another. Goal <= 0.6 (titles read side by side). The
#             whole program run (with its start-up) is printed beside it.
# Each ratio is the median of RUNS (3) alternating runs of both sides, printed
# with its spread (min..max). Both sides include their process start-up.
#
# Usage: bench/dvd.sh [BUILD_DIR]   (default: build beside this folder)
# Environment: RUNS (3), RIP_SECONDS (60, length of the ripped title), READ_ONLY=1
# (only the read ratio), KEEP=1.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
vantri=$(cd "$build/bin" && pwd)/vantri
mplayer=$(cd "$build/bin" && pwd)/MEncoder/mplayer
runs=${RUNS:-3}
rip_seconds=${RIP_SECONDS:-60}
[ -x "$vantri" ] || { echo "no vantri at $vantri" >&2; exit 1; }

work=$(mktemp -d /tmp/vantri-dvdbench.XXXXXX)
[ "${KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=offscreen
export VIDEO_FORMAT=PAL
mkdir -p "$HOME" "$TMPDIR" "$XDG_RUNTIME_DIR" "$work/out" "$work/hand"
chmod 700 "$XDG_RUNTIME_DIR"

echo "Generating the DVD folders in $work ..."
mk() { # name seconds
    ffmpeg -v error -y -f lavfi -i "testsrc=size=720x576:rate=25:duration=$2" \
        -f lavfi -i "sine=frequency=440:duration=$2" -target pal-dvd -aspect 4:3 \
        -c:a ac3 -ac 2 -b:a 128k "$work/$1.mpg"
}
mk long "$rip_seconds"
dvdauthor -o "$work/rip" -t -a ac3+en -c 0 -f "$work/long.mpg" >/dev/null 2>&1
dvdauthor -o "$work/rip" -T >/dev/null 2>&1
mk short 2
for i in $(seq 1 8); do
    dvdauthor -o "$work/eight" -t -a ac3+en -c 0 -f "$work/short.mpg" >/dev/null 2>&1
done
dvdauthor -o "$work/eight" -T >/dev/null 2>&1

# Conversion choices: Mpeg 4 video, Mp3 audio, AVI, one pass, original size.
mkdir -p "$XDG_DATA_HOME/Vantri"
cat >"$XDG_DATA_HOME/Vantri/info.dat" <<INI
[Options]
Encoder=0
VEncoder=3
AEncoder=1
Container=0
VSize=0
TwoPass=0
Out=$work/out
Source=0
INI

now() { date +%s.%N; }
median_spread() { # values...
    printf '%s\n' "$@" | sort -g | awk '{v[NR]=$1} END {printf "%.3f (spread %.3f..%.3f)", v[int((NR+1)/2)], v[1], v[NR]}'
}

# The rip's command lines, as the program prints them ("Command: PROGRAM ARGS").

# Prints the seconds from the program's "Ripping" line to its "Done" line.
timed_rip() {
    local start="" line
    "$vantri" --dvd "$work/rip" --title 1 --subtitle none --output probe 2>/dev/null |
        while IFS= read -r line; do
            case "$line" in
            Ripping*) start=$(now) ;;
            Done:* | Failed:*) echo "$(now) - $start" | bc -l ;;
            esac
        done
}

rip_ratios=()
whole_ratios=()
[ "${READ_ONLY:-0}" = 1 ] && rip_runs=0 || rip_runs=$runs
if [ "$rip_runs" -gt 0 ]; then
    "$vantri" --dvd "$work/rip" --title 1 --subtitle none --output probe >"$work/probe.txt" 2>&1 || {
        cat "$work/probe.txt"; echo "the probe rip failed" >&2; exit 1; }
    grep '^Command: ' "$work/probe.txt" | sed 's/^Command: //' >"$work/commands.txt"
    sed -i "s|$work/out/probe|$work/hand/probe|g" "$work/commands.txt"
fi
for r in $(seq 1 "$rip_runs"); do
    rm -f "$work/out/"* "$work/hand/"*
    t0=$(now)
    rip=$(timed_rip)
    t1=$(now)
    # The program runs its tools at nice 19: so do the hand runs.
    while IFS= read -r line; do eval "nice -n 19 $line" </dev/null >/dev/null 2>&1; done <"$work/commands.txt"
    t2=$(now)
    program=$(echo "$t1 - $t0" | bc -l)
    hand=$(echo "$t2 - $t1" | bc -l)
    rip_ratios+=("$(echo "$rip / $hand" | bc -l)")
    whole_ratios+=("$(echo "$program / $hand" | bc -l)")
    printf 'rip run %d: rip in the program %.2f s (whole program %.2f s), by hand %.2f s\n' \
        "$r" "$rip" "$program" "$hand"
done

# Prints the seconds from the program's "Reading title count" line to the end of
# its title list; the list goes to list.txt.
timed_read() {
    local start="" line
    "$vantri" --dvd "$work/eight" 2>/dev/null | {
        while IFS= read -r line; do
            [ "$line" = "Reading title count" ] && start=$(now)
            echo "$line" >>"$work/list.txt"
        done
        echo "$(now) - $start" | bc -l
    }
}

read_ratios=()
whole_read_ratios=()
for r in $(seq 1 "$runs"); do
    rm -f "$work/list.txt"
    t0=$(now)
    reading=$(timed_read)
    t1=$(now)
    "$mplayer" -msglevel identify=6 -frames 0 -vo null -quiet dvd:// -dvd-device "$work/eight" </dev/null >/dev/null 2>&1
    for t in $(seq 1 8); do
        "$mplayer" -msglevel identify=6 -frames 0 -vo null -quiet "dvd://$t" -dvd-device "$work/eight" </dev/null >/dev/null 2>&1
    done
    t2=$(now)
    program=$(echo "$t1 - $t0" | bc -l)
    hand=$(echo "$t2 - $t1" | bc -l)
    read_ratios+=("$(echo "$reading / $hand" | bc -l)")
    whole_read_ratios+=("$(echo "$program / $hand" | bc -l)")
    printf 'read run %d: reading in the program %.2f s (whole program %.2f s), by hand %.2f s\n' \
        "$r" "$reading" "$program" "$hand"
done
grep -c '^Title ' "$work/list.txt" | grep -qx 8 || { cat "$work/list.txt"; echo "the listing lacks titles" >&2; }

if [ "$rip_runs" -gt 0 ]; then
    echo "rip ratio:  $(median_spread "${rip_ratios[@]}")  (goal <= 1.03)"
    echo "whole-program rip ratio: $(median_spread "${whole_ratios[@]}")  (start-up and reading included)"
fi
echo "read ratio: $(median_spread "${read_ratios[@]}")  (goal <= 0.6)"
echo "whole-program read ratio: $(median_spread "${whole_read_ratios[@]}")  (start-up included)"
