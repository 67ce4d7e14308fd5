#!/bin/bash
# Runs dupereap-cli and jdupes by turns on one tree made by make_bench_tree,
# each on a fresh copy of its sweep folder, without sync: the erasures'
# journal work is left out, so that the programs' own work shows.
#   bench/compare_warm.sh BUILD_DIR TREE [RUNS]
# Prints one line per run: tool, wall, user and system seconds, peak KiB,
# and the files left in the sweep copy.
set -eu
build=${1:?build directory}
tree=${2:?tree made by make_bench_tree}
runs=${3:-3}
copy=$tree/sweep-run
for r in $(seq "$runs"); do
  for tool in dupereap jdupes; do
    rm -rf "$copy"
    cp -a "$tree/sweep" "$copy"
    if [ "$tool" = dupereap ]; then
      cmd=("$build/app/cli/dupereap-cli" "$tree/ref" "$copy")
    else
      cmd=(jdupes -q -r -I -O -d -N "$tree/ref" "$copy")
    fi
    /usr/bin/time -f "$tool %e s, user %U s, system %S s, %M KiB" \
      -o "$tree/time.txt" "${cmd[@]}" >/dev/null
    echo "$(cat "$tree/time.txt"), $(find "$copy" -type f | wc -l) left"
  done
done
rm -rf "$copy" "$tree/time.txt"
