#!/bin/sh
# Player benchmark: "first frame ratio", the time from asking the slave player to
# play until MPlayer's first position line reaches it, divided by the same time for
# a bare "mplayer -slave" started with the identical arguments and read directly.
# Both sides alternate in one run (VANTRI_BENCH_RUNS pairs, default 5); the ratio
# printed is the median of the per-pair ratios with its spread. Goal: <= 1.1.
#
#   bench/player.sh [BUILD_DIR]
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"

flock /tmp/vantri-build.lock cmake --build "$build" -j2 --target test_player_playerbench_test >/dev/null

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/vantri-runtime}"
mkdir -p "$XDG_RUNTIME_DIR"
"$build/tests/test_player_playerbench_test" --gtest_also_run_disabled_tests \
    --gtest_filter='PlayerBench.*' | grep -E '^(player|bare|first frame)|FAILED'
