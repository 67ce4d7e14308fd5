#!/usr/bin/env bash
# Runs the window's tests of a cross build (the CTest label `window`) under
# Wine on a private virtual display, then ends the display and the Wine
# server of the tests' prefix, however the tests end.
#   scripts/wine-window-tests.sh BUILD [CTEST_ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
shift
# shellcheck source=private-xvfb.sh
source "$here/private-xvfb.sh"
end() {
  WINEPREFIX=$build/wineprefix-window wineserver -k 2>/dev/null || true
  stop_private_xvfb
}
trap end EXIT
if ! start_private_xvfb; then
  echo "no Xvfb here: the window's tests run without a display and skip"
fi
ctest --test-dir "$build" -L window --output-on-failure "$@"
