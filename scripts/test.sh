#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds DUPEREAP three times (plain,
# with AddressSanitizer and UndefinedBehaviorSanitizer, and with
# ThreadSanitizer) and runs the whole test suite headless in each (the
# window's tests in the first two: Qt's own threads are not instrumented),
# then cross-builds the Windows tool, the window over Win32 and their tests
# with MinGW-w64 and runs them under Wine (the window's on a private Xvfb,
# with the check that both systems' tools give the same log, and the Windows
# package's install and uninstall), then a short run
# of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# No source includes a header of a layer it may not use (the builds below
# enforce it too, through each target's include root).
bash scripts/check-layers.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test
passed=0
# Runs one build's tests and adds its count to the total.
# (Arguments after the build folder go to ctest.)
run_ctest() {
  local log dir=$1
  shift
  log=$(mktemp)
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure "$@" | tee "$log"
  local n
  n=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
  rm -f "$log"
  passed=$((passed + ${n:-0}))
}

run_ctest build-test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUPEREAP_SANITIZE=ON \
  -DDUPEREAP_BENCH=OFF >/dev/null
cmake --build build-asan
run_ctest build-asan

# The runs with workers under ThreadSanitizer: the engine's differential
# tests, the file services' and the command-line tool's.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDUPEREAP_TSAN=ON -DDUPEREAP_WITH_WINDOW=OFF -DDUPEREAP_BENCH=OFF >/dev/null
cmake --build build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan

# The Windows build, cross-built; its tests run as .exe under Wine, each
# through scripts/wine-run.sh (a fresh Wine prefix in the build folder), and
# the zip and the installer are built, installed and uninstalled there
# (packaging/test-windows-package.sh, one of its tests).
cmake --preset windows-cross >/dev/null
cmake --build build-win
if scripts/wine-run.sh build-win/text/text_tests.exe --gtest_list_tests \
     >/dev/null 2>&1; then
  run_ctest build-win -LE window
  # The window's tests (dupereap.exe over the Win32 controls, driven by the
  # keyboard) want a display: a private Xvfb, ended with the Wine server of
  # their prefix when they are done.
  source scripts/private-xvfb.sh
  trap 'WINEPREFIX=$PWD/build-win/wineprefix-window wineserver -k 2>/dev/null || true; stop_private_xvfb' EXIT
  start_private_xvfb || echo "no Xvfb: the window's tests skip"
  run_ctest build-win -L window
  WINEPREFIX=$PWD/build-win/wineprefix-window wineserver -k 2>/dev/null || true
  stop_private_xvfb
  unset DISPLAY
  trap - EXIT
  bash scripts/wine-same-log-check.sh build-test/app/cli/dupereap-cli \
    build-win/app/cli/dupereap-cli.exe build-win/wineprefix
  WINEPREFIX=$PWD/build-win/wineprefix wineserver -k 2>/dev/null || true
else
  echo "Wine cannot start here: the Windows tests are skipped"
fi

if [ -f fuzz/CMakeLists.txt ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DDUPEREAP_FUZZ=ON -DDUPEREAP_WITH_WINDOW=OFF -DDUPEREAP_BENCH=OFF \
    -DDUPEREAP_TESTS=OFF >/dev/null
  cmake --build build-fuzz
  bash fuzz/run-short.sh build-fuzz "${DUPEREAP_FUZZ_SECONDS:-60}"
fi

echo "tests: $passed passed, 0 failed"
