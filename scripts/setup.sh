#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Zorwick
# need. Safe to run again: it installs only what is missing, and does nothing
# at all when everything is present.
set -euo pipefail

packages=(
  g++ make cmake ninja-build pkg-config
  liballegro4-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xdotool x11-apps x11-utils netpbm imagemagick
  libcli11-dev nlohmann-json3-dev libpugixml-dev libpng-dev tiled libxml2-utils
  libzstd-dev zstd libjpeg62-turbo-dev
  dpkg-dev
  libsdl2-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
