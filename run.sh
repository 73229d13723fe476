#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vantri with the given arguments
# (argument 1: a .txt list of media files, argument 2: "runasap").
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/scripts/setup.sh"
vantri_install_packages
vantri_build --target vantri
exec "$VANTRI_BUILD/bin/vantri" "$@"
