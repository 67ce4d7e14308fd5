#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds DUPEREAP twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs the whole test
# suite headless in both, then a short run of every fuzz target.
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
run_ctest() {
  local log
  log=$(mktemp)
  ctest --test-dir "$1" -j "$jobs" --output-on-failure | tee "$log"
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

if [ -f fuzz/CMakeLists.txt ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DDUPEREAP_FUZZ=ON -DDUPEREAP_WITH_WINDOW=OFF -DDUPEREAP_BENCH=OFF \
    -DDUPEREAP_TESTS=OFF >/dev/null
  cmake --build build-fuzz
  bash fuzz/run-short.sh build-fuzz "${DUPEREAP_FUZZ_SECONDS:-60}"
fi

echo "tests: $passed passed, 0 failed"
