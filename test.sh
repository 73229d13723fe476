#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
vantri_install_packages
vantri_build
mkdir -p /tmp/vantri-runtime && chmod 700 /tmp/vantri-runtime
export XDG_RUNTIME_DIR=/tmp/vantri-runtime
export QT_QPA_PLATFORM=offscreen
cd "$VANTRI_BUILD"
ctest --output-on-failure -j"$(nproc 2>/dev/null || echo 2)" "$@"
