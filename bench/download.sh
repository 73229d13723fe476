#!/bin/bash
# Downloader benchmark, both sides measured in one run against a local site:
#   download ratio  Vantri's download run of 8 links (~20 MB each, 2 parallel slots)
#                   / xargs -P 2 of plain yt-dlp on the same links (goal <= 1.05). The
#                   plain runs get nice 19, as the program gives its download slots:
#                   on a machine busy with other work the priority alone decides
#                   (a 20 MB download took 4.5 s at nice 0 and 40 s at nice 19 beside
#                   builds at nice 10), and this ratio is about the program's cost.
#   inspect ratio   adding one link (all its queries, as the program runs them)
#                   / one plain "yt-dlp -J" of the same link (goal <= 2.5)
#   resume ratio    finishing a download that was stopped (Ctrl+C) at half, by
#                   downloading again / the same download uninterrupted (goal <= 0.6);
#                   a 10 MB file served at 1 MiB/s by a handler that honours ranges,
#                   each side timed from the start of its download run to its end
# Each ratio is the median of RUNS (default 3) alternating runs of both sides,
# printed with its spread (min-max).
#
#   bench/download.sh [RUNS]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
runs="${1:-3}"
work=$(mktemp -d /tmp/vantri-bench-download.XXXXXX)
server_pid=""
sleeper_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    # The server's standard input: ends with the script, or it holds our output open.
    [ -n "$sleeper_pid" ] && kill "$sleeper_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

flock /tmp/vantri-build.lock cmake --build "$build" -j2 --target vantri vantri_layout >/dev/null

# The site: 8 files of 20 MB and one small video page.
site="$work/site"
mkdir -p "$site"
for i in 1 2 3 4 5 6 7 8; do
    head -c 20M /dev/urandom >"$site/big$i.mp4"
done
/usr/bin/ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi \
    -i sine=frequency=440 -t 2 -c:v libx264 -preset ultrafast -c:a aac -shortest "$site/clip.mp4"
/usr/bin/ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=640x360 -frames:v 1 "$site/thumb.jpg"
cat >"$site/page.html" <<'EOF'
<html><head><title>Bench Clip</title></head><body>
<video poster="thumb.jpg"><source src="clip.mp4" type="video/mp4"></video>
</body></html>
EOF
exec 3< <(sleep 100000)
sleeper_pid=$!
fifo="$work/port"
mkfifo "$fifo"
/usr/bin/python3 "$root/tests/common/localsite.py" "$site" <&3 >"$fifo" &
server_pid=$!
read -r _ port <"$fifo"
host="http://127.0.0.1:$port"
links="$work/links.txt"
for i in 1 2 3 4 5 6 7 8; do echo "$host/big$i.mp4"; done >"$links"
echo "$host/page.html" >"$work/one.txt"
head -c 10M /dev/urandom >"$site/resume.mp4"
echo "$host/ranged/resume.mp4?rate=1024" >"$work/resume.txt"

# Vantri's own folders and settings: 2 parallel downloads, no conversion.
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/vantri-runtime}"
mkdir -p "$XDG_RUNTIME_DIR"
export HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config"
export TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR"
out="$work/out"
vantri() {
    local info
    info=$(find "$XDG_DATA_HOME" -name info.dat 2>/dev/null | head -1)
    if [ -z "$info" ]; then
        # A first start writes the settings file; then the bench's choices go in.
        "$build/bin/vantri" --download /dev/null >/dev/null 2>&1 || true
        info=$(find "$XDG_DATA_HOME" -name info.dat | head -1)
        printf '[options]\ndownloadcount=2\nconvertdownloaded=0\nnoimg=0\n[Options]\nOut=%s\nUpdate=0\n' \
            "$out" >"$info"
    fi
    "$build/bin/vantri" --download "$1"
}
vantri "$work/one.txt" >/dev/null 2>&1 || true

now() { date +%s.%N; }
declare -a dl_ratio in_ratio re_ratio
took() { sed -n 's/^Downloading took \([0-9.]*\) s\.$/\1/p'; }
for r in $(seq 1 "$runs"); do
    # Download: Vantri's run time (after adding), then plain yt-dlp, 2 at a time.
    rm -rf "$out" "$work/plain"
    vt=$(vantri "$links" | sed -n 's/^Downloading took \([0-9.]*\) s\.$/\1/p')
    mkdir -p "$work/plain"
    s=$(now)
    xargs -P 2 -I{} nice -n 19 /usr/bin/python3 /usr/bin/yt-dlp -q -o "$work/plain/%(title)s.%(ext)s" {} <"$links"
    pt=$(awk -v s="$s" -v e="$(now)" 'BEGIN { print e - s }')
    dl_ratio+=("$(awk -v a="$vt" -v b="$pt" 'BEGIN { printf "%.3f", a / b }')")
    echo "run $r: download vantri ${vt}s, xargs yt-dlp ${pt}s" >&2

    # Inspect: adding one link, then one plain -J.
    rm -rf "$out"
    it=$(vantri "$work/one.txt" | sed -n 's/^Adding took \([0-9.]*\) s\.$/\1/p')
    s=$(now)
    /usr/bin/python3 /usr/bin/yt-dlp -J "$host/page.html" >/dev/null 2>&1
    jt=$(awk -v s="$s" -v e="$(now)" 'BEGIN { print e - s }')
    in_ratio+=("$(awk -v a="$it" -v b="$jt" 'BEGIN { printf "%.3f", a / b }')")
    echo "run $r: inspect vantri ${it}s, yt-dlp -J ${jt}s" >&2

    # Resume: the download uninterrupted, then stopped at half and downloaded again.
    rm -rf "$out"
    ut=$(vantri "$work/resume.txt" | took)
    rm -rf "$out"
    # The program itself in the background (not a shell around it), so that Ctrl+C
    # reaches it.
    "$build/bin/vantri" --download "$work/resume.txt" >"$work/stopped.log" 2>&1 &
    vpid=$!
    half=$((5 * 1024 * 1024))
    for _ in $(seq 1 1200); do
        part=$(find "$out/Downloaded" -name '*.part' 2>/dev/null | head -1 || true)
        [ -n "$part" ] && [ "$(stat -c %s "$part" 2>/dev/null || echo 0)" -ge "$half" ] && break
        sleep 0.05
    done
    kill -INT "$vpid" 2>/dev/null || true
    wait "$vpid" 2>/dev/null || true
    rt=$(vantri "$work/resume.txt" | took)
    whole=$(find "$out/Downloaded" -name 'resume*.mp4' ! -name '*.part' 2>/dev/null | wc -l || true)
    if [ "$whole" != 1 ] || [ -n "$(find "$out/Downloaded" -name '*.part' 2>/dev/null || true)" ]; then
        echo "run $r: the resumed download did not end in one whole file" >&2
    fi
    re_ratio+=("$(awk -v a="$rt" -v b="$ut" 'BEGIN { printf "%.3f", a / b }')")
    echo "run $r: resume vantri uninterrupted ${ut}s, after a stop at half ${rt}s" >&2
done

report() {
    local name=$1 goal=$2
    shift 2
    printf '%s\n' "$@" | sort -n | awk -v n="$name" -v g="$goal" '
        { v[NR] = $1 }
        END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%s: %.2f (spread %.2f-%.2f over %d runs, goal <= %s)\n", n, m, v[1], v[NR], NR, g }'
}
report "download ratio" 1.05 "${dl_ratio[@]}"
report "inspect ratio" 2.5 "${in_ratio[@]}"
report "resume ratio" 0.6 "${re_ratio[@]}"
