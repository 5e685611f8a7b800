#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-material-design-icons-iconfont hwdata
  # The equal-width figure tests need a font whose own digits differ in width (DejaVu's do not).
  fonts-cantarell
  ccache dbus libdbus-1-dev libsodium-dev libssl-dev libarchive-dev zlib1g-dev desktop-file-utils
  # The two-device test under a real sync engine.
  syncthing
  # The fuzz targets: clang, and the libFuzzer runtime that clang only recommends.
  clang libclang-rt-14-dev
  # The format check of .ci/run.
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
