#!/bin/sh
# Remote slots benchmark: the same batch (12 clips, FFmpeg to MPEG-4/MP2) on 2 remote
# slots over loopback (a private sshd on 127.0.0.1), against `xargs -P 2` of the same
# commands locally, and through the exported GNU parallel job file. Three alternating
# rounds; prints each round's times and the median ratios with their spread. The same
# batch runs once more against a second sshd whose sessions skip the account's
# ~/.bashrc, and one step's costs are printed: the log-in, a session on the master
# connection and the remote shell's start-up apart.
#
#   bench/remote.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
flock /tmp/vantri-build.lock cmake --build "$build" -j2 --target test_run_remotebench_test >/dev/null

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-/tmp/vantri-runtime}"
mkdir -p "$XDG_RUNTIME_DIR"
"$build/tests/test_run_remotebench_test" --gtest_also_run_disabled_tests \
    --gtest_filter='RemoteBench.*' | grep -E '^(step|round|ratio)|SKIPPED|FAILED|Skipped'
