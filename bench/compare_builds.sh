#!/bin/bash
# Runs two builds of dupereap-cli (old, new) and jdupes by turns on one tree
# made by make_bench_tree, each on a fresh copy of its sweep folder, so that
# a change's cost shows against the same tree and the same page cache.
#   bench/compare_builds.sh OLD_BUILD_DIR NEW_BUILD_DIR TREE [RUNS] [sync]
# Without "sync" nothing is synced (the erasures' journal work is left out,
# as in compare_warm.sh); with it, each run starts after a sync of its fresh
# copy, as in compare_tools.sh.
# Prints one line per run: tool, wall, user and system seconds, peak KiB,
# and the files left; a tool leaving other files than the old build is
# reported on standard error.
set -eu
old=${1:?old build directory}
new=${2:?new build directory}
tree=${3:?tree made by make_bench_tree}
runs=${4:-3}
sync=${5:-}
copy=$tree/sweep-run
for r in $(seq "$runs"); do
  for tool in old new jdupes; do
    rm -rf "$copy"
    cp -a "$tree/sweep" "$copy"
    case $tool in
      old) cmd=("$old/app/cli/dupereap-cli" "$tree/ref" "$copy") ;;
      new) cmd=("$new/app/cli/dupereap-cli" "$tree/ref" "$copy") ;;
      *) cmd=(jdupes -q -r -I -O -d -N "$tree/ref" "$copy") ;;
    esac
    [ "$sync" = sync ] && sync
    /usr/bin/time -f "$tool %e s, user %U s, system %S s, %M KiB" \
      -o "$tree/time.txt" "${cmd[@]}" >/dev/null ||
      echo "$tool exit status $?" >&2
    (cd "$copy" && find . -type f | LC_ALL=C sort) >"$tree/left-$tool"
    echo "$(cat "$tree/time.txt"), $(wc -l <"$tree/left-$tool") left"
    cmp -s "$tree/left-old" "$tree/left-$tool" ||
      echo "round $r: $tool leaves other files than old" >&2
  done
done
rm -rf "$copy" "$tree/time.txt" "$tree"/left-*
