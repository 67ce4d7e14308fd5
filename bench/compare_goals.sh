#!/bin/bash
# The speed goals' table: on each shape, dupereap-cli (its default jobs,
# --jobs 1 and --jobs $(nproc)), jdupes and rdfind by turns, each on a fresh
# copy of the sweep folder synced before its run; prints for each the median
# wall seconds with their range, the ratio to jdupes' median, the median
# user and system seconds, the largest peak memory and the files left.
#   bench/compare_goals.sh BUILD_DIR ROUNDS [SHAPE...]
# SHAPE (all but small1m by default): copy10k, real, copy100k (synced after
# each run, within the figure, so that the erasures' write-back is in it),
# group10k, same10k (one folder as both sides), small1m (1,000,000 small
# files, for the peak memory: one round whatever ROUNDS says, no --jobs
# variants, each run cut off after SMALL1M_TIMEOUT seconds, 900 by default).
# "real" is a copy of /usr/share with one regular file in seven altered in
# its last byte in the sweep copy.
# TOOLS="dupereap jdupes" runs only some of: dupereap dupereap-j1
# dupereap-jn jdupes rdfind (all by default); dupereap-jN for any other N
# runs --jobs N (TOOLS="dupereap-j1 dupereap-j2 dupereap-j4 dupereap-j8"). CLI and MAKE_BENCH_TREE name
# other programs than BUILD_DIR's.
# The files each tool leaves in the sweep folder (of the last round) are
# compared with the first tool's; a difference, and any reference file
# gone, is reported on standard error. rdfind ranks by argument order but
# also erases files that duplicate each other within one folder, the
# reference folder's included: it gets a fresh copy of the reference folder
# too, so that the tree stays the same for the others. DIFF_DIR keeps the
# differing files' names there, SHAPE-TOOL.diff ("<" the first tool's only).
# Trees go below $TMPDIR: take a quiet folder (other programs' files in a
# folder above the trees make change notices that cost re-reads), and a
# private mount namespace (unshare -m --propagation private) keeps others'
# mounts out.
set -eu
build=${1:?build directory}
rounds=${2:?rounds}
shift 2
shapes=${*:-copy10k real copy100k group10k same10k}
cli=${CLI:-$build/app/cli/dupereap-cli}
make_tree=${MAKE_BENCH_TREE:-$build/bench/make_bench_tree}
all_tools=${TOOLS:-dupereap dupereap-j1 dupereap-jn jdupes rdfind}
base=${TMPDIR:-/tmp}/dupereap-goals
rm -rf "$base"
mkdir -p "$base"

make_tree() {  # make_tree SHAPE: $base/src/{ref,sweep}
  rm -rf "$base/src"
  case $1 in
    copy10k) "$make_tree" copy 10000 "$base/src" >/dev/null ;;
    copy100k) "$make_tree" copy 100000 "$base/src" >/dev/null ;;
    group10k) "$make_tree" group 10000 "$base/src" >/dev/null ;;
    same10k) "$make_tree" tree 10000 "$base/src" >/dev/null ;;
    small1m) "$make_tree" small 1000000 "$base/src" >/dev/null ;;
    real)
      mkdir -p "$base/src"
      cp -a /usr/share "$base/src/ref"
      cp -a "$base/src/ref" "$base/src/sweep"
      (cd "$base/src/sweep" && find . -type f -print0 | LC_ALL=C sort -z |
        awk 'BEGIN { RS = "\0"; ORS = "\0" } NR % 7 == 0' |
        xargs -0 -r sh -c 'for f; do printf x >>"$f"; done' sh) ;;
  esac
  (cd "$base/src/ref" && find . -type f | LC_ALL=C sort) >"$base/ref-files"
  sync
}

# One run of one tool on a fresh sweep: appends "wall peak_kib user system"
# to $base/t-TOOL and lists the files left in $base/left-TOOL.
run_one() {
  local tool=$1 ref sweep
  rm -rf "$base/run"
  mkdir -p "$base/run"
  if [ "$shape" = same10k ]; then
    cp -a "$base/src/ref" "$base/run/ref"
    ref=$base/run/ref
    sweep=$base/run/ref
  else
    ref=$base/src/ref
    [ "$tool" = rdfind ] && cp -a "$base/src/ref" "$base/run/ref" && ref=$base/run/ref
    cp -a "$base/src/sweep" "$base/run/sweep"
    sweep=$base/run/sweep
  fi
  # The copy's write-back is not the tool's.
  sync
  local cmd
  case $tool in
    dupereap) cmd=("$cli" -q "$ref" "$sweep") ;;
    dupereap-j1) cmd=("$cli" -q --jobs 1 "$ref" "$sweep") ;;
    dupereap-jn) cmd=("$cli" -q --jobs "$(nproc)" "$ref" "$sweep") ;;
    dupereap-j[0-9]*) cmd=("$cli" -q --jobs "${tool#dupereap-j}" "$ref" "$sweep") ;;
    jdupes)
      if [ "$shape" = same10k ]; then
        cmd=(jdupes -q -r -d -N "$sweep")
      else
        cmd=(jdupes -q -r -I -O -d -N "$ref" "$sweep")
      fi ;;
    rdfind)
      if [ "$shape" = same10k ]; then
        cmd=(rdfind -deleteduplicates true -makeresultsfile false "$sweep")
      else
        cmd=(rdfind -deleteduplicates true -makeresultsfile false "$ref" "$sweep")
      fi ;;
  esac
  if [ "$shape" = small1m ]; then
    cmd=(timeout "${SMALL1M_TIMEOUT:-900}" "${cmd[@]}")
  fi
  local format="%e %M %U %S"
  if [ "$shape" = copy100k ]; then
    # Synced: the erasures' write-back is in the figure.
    (cd "$base/run" && /usr/bin/time -f "$format" -o "$base/t-$tool" -a \
      sh -c '"$@" >/dev/null; sync' sh "${cmd[@]}") || echo "$shape $tool: exit status $?" >&2
  else
    (cd "$base/run" && /usr/bin/time -f "$format" -o "$base/t-$tool" -a \
      "${cmd[@]}" >/dev/null) || echo "$shape $tool: exit status $?" >&2
  fi
  (cd "$sweep" && find . -type f | LC_ALL=C sort) >"$base/left-$tool"
  if [ "$shape" != same10k ]; then
    local gone
    gone=$( (cd "$ref" && find . -type f | LC_ALL=C sort) | comm -13 - "$base/ref-files" | wc -l)
    [ "$gone" -eq 0 ] || echo "$shape $tool: $gone reference files gone" >&2
  fi
}

col() { awk -v c="$1" '$1 ~ /^[0-9.]+$/ {print $c}' "$2"; }
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for shape in $shapes; do
  tools=$all_tools
  n=$rounds
  if [ "$shape" = small1m ]; then
    tools=$(echo "$all_tools" | tr ' ' '\n' | grep -v -e '-j[0-9n]*$' | tr '\n' ' ')
    n=1
  fi
  make_tree "$shape"
  for tool in $tools; do rm -f "$base/t-$tool"; done
  for ((r = 1; r <= n; r++)); do
    for tool in $tools; do run_one "$tool"; done
  done
  first=${tools%% *}
  j=$(col 1 "$base/t-jdupes" 2>/dev/null | median)
  for tool in $tools; do
    t=$base/t-$tool
    m=$(col 1 "$t" | median)
    lo=$(col 1 "$t" | sort -n | head -1)
    hi=$(col 1 "$t" | sort -n | tail -1)
    printf '%-9s %-12s median %7.3f s (%s..%s)  %5s x jdupes  user %6.2f sys %6.2f  peak %8d KiB  %s left\n' \
      "$shape" "$tool" "$m" "$lo" "$hi" \
      "$(awk -v a="$m" -v b="${j:-0}" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}')" \
      "$(col 3 "$t" | median)" "$(col 4 "$t" | median)" \
      "$(col 2 "$t" | sort -n | tail -1)" "$(wc -l <"$base/left-$tool")"
    if ! cmp -s "$base/left-$first" "$base/left-$tool"; then
      echo "$shape: $tool leaves other files than $first: $(comm -23 "$base/left-$first" "$base/left-$tool" | wc -l) fewer, $(comm -13 "$base/left-$first" "$base/left-$tool" | wc -l) more" >&2
      if [ -n "${DIFF_DIR:-}" ]; then
        mkdir -p "$DIFF_DIR"
        diff "$base/left-$first" "$base/left-$tool" | grep '^[<>]' >"$DIFF_DIR/$shape-$tool.diff" || true
      fi
    fi
  done
done
rm -rf "$base"
