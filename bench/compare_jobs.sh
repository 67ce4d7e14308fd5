#!/bin/bash
# --jobs N against --jobs 1, and one build against another, by turns: for
# each round, each program (NAME=PATH in CLIS) with each N in JOBS on a
# fresh copy of the sweep folder, synced before its run; prints the median
# wall, user and system seconds with the wall range, and the files left.
#   CLIS="new=build/app/cli/dupereap-cli base=old/app/cli/dupereap-cli" \
#   JOBS="1 2 4 8" bench/compare_jobs.sh BUILD_DIR ROUNDS [SHAPE...]
# SHAPE: copy10k (make_bench_tree copy 10000) or real (two copies of
# /usr/share, one file in seven altered in the sweep copy); both by
# default. CLIS defaults to BUILD_DIR's own program, JOBS to "1 2 4 8".
# Every program must leave the same files; a difference is reported on
# standard error. Trees go below $TMPDIR: take a quiet folder, and a private
# mount namespace (unshare -m --propagation private), as for
# bench/compare_goals.sh.
set -eu
build=$(cd "${1:?build directory}" && pwd)
rounds=${2:?rounds}
shift 2
shapes=${*:-copy10k real}
clis=${CLIS:-new=$build/app/cli/dupereap-cli}
jobs_list=${JOBS:-1 2 4 8}
base=${TMPDIR:-/tmp}/dupereap-jobs
rm -rf "$base"
mkdir -p "$base"

make_tree() {  # make_tree SHAPE: $base/src/{ref,sweep}
  rm -rf "$base/src"
  case $1 in
    copy10k) "$build/bench/make_bench_tree" copy 10000 "$base/src" >/dev/null ;;
    real)
      mkdir -p "$base/src"
      cp -a /usr/share "$base/src/ref"
      cp -a "$base/src/ref" "$base/src/sweep"
      (cd "$base/src/sweep" && find . -type f -print0 | LC_ALL=C sort -z |
        awk 'BEGIN { RS = "\0"; ORS = "\0" } NR % 7 == 0' |
        xargs -0 -r sh -c 'for f; do printf x >>"$f"; done' sh) ;;
    *) echo "unknown shape $1" >&2; exit 2 ;;
  esac
  sync
}

run_one() {  # run_one NAME PATH JOBS: appends "wall user sys" to $base/t-NAME-JOBS
  local name=$1 cli=$2 jobs=$3
  rm -rf "$base/run"
  mkdir -p "$base/run"
  cp -a "$base/src/sweep" "$base/run/sweep"
  sync  # the copy's write-back is not the run's
  (cd "$base/run" && /usr/bin/time -f "%e %U %S" -o "$base/t-$name-$jobs" -a \
    "$cli" -q --jobs "$jobs" "$base/src/ref" "$base/run/sweep" >/dev/null) ||
    true  # exit status 3: some files not erased (the real tree has such)
  (cd "$base/run/sweep" && find . -type f | LC_ALL=C sort) >"$base/left-$name-$jobs"
}

col() { awk -v c="$1" '$1 ~ /^[0-9.]+$/ {print $c}' "$2"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for shape in $shapes; do
  make_tree "$shape"
  rm -f "$base"/t-*
  for ((r = 1; r <= rounds; r++)); do
    for entry in $clis; do
      for jobs in $jobs_list; do run_one "${entry%%=*}" "${entry#*=}" "$jobs"; done
    done
  done
  first=
  for entry in $clis; do
    name=${entry%%=*}
    for jobs in $jobs_list; do
      t=$base/t-$name-$jobs
      printf '%-8s %-6s --jobs %-3s median %7.3f s (%s..%s)  user %6.2f sys %6.2f  %s left\n' \
        "$shape" "$name" "$jobs" "$(col 1 "$t" | median)" \
        "$(col 1 "$t" | sort -n | head -1)" "$(col 1 "$t" | sort -n | tail -1)" \
        "$(col 2 "$t" | median)" "$(col 3 "$t" | median)" \
        "$(wc -l <"$base/left-$name-$jobs")"
      [ -n "$first" ] || first=$base/left-$name-$jobs
      cmp -s "$first" "$base/left-$name-$jobs" ||
        echo "$shape: $name --jobs $jobs leaves other files" >&2
    done
  done
done
rm -rf "$base"
