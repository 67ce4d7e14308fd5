#!/bin/bash
# Runs dupereap-cli, jdupes and rmlint on the same benchmark tree, each on a
# fresh copy of the sweep folder, and checks that they leave the same files.
#   bench/compare_tools.sh BUILD_DIR SHAPE N
# SHAPE: copy (a tenth changed), small (the same, 16..1024-byte files),
# group (N same-size 4 KiB files a side, all different), same (one tree of
# N files given as both folders).
# Prints one line per tool: seconds, peak memory (KiB), files left.
# TOOLS="dupereap jdupes" limits the tools run (all three by default).
set -eu
build=${1:?build directory}
shape=${2:?shape}
n=${3:?file count}
base=${TMPDIR:-/tmp}/dupereap-compare-$shape-$n
work=$base/$shape-$n
rm -rf "$base"
mkdir -p "$work"
case $shape in
  copy | small | group) "$build/bench/make_bench_tree" "$shape" "$n" "$work/src" >/dev/null ;;
  same) "$build/bench/make_bench_tree" tree "$n" "$work/src" >/dev/null ;;
  *) echo "unknown shape $shape" >&2; exit 2 ;;
esac
sync

# A fresh run folder: ref (shared, never changed by the tools) and sweep.
prepare() {
  rm -rf "$work/run"
  mkdir -p "$work/run"
  if [ "$shape" = same ]; then
    cp -a "$work/src/ref" "$work/run/ref"
    ref=$work/run/ref
    sweep=$work/run/ref
  else
    ln -s "$work/src/ref" "$work/run/ref-link"
    ref=$work/src/ref
    cp -a "$work/src/sweep" "$work/run/sweep"
    sweep=$work/run/sweep
  fi
  sync
}

left() { (cd "$sweep" && find . -type f | LC_ALL=C sort); }

timed() {  # timed OUTFILE command...: appends "seconds peak_kib"
  local out=$1
  shift
  /usr/bin/time -f "%e %M" -o "$out" -a "$@"
}

report() {
  local tool=$1 times=$2
  local secs peak
  secs=$(awk '{s += $1} END {printf "%.3f", s}' "$times")
  peak=$(awk '$2 > m {m = $2} END {print m}' "$times")
  left >"$work/left-$tool"
  printf '%-10s %-6s %8s  %9s s  %9s KiB  %8s left\n' "$shape" "$n" "$tool" \
    "$secs" "$peak" "$(wc -l <"$work/left-$tool")"
}

tools=${TOOLS:-dupereap jdupes rmlint}
wants() { case " $tools " in *" $1 "*) return 0 ;; esac; return 1; }

if wants dupereap; then
prepare
rm -f "$work/t-dupereap"
timed "$work/t-dupereap" "$build/app/cli/dupereap-cli" "$ref" "$sweep" \
  >"$work/dupereap.log" || echo "dupereap-cli exit status $?" >&2
report dupereap "$work/t-dupereap"
fi

if wants jdupes; then
prepare
rm -f "$work/t-jdupes"
timed "$work/t-jdupes" jdupes -q -r -I -O -d -N "$ref" "$sweep" >/dev/null ||
  echo "jdupes exit status $?" >&2
report jdupes "$work/t-jdupes"
fi

if wants rmlint; then
prepare
rm -f "$work/t-rmlint"
(cd "$work/run" &&
  timed "$work/t-rmlint" rmlint "$sweep" // "$ref" -k -m \
    -o sh:"$work/run/rmlint.sh" >/dev/null &&
  timed "$work/t-rmlint" sh "$work/run/rmlint.sh" -d -x >/dev/null) ||
  echo "rmlint exit status $?" >&2
report rmlint "$work/t-rmlint"
fi

for tool in jdupes rmlint; do
  wants dupereap && wants $tool || continue
  if ! cmp -s "$work/left-dupereap" "$work/left-$tool"; then
    echo "$shape $n: $tool leaves other files than dupereap-cli:" \
      "$(diff "$work/left-dupereap" "$work/left-$tool" | grep -c '^[<>]') differ" >&2
  fi
done
rm -rf "$base"
