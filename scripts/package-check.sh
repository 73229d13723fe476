#!/usr/bin/env bash
# Builds the Debian package and tries it on this machine, system-wide:
#   lintian on the package, apt-get install ./vantri_*.deb, vantri --help,
#   apt-get remove, and a check that nothing of the package is left behind.
# It installs and removes a package as root (sudo when not root): run it on a machine
# or container you may change, not from the test suite.
#   scripts/package-check.sh [BUILD FOLDER]   (default build/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
[ $# -gt 0 ] && VANTRI_BUILD="$1"
vantri_install_packages
vantri_build --target vantri_desktop
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

if dpkg-query -W -f='${Status}' vantri 2>/dev/null | grep -q "install ok installed"; then
    echo "vantri is installed already; remove it first (apt-get remove vantri)" >&2
    exit 2
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
(cd "$VANTRI_BUILD" && cpack -G DEB -B "$out" >/dev/null)
deb="$(ls "$out"/vantri_*.deb)"
echo "== package: $deb"
dpkg-deb -f "$deb" Package Version Architecture Depends Recommends

echo "== lintian"
lintian --no-tag-display-limit "$deb" | tee "$out/lintian.txt" || true
if grep -q '^E:' "$out/lintian.txt"; then
    echo "lintian reports errors" >&2
    exit 1
fi

echo "== apt-get install"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb"
files="$(dpkg -L vantri)"
echo "== vantri --help"
(cd / && env -u DISPLAY -u WAYLAND_DISPLAY vantri --help | head -3)

echo "== apt-get remove"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq vantri
left=""
while IFS= read -r path; do
    case "$path" in /usr|/usr/bin|/usr/lib|/usr/share|/usr/share/*/|/.) continue ;; esac
    if [ -e "$path" ] || [ -L "$path" ]; then
        # Shared folders (icons, applications, man) belong to other packages too.
        if [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
        left="$left $path"
    fi
done <<<"$files"
if [ -n "$left" ]; then
    echo "left behind:$left" >&2
    exit 1
fi
echo "== installed, answered --help, removed without a trace"
