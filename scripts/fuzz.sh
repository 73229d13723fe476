#!/usr/bin/env bash
# Builds the fuzz harnesses (fuzz/, clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, in build-fuzz/) and runs each for SECONDS (default 60).
#   scripts/fuzz.sh [SECONDS] [HARNESS...]     e.g. scripts/fuzz.sh 600 inifile probe
#   scripts/fuzz.sh --build-only               builds the harnesses and stops (CI)
# Prints, per harness, the runs executed and the crashes found (crashes, leaks,
# time-outs and sanitizer reports; the inputs land in build-fuzz/artifacts/<name>/).
# Exits with 1 when anything was found.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_only=""
if [ "${1:-}" = "--build-only" ]; then
    build_only=1
    shift
fi
seconds="${1:-60}"
[ $# -gt 0 ] && shift
source "$root/scripts/setup.sh"
# The program's packages too: the harnesses build the core libraries.
vantri_install_packages "${VANTRI_PACKAGES[@]}" "${VANTRI_FUZZ_PACKAGES[@]}"

build="${VANTRI_FUZZ_BUILD:-$root/build-fuzz}"
if [ ! -f "$build/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
# The build's output is shown only when it fails.
if ! nice -n 15 cmake --build "$build" -j"$(nproc 2>/dev/null || echo 2)" >"$build/build.log" 2>&1; then
    tail -n 60 "$build/build.log" >&2
    echo "The fuzz harnesses failed to build (log: $build/build.log)" >&2
    exit 2
fi
if [ -n "$build_only" ]; then
    echo "Fuzz harnesses built in $build"
    exit 0
fi

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for src in "$root"/fuzz/*_fuzz.cpp; do
        n="$(basename "$src" .cpp)"
        names+=("${n%_fuzz}")
    done
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
# Harnesses that write files do so in memory when possible: a disk sync per run
# would make them crawl.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
found=0
printf '%-14s %12s %8s  %s\n' harness runs crashes log
for name in "${names[@]}"; do
    exe="$build/${name}_fuzz"
    seeds="$root/fuzz/corpus/$name"
    work="$build/corpus/$name"
    artifacts="$build/artifacts/$name"
    log="$build/logs/$name.log"
    mkdir -p "$work" "$artifacts" "$(dirname "$log")" "$seeds"
    # Only what this run finds counts: earlier findings may still lie in artifacts/.
    stamp="$build/logs/$name.start"
    touch "$stamp"
    set +e
    (cd "$build" && nice -n 15 "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -max_len=4096 -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" "$seeds" \
        >"$log" 2>&1)
    set -e
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    [ -z "$runs" ] && runs="$(grep -o "^#[0-9]*" "$log" | tr -d "#" | tail -1)"
    crashes="$(find "$artifacts" -type f -newer "$stamp" | wc -l)"
    [ "$crashes" -gt 0 ] && found=1
    printf '%-14s %12s %8s  %s\n' "$name" "${runs:-?}" "$crashes" "${log#"$root"/}"
done
exit $found
