#!/usr/bin/env bash
# Installs the Debian packages the game needs to build, run and test.
# Quick when everything is there already: it asks dpkg first and calls apt-get only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libfontconfig-dev libzstd-dev
  librsvg2-dev libcairo2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  fonts-comic-neue fonts-quicksand fonts-dejavu-core fonts-noto-core fonts-noto-cjk fonts-noto-ui-core
  fonts-paratype
)
# A real window without a screen or GPU (the benchmark's window figures): Xvfb, and Mesa's
# llvmpipe for the default OpenGL renderer.
if [ "${VELMORA_WITH_XVFB:-0}" = 1 ]; then packages+=(xvfb xauth libgl1-mesa-dri libglx-mesa0); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
