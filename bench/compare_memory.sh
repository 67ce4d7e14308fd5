#!/bin/bash
# Peak memory on a tree made beforehand: each program (NAME=COMMAND in
# PROGRAMS, the command given REF and SWEEP) and jdupes by turns, ROUNDS
# times, each on a fresh copy of the sweep folder synced before its run;
# prints each run's wall, user and system seconds and peak resident KiB
# (/usr/bin/time), and the files left. With READS=1 each dupereap run is
# also traced (strace -f, opens of folders for reading) and the count of
# folder reads is printed against the count of folders: a folder read more
# than once is a view the cache dropped and needed again. (The trace slows
# the run: its time is not a figure.)
#   PROGRAMS="new=build/app/cli/dupereap-cli" \
#     bench/compare_memory.sh TREE ROUNDS
# TREE holds ref/ and sweep/ (build/bench/make_bench_tree SHAPE N TREE);
# its host path must have a DOS form. The copies go to TREE/run-*, removed
# afterwards.
set -eu
tree=$(cd "${1:?tree with ref/ and sweep/}" && pwd)
rounds=${2:?rounds}
programs=${PROGRAMS:-}
with_jdupes=${JDUPES:-1}
folders=$(find "$tree/ref" "$tree/sweep" -type d | wc -l)
echo "tree $tree: $folders folders, $(find "$tree/sweep" -type f | wc -l) sweep files"

run_one() {  # run_one NAME COMMAND...
  local name=$1 run=$tree/run-$1
  shift
  rm -rf "$run"
  cp -a "$tree/sweep" "$run"
  sync
  local t
  t=$(mktemp)
  /usr/bin/time -f "%e %M %U %S" -o "$t" "$@" "$tree/ref" "$run" >/dev/null 2>&1 ||
    echo "$name: exit status $?" >&2
  # A failing command adds a line before the figures.
  read -r wall kib user sys < <(tail -n 1 "$t")
  echo "$name wall $wall s user $user s system $sys s peak $kib KiB left $(find "$run" -type f | wc -l)"
  rm -f "$t"
  if [ "${READS:-0}" = 1 ] && [ "$name" != jdupes ]; then
    rm -rf "$run"
    cp -a "$tree/sweep" "$run"
    strace -f -qq -e trace=openat -o "$t" "$@" "$tree/ref" "$run" >/dev/null 2>&1 || true
    local reads distinct
    reads=$(grep 'O_DIRECTORY' "$t" | grep -vc 'O_PATH' || true)
    distinct=$(grep 'O_DIRECTORY' "$t" | grep -v 'O_PATH' | sed 's/^[0-9]* *//; s/, O_.*//' | sort -u | wc -l)
    echo "$name folder reads $reads (distinct paths $distinct, folders $folders)"
    rm -f "$t"
  fi
  rm -rf "$run"
}

for ((r = 1; r <= rounds; r++)); do
  for p in $programs; do
    # shellcheck disable=SC2086
    run_one "${p%%=*}" ${p#*=}
  done
  [ "$with_jdupes" = 1 ] && run_one jdupes jdupes -q -r -I -O -d -N
done
