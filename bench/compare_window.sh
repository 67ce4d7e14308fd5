#!/bin/bash
# Runs the window's run (window_bench, the real Form1 started by a press of
# 開始) and dupereap-cli by turns on one tree made by make_bench_tree,
# each on a fresh copy of the sweep folder, without sync.
#   bench/compare_window.sh BUILD_DIR N [ROUNDS]
# SHAPE=copy (the default: N files, a tenth changed) or SHAPE=one (N copies
# of one reference file); MAKE_BENCH_TREE names another build's
# make_bench_tree (one that has the shape).
# The window runs on the X server of $DISPLAY, else on one xvfb-run starts
# for it, or on the platform QT_QPA_PLATFORM names. WINDOW_BENCH and CLI
# name other programs than BUILD_DIR's (an older build's, say); CLI_ARGS
# go before the tool's folders (CLI_ARGS="--jobs 1", say).
# Prints one line per run (wall seconds, processor seconds of all the
# program's threads, files left), then the medians and their ratios; files
# left that differ between the two are reported on standard error. On a
# loaded machine the processor seconds tell more than the wall seconds.
set -eu
build=${1:?build directory}
n=${2:?file count}
rounds=${3:-3}
window_bench=${WINDOW_BENCH:-$build/bench/window_bench}
cli=${CLI:-$build/app/cli/dupereap-cli}
shape=${SHAPE:-copy}
make_tree=${MAKE_BENCH_TREE:-$build/bench/make_bench_tree}
read -r -a cli_args <<<"${CLI_ARGS:-}"
base=${TMPDIR:-/tmp}/dupereap-window-$shape-$n
rm -rf "$base"
mkdir -p "$base"
"$make_tree" "$shape" "$n" "$base" >/dev/null
copy=$base/sweep-run

window() {
  if [ -n "${QT_QPA_PLATFORM:-}" ] || [ -n "${DISPLAY:-}" ]; then
    "$window_bench" "$@"
  else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$window_bench" "$@"
  fi
}

now() { date +%s%N; }
left() { (cd "$copy" && find . -type f | LC_ALL=C sort); }

: >"$base/times-cli"
: >"$base/times-window"
: >"$base/cpu-cli"
: >"$base/cpu-window"
for r in $(seq "$rounds"); do
  for tool in cli window; do
    rm -rf "$copy"
    cp -a "$base/sweep" "$copy"
    if [ "$tool" = cli ]; then
      start=$(now)
      /usr/bin/time -f "%U %S" -o "$base/cpu.txt" \
        "$cli" "${cli_args[@]}" "$base/ref" "$copy" >/dev/null 2>&1 ||
        echo "dupereap-cli exit status $?" >&2
      secs=$(awk -v a="$start" -v b="$(now)" 'BEGIN {printf "%.3f", (b - a) / 1e9}')
      cpu=$(awk '{printf "%.3f", $1 + $2}' "$base/cpu.txt")
    else
      out=$(window "$base/ref" "$copy" 2>/dev/null) ||
        echo "window_bench exit status $?: $out" >&2
      secs=$(echo "$out" | awk '/^window / {print $2}')
      cpu=$(echo "$out" | awk '/^window / {print $4}')
    fi
    echo "$secs" >>"$base/times-$tool"
    echo "$cpu" >>"$base/cpu-$tool"
    left >"$base/left-$tool"
    printf 'round %s: %-6s %7s s wall, %7s s processor, %s left\n' "$r" "$tool" \
      "$secs" "$cpu" "$(wc -l <"$base/left-$tool")"
  done
  cmp -s "$base/left-cli" "$base/left-window" ||
    echo "round $r: the window leaves other files than dupereap-cli" >&2
done

median() { sort -n "$1" | awk '{v[NR] = $1} END {m = int((NR + 1) / 2); print v[m]}'; }
ratio() { awk -v w="$1" -v c="$2" 'BEGIN {printf "%.2f", w / c}'; }
c=$(median "$base/times-cli")
w=$(median "$base/times-window")
cc=$(median "$base/cpu-cli")
cw=$(median "$base/cpu-window")
echo "$shape $n, $rounds rounds (medians): wall dupereap-cli $c s, window $w s," \
  "window/cli $(ratio "$w" "$c"); processor dupereap-cli $cc s, window $cw s," \
  "window/cli $(ratio "$cw" "$cc")"
rm -rf "$base"
