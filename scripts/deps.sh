#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is
# missing, so that a prepared machine is left alone.
set -euo pipefail

PACKAGES=(
  g++ make cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libusb-1.0-0-dev libcfitsio-dev libtiff-dev umockdev libumockdev-dev
  libindi-dev indi-bin iproute2 util-linux
  libnova-dev libsqlite3-dev
  xvfb xauth
  desktop-file-utils groff-base librsvg2-bin xdotool imagemagick
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "These packages are missing and this user cannot install them: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
