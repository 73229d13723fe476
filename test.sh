#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
#   ./test.sh [CTEST ARGS]             Release build in build/
#   ./test.sh --sanitize [CTEST ARGS]  (or VANTRI_SANITIZE=1 ./test.sh) the program, helpers and
#                                      tests built with AddressSanitizer and UndefinedBehavior-
#                                      Sanitizer in build-sanitize/; any report fails its test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = "--sanitize" ]; then
    shift
    VANTRI_SANITIZE=1
fi
if [ -n "${VANTRI_SANITIZE:-}" ]; then
    export VANTRI_BUILD="${VANTRI_BUILD:-$root/build-sanitize}"
    # Unoptimised with light debug information: quick to build, and the suite mostly
    # waits for the tools anyway.
    export VANTRI_CMAKE_ARGS="-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DVANTRI_SANITIZE=ON"
    export ASAN_OPTIONS="suppressions=$root/tests/sanitize/asan.supp:detect_leaks=1:abort_on_error=0:exitcode=86:strict_string_checks=1:check_initialization_order=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87"
    export LSAN_OPTIONS="suppressions=$root/tests/sanitize/lsan.supp:print_suppressions=0"
fi
source "$root/scripts/setup.sh"
vantri_install_packages
vantri_build
mkdir -p /tmp/vantri-runtime && chmod 700 /tmp/vantri-runtime
export XDG_RUNTIME_DIR=/tmp/vantri-runtime
export QT_QPA_PLATFORM=offscreen
cd "$VANTRI_BUILD"
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)" "$@"
