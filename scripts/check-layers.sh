#!/usr/bin/env bash
# Checks that every source includes only headers of the layers it may use,
# and only the system headers its layer may: the engine neither Qt nor
# POSIX, nothing below the controls Qt, as the layer map cmake/layers.txt
# says. The build enforces the first rule too, from the same map (each
# target's include root holds only the headers it may use); this check also
# covers files no target builds here and names the line.
#   bash scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# The layer map, from cmake/layers.txt (its first lines tell the format).
map=cmake/layers.txt
layers=()
declare -A direct_uses test_uses header_group forbids test_forbids stands_for
while IFS= read -r line; do
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  if ! [[ $line =~ ^([a-z-]+)[[:space:]]+([^:[:space:]]+):[[:space:]]*(.*)$ ]]; then
    echo "$map: not a line of the map: $line" >&2
    exit 2
  fi
  kind=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]} words=${BASH_REMATCH[3]}
  case $kind in
    uses) layers+=("$name"); direct_uses[$name]=$words ;;
    tests) test_uses[$name]=$words ;;
    host) ;;  # the build's choice; the check covers both hosts' sources
    # A layer implementing another's headers includes its own by that
    # layer's names.
    as) stands_for[$name]=$words ;;
    headers) header_group[$name]=$words ;;
    forbids) forbids[$name]=$words ;;
    # "*" would read as every element of the array: kept under another key.
    test-forbids) [ "$name" = "*" ] && name=every-layer
                  test_forbids[$name]=$words ;;
    *) echo "$map: unknown kind $kind" >&2; exit 2 ;;
  esac
done <"$map"

# What each layer may include: the layers it names, each bringing what it
# may use in turn.
declare -A uses
for layer in "${layers[@]}"; do
  declare -A reached=([$layer]=1)
  todo=(${direct_uses[$layer]})
  all=" "
  while [ ${#todo[@]} -gt 0 ]; do
    next=${todo[0]}
    todo=("${todo[@]:1}")
    [[ -v direct_uses[$next] ]] || { echo "$map: $layer uses $next, no layer" >&2; exit 2; }
    [[ $all == *" $next "* ]] || all+="$next "
    [[ -v reached[$next] ]] && continue
    reached[$next]=1
    todo+=(${direct_uses[$next]})
  done
  unset reached
  uses[$layer]=$all
done

# The regular expression of the system headers named by group.
header_pattern() {
  local group pattern=""
  for group in $1; do
    [[ -v header_group[$group] ]] || { echo "$map: no header group $group" >&2; exit 2; }
    pattern+="${pattern:+|}${header_group[$group]}"
  done
  echo "$pattern"
}
declare -A forbidden test_forbidden
for layer in "${layers[@]}"; do
  forbidden[$layer]=$(header_pattern "${forbids[$layer]:-}")
  if [[ -v test_forbids[$layer] ]]; then
    test_forbidden[$layer]=$(header_pattern "${test_forbids[$layer]}")
  else
    test_forbidden[$layer]=$(header_pattern "${test_forbids[every-layer]:-}")
  fi
done

layer_of() {
  local f=$1 best=""
  for l in "${layers[@]}"; do
    case $f in "$l"/*) [ ${#l} -gt ${#best} ] && best=$l ;; esac
  done
  echo "$best"
}

failures=0
while IFS= read -r file; do
  layer=$(layer_of "$file")
  [ -n "$layer" ] || continue
  allowed=" ${uses[$layer]} "
  case $file in *_test.cpp | *_fixture.h | *_fixture.cpp) allowed+="${test_uses[$layer]:-} " ;; esac
  deny=${forbidden[$layer]}
  case $file in *_test.cpp | *_fixture.h | *_fixture.cpp) deny=${test_forbidden[$layer]} ;; esac
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\"\<][^\"\>]*[\"\>]) ]] || continue
    header=${BASH_REMATCH[1]}
    if [[ $header == \"* ]]; then
      path=${header:1:-1}
      target=$(layer_of "$path")
      if [ -z "$target" ]; then
        echo "$file:$n: $header is in no layer" >&2
        failures=$((failures + 1))
      elif [[ -v stands_for[$layer] ]] && [ "$target" = "${stands_for[$layer]}" ]; then
        own=$layer/${path#"$target"/}
        if [ ! -f "$own" ]; then
          echo "$file:$n: $header names no header of layer $layer ($own)" >&2
          failures=$((failures + 1))
        fi
      elif [[ $allowed != *" $target "* ]]; then
        echo "$file:$n: layer $layer may not include $header (layer $target)" >&2
        failures=$((failures + 1))
      fi
    elif [ -n "$deny" ] && [[ $header =~ $deny ]]; then
      echo "$file:$n: layer $layer may not include the system header $header" >&2
      failures=$((failures + 1))
    fi
  done <"$file"
done < <(git ls-files --cached --others --exclude-standard "*.cpp" "*.h" 2>/dev/null || find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||')

if [ "$failures" -gt 0 ]; then
  echo "layer check: $failures include(s) across layers" >&2
  exit 1
fi
echo "layer check: every include within its layers"
