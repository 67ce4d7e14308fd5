#!/bin/bash
# The speed goals' table: on each shape, dupereap-cli with one worker per
# core (--jobs $(nproc)), dupereap-cli --jobs 1 (the default) and jdupes, by
# turns, each on a fresh copy of the
# sweep folder; prints the median wall seconds and the largest peak memory
# of each, and the ratio of dupereap's median to jdupes'.
#   bench/compare_goals.sh BUILD_DIR ROUNDS [SHAPE...]
# SHAPE (all by default): copy10k, real, copy100k (synced after each run,
# within the figure, so that the erasures' write-back is in it), group10k,
# same10k. Every run starts after a sync of the fresh copy. Trees go below
# $TMPDIR: take a quiet folder (other programs' files in a folder above the
# trees make change notices that cost re-reads), and a private mount
# namespace (unshare -m --propagation private) keeps others' mounts out. "real" is a copy of /usr/share with one regular file in seven
# altered in its last byte in the sweep copy.
set -eu
build=${1:?build directory}
rounds=${2:?rounds}
shift 2
shapes=${*:-copy10k real copy100k group10k same10k}
cli=$build/app/cli/dupereap-cli
base=${TMPDIR:-/tmp}/dupereap-goals
rm -rf "$base"
mkdir -p "$base"

make_tree() {  # make_tree SHAPE: $base/src/{ref,sweep}
  rm -rf "$base/src"
  case $1 in
    copy10k) "$build/bench/make_bench_tree" copy 10000 "$base/src" >/dev/null ;;
    copy100k) "$build/bench/make_bench_tree" copy 100000 "$base/src" >/dev/null ;;
    group10k) "$build/bench/make_bench_tree" group 10000 "$base/src" >/dev/null ;;
    same10k) "$build/bench/make_bench_tree" tree 10000 "$base/src" >/dev/null ;;
    real)
      mkdir -p "$base/src"
      cp -a /usr/share "$base/src/ref"
      cp -a "$base/src/ref" "$base/src/sweep"
      (cd "$base/src/sweep" && find . -type f -print0 | LC_ALL=C sort -z |
        awk 'BEGIN { RS = "\0"; ORS = "\0" } NR % 7 == 0' |
        xargs -0 -r sh -c 'for f; do printf x >>"$f"; done' sh) ;;
  esac
  sync
}

# One run of one tool on a fresh sweep: appends "seconds peak_kib" to $2.
run_one() {
  local tool=$1 out=$2 ref sweep
  rm -rf "$base/run"
  mkdir -p "$base/run"
  if [ "$shape" = same10k ]; then
    cp -a "$base/src/ref" "$base/run/ref"
    ref=$base/run/ref
    sweep=$base/run/ref
  else
    ref=$base/src/ref
    cp -a "$base/src/sweep" "$base/run/sweep"
    sweep=$base/run/sweep
  fi
  # The copy's write-back is not the tool's.
  sync
  local cmd
  case $tool in
    dupereap) cmd=("$cli" -q --jobs "$(nproc)" "$ref" "$sweep") ;;
    dupereap-j1) cmd=("$cli" -q --jobs 1 "$ref" "$sweep") ;;
    jdupes) cmd=(jdupes -q -r -I -O -d -N "$ref" "$sweep") ;;
  esac
  if [ "$shape" = copy100k ]; then
    # Synced: the erasures' write-back is in the figure.
    /usr/bin/time -f "%e %M" -o "$out" -a sh -c '"$@" >/dev/null; sync' sh "${cmd[@]}" || true
  else
    /usr/bin/time -f "%e %M" -o "$out" -a "${cmd[@]}" >/dev/null || true
  fi
  (cd "$sweep" && find . -type f | wc -l) >"$base/left-$tool"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for shape in $shapes; do
  make_tree "$shape"
  for tool in dupereap dupereap-j1 jdupes; do rm -f "$base/t-$tool"; done
  for ((r = 1; r <= rounds; r++)); do
    for tool in dupereap dupereap-j1 jdupes; do run_one "$tool" "$base/t-$tool"; done
  done
  j=$(awk '{print $1}' "$base/t-jdupes" | median)
  for tool in dupereap dupereap-j1 jdupes; do
    m=$(awk '{print $1}' "$base/t-$tool" | median)
    lo=$(awk '{print $1}' "$base/t-$tool" | sort -n | head -1)
    hi=$(awk '{print $1}' "$base/t-$tool" | sort -n | tail -1)
    peak=$(awk '$2 > m {m = $2} END {print m}' "$base/t-$tool")
    printf '%-9s %-12s median %7.3f s (%s..%s)  %6.2f x jdupes  peak %7d KiB  %s left\n' \
      "$shape" "$tool" "$m" "$lo" "$hi" "$(awk -v a="$m" -v b="$j" 'BEGIN {print a / b}')" "$peak" \
      "$(cat "$base/left-$tool")"
  done
done
rm -rf "$base"
