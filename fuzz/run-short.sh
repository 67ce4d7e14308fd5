#!/usr/bin/env bash
# Runs every fuzz target for SECONDS seconds on a copy of its seed corpus,
# after replaying its regression inputs. Exits non-zero on any finding; the
# finding's input is kept in the temporary folder named in the output.
#   bash fuzz/run-short.sh BUILD_DIR SECONDS
set -uo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS" >&2
  exit 2
fi
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
targets=(text_rules_fuzzer cp932_fuzzer dos_view_fuzzer)
work=$(mktemp -d "${TMPDIR:-/tmp}/dupereap-fuzz-XXXXXX")

failed=0
pids=()
for t in "${targets[@]}"; do
  bin=$build/fuzz/$t
  if [ ! -x "$bin" ]; then
    echo "$t: not built ($bin missing)" >&2
    failed=1
    continue
  fi
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$here/corpus/$t"/* "$work/$t/corpus/" 2>/dev/null || true
  (
    # The DOS view target builds its trees under TMPDIR; keep them in here.
    mkdir -p "$work/$t/tmp"
    export TMPDIR="$work/$t/tmp"
    regressions=("$here/regressions/$t"/*)
    if [ -e "${regressions[0]}" ]; then
      if ! "$bin" -artifact_prefix="$work/$t/artifacts/" "${regressions[@]}" \
          >"$work/$t/regressions.log" 2>&1; then
        echo "$t: a regression input fails again" >&2
        exit 1
      fi
    fi
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
      "$work/$t/corpus" >"$work/$t/fuzz.log" 2>&1
  ) &
  pids+=("$t:$!")
done

for entry in "${pids[@]}"; do
  t=${entry%%:*}
  if wait "${entry#*:}"; then
    echo "$t: $(grep -E '^#[0-9]+.*DONE' "$work/$t/fuzz.log" | tail -1)"
  else
    failed=1
    echo "$t: FINDING (log and input in $work/$t)" >&2
    tail -n 40 "$work/$t/regressions.log" "$work/$t/fuzz.log" >&2 2>/dev/null
    ls "$work/$t/artifacts" >&2
  fi
done

if [ "$failed" -eq 0 ]; then
  rm -rf "$work"
else
  echo "fuzz findings kept in $work" >&2
fi
exit "$failed"
