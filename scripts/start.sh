#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds DUPEREAP and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUPEREAP_TESTS=OFF >/dev/null
cmake --build build
if [ -x build/app/window/dupereap ]; then
  exec build/app/window/dupereap "$@"
fi
exec build/app/cli/dupereap-cli "$@"
