#!/bin/sh
# Times dupereap-cli on the benchmark trees.
#   bench/run_cli_bench.sh BUILD_DIR [FILES]
# Needs a work folder whose host path has a DOS form (plain lower-case names).
set -eu
build=${1:?build directory}
files=${2:-10000}
work=${TMPDIR:-/tmp}/dupereap-cli-bench
rm -rf "$work"
"$build/bench/make_bench_tree" copy "$files" "$work"
start=$(date +%s.%N)
status=0
"$build/app/cli/dupereap-cli" "$work/ref" "$work/sweep" >"$work.log" || status=$?
end=$(date +%s.%N)
echo "exit status $status, $(grep -c 'を削除しました' "$work.log") erased"
echo "$files files: $(echo "$end - $start" | bc) s," \
  "$(echo "$files / ($end - $start)" | bc) files/s"
rm -rf "$work" "$work.log"
