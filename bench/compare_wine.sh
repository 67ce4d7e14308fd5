#!/bin/bash
# Growth of the Windows build's run under Wine: one reference file and N
# copies of it in one sweep folder (make_bench_tree onefolder), for each N
# given, by turns, ROUNDS times, each on a fresh copy of the sweep folder.
#   bench/compare_wine.sh WIN_BUILD_DIR MAKE_BENCH_TREE ROUNDS N...
# (WIN_BUILD_DIR: a `cmake --preset windows-cross` build with dupereap-cli;
# MAKE_BENCH_TREE: a host build's make_bench_tree.) Runs go through
# scripts/wine-run.sh of the tree that holds WIN_BUILD_DIR. Prints each
# run's wall seconds, then the median for each N and its ratio to the
# first N's; a run with one copy comes first in every round, and its
# median, Wine's start and the program's own start, is also given
# subtracted ("net").
set -eu
win_build=$(cd "${1:?Windows build directory}" && pwd)
make_tree=${2:?make_bench_tree}
rounds=${3:?rounds}
shift 3
counts="1 $*"
exe=$win_build/app/cli/dupereap-cli.exe
wine_run=$(cd "$win_build/.." && pwd)/scripts/wine-run.sh
base=${TMPDIR:-/tmp}/dupereap-wine
rm -rf "$base"
mkdir -p "$base"
dos() { echo "Z:$1" | tr / '\\'; }
now() { date +%s%N; }
for n in $counts; do
  "$make_tree" onefolder "$n" "$base/t$n" >/dev/null
  : >"$base/times-$n"
done
# A first run starts Wine's server and makes the prefix: not counted.
"$wine_run" "$exe" -q "$(dos "$base/t1/ref")" "$(dos "$base/t1/ref")" >/dev/null 2>&1 || true
for r in $(seq "$rounds"); do
  for n in $counts; do
    rm -rf "$base/run"
    cp -a "$base/t$n/sweep" "$base/run"
    start=$(now)
    "$wine_run" "$exe" -q "$(dos "$base/t$n/ref")" "$(dos "$base/run")" >/dev/null 2>&1 ||
      echo "dupereap-cli.exe exit status $?" >&2
    secs=$(awk -v a="$start" -v b="$(now)" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
    echo "$secs" >>"$base/times-$n"
    echo "round $r: $n copies in one folder: $secs s, $(find "$base/run" -type f | wc -l) left"
  done
done
median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
one=$(median "$base/times-1")
set -- $*
first=$(median "$base/times-$1")
for n in "$@"; do
  m=$(median "$base/times-$n")
  awk -v n="$n" -v m="$m" -v f="$first" -v o="$one" -v fn="$1" 'BEGIN {
    printf "%6d copies: median %.3f s (net %.3f s), %.2f x %d copies (net %.2f x)\n",
      n, m, m - o, m / f, fn, (m - o) / (f - o) }'
done
echo "one copy (start): median $one s"
rm -rf "$base"
