#!/usr/bin/env bash
# Installs the Debian 12 packages DUPEREAP needs: `run` what building and
# running the programs needs, `test` (the default) that and what the whole
# test suite needs. Does nothing when they are all there already. Needs
# root (or sudo).
set -euo pipefail

# What building and running the programs needs (scripts/start.sh):
run_packages=(
  g++ cmake ninja-build pkg-config make
  qt6-base-dev libxxhash-dev gettext
  fonts-ipafont-gothic
)
# What the test suite needs besides (scripts/test.sh): the test and bench
# libraries, the sanitizers' and fuzzers' clang, the Windows cross build and
# Wine, the package checks, and the file systems and tools the tests mount
# and compare with.
test_packages=(
  file dpkg-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth desktop-file-utils lintian
  bindfs sshfs openssh-server dosfstools fusefat
  trash-cli libglib2.0-bin
  clang-14 libclang-rt-14-dev
  g++-mingw-w64-x86-64 googletest wine wine64 nsis
)
case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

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
