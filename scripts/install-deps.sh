#!/usr/bin/env bash
# Installs the Debian 12 packages DUPEREAP needs to build, run and test.
# Does nothing when they are all there already. Needs root (or sudo).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config make file dpkg-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libxxhash-dev
  fonts-ipafont-gothic
  xvfb xauth desktop-file-utils lintian
  bindfs sshfs openssh-server dosfstools fusefat
  trash-cli libglib2.0-bin gettext
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64 googletest wine wine64 nsis
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
