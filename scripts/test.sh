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
# The Wine server of the Windows tests' prefix (and the system programs it
# started) ends with this script, however it ends.
end_wine() {
  if [ -d build-win/wineprefix ] && command -v wineserver >/dev/null; then
    WINEPREFIX="$PWD/build-win/wineprefix" wineserver -k >/dev/null 2>&1 || true
  fi
}
trap end_wine EXIT
# Every build below treats a warning as an error: the build has none.
werror=-DCMAKE_COMPILE_WARNING_AS_ERROR=ON

# No source includes a header of a layer it may not use (the builds below
# enforce it too, through each target's include root).
bash scripts/check-layers.sh

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" \
  -DDUPEREAP_BENCH=ON >/dev/null
cmake --build build-test
# Each build's ctest leaves a JUnit file; the closing tally reads them all
# (scripts/ctest-tally.py): every skip with its reason, then the counts.
junit_dir=$(mktemp -d)
junit_files=()
# Runs one build's tests; a failure ends the script here. Arguments after
# the build folder go to ctest; a second run of one build (its window tests)
# keeps a JUnit file of its own.
run_ctest() {
  local dir=$1
  shift
  local junit="$junit_dir/$(basename "$dir")-${#junit_files[@]}.xml"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --output-junit "$junit" "$@"
  junit_files+=("$dir=$junit")
}

run_ctest build-test

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDUPEREAP_SANITIZE=ON "$werror" \
  -DDUPEREAP_BENCH=OFF >/dev/null
cmake --build build-asan
run_ctest build-asan

# The runs with workers under ThreadSanitizer: the engine's differential
# tests, the file services' and the command-line tool's.
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" \
  -DDUPEREAP_TSAN=ON -DDUPEREAP_WITH_WINDOW=OFF -DDUPEREAP_BENCH=OFF >/dev/null
cmake --build build-tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan

# The Windows build, cross-built; its tests run as .exe under Wine, each
# through scripts/wine-run.sh (a fresh Wine prefix in the build folder), and
# the zip and the installer are built, installed and uninstalled there
# (packaging/test-windows-package.sh, one of its tests).
cmake --preset windows-cross "$werror" >/dev/null
cmake --build build-win
if scripts/wine-run.sh build-win/text/text_tests.exe --gtest_list_tests \
     >/dev/null 2>&1; then
  run_ctest build-win -LE window
  # The window's tests (dupereap.exe over the Win32 controls, driven by the
  # keyboard) want a display: a private Xvfb, ended with the Wine server of
  # their prefix when they are done.
  source scripts/private-xvfb.sh
  end_window_tests() {
    WINEPREFIX=$PWD/build-win/wineprefix-window wineserver -k 2>/dev/null || true
    stop_private_xvfb
  }
  trap 'end_window_tests; end_wine' EXIT
  start_private_xvfb || echo "no Xvfb: the window's tests skip"
  run_ctest build-win -L window
  end_window_tests
  unset DISPLAY
  trap end_wine EXIT
  bash scripts/wine-same-log-check.sh build-test/app/cli/dupereap-cli \
    build-win/app/cli/dupereap-cli.exe build-win/wineprefix
  WINEPREFIX=$PWD/build-win/wineprefix wineserver -k 2>/dev/null || true
else
  echo "Wine cannot start here: the Windows tests are skipped"
fi

if [ -f fuzz/CMakeLists.txt ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$werror" \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DDUPEREAP_FUZZ=ON -DDUPEREAP_WITH_WINDOW=OFF -DDUPEREAP_BENCH=OFF \
    -DDUPEREAP_TESTS=OFF >/dev/null
  cmake --build build-fuzz
  bash fuzz/run-short.sh build-fuzz "${DUPEREAP_FUZZ_SECONDS:-60}"
fi

python3 scripts/ctest-tally.py "${junit_files[@]}"
rm -rf "$junit_dir"
