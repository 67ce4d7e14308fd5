#!/usr/bin/env bash
# Checks that every source includes only headers of the layers it may use,
# and only the system headers its layer may: the engine neither Qt nor
# POSIX, nothing below the controls Qt. The build enforces the first rule
# too (each target's include root holds only the headers it may use); this
# check also covers files no target builds here and names the line.
#   bash scripts/check-layers.sh [SOURCE_DIR]
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Layer of a file: the longest of these folders that holds it.
layers=(text dos dos/view dos/posix dos/win32 dos/testing folders engine engine/testing
        ui/vcl ui/vcl/testing app/cli app/window bench fuzz packaging)

# What each layer may include, itself included.
declare -A uses
uses[text]="text"
uses[dos]="${uses[text]} dos"
uses[dos/view]="${uses[dos]} dos/view"
uses[dos/posix]="${uses[dos/view]} dos/posix"
uses[dos/win32]="${uses[dos]} dos/win32"
uses[dos/testing]="${uses[dos/posix]} dos/win32 dos/testing"
uses[folders]="${uses[dos]} folders"
uses[engine]="${uses[folders]} engine"
uses[engine/testing]="${uses[engine]} dos/view dos/posix dos/win32 dos/testing engine/testing"
uses[ui/vcl]="${uses[folders]} ui/vcl"
uses[ui/vcl/testing]="${uses[ui/vcl]} ui/vcl/testing"
uses[app/cli]="${uses[engine]} dos/view dos/posix dos/win32 app/cli"
uses[app/window]="${uses[engine]} ui/vcl dos/view dos/posix dos/win32 app/window"
uses[bench]="${uses[engine/testing]} bench"
uses[fuzz]="${uses[dos/posix]} fuzz"
uses[packaging]="${uses[ui/vcl]}"

# What a layer's tests (and test fixtures) may include besides: the test
# helpers below them.
declare -A test_uses
test_uses[dos/view]="dos/posix dos/testing"
test_uses[dos/posix]="dos/testing"
test_uses[dos/win32]="dos/testing"
test_uses[folders]="dos/view dos/posix dos/testing"
test_uses[engine]="${uses[engine/testing]}"
test_uses[ui/vcl]="ui/vcl/testing"
test_uses[app/window]="dos/testing"

# System headers a layer may not include (extended regular expressions).
qt='<Q[A-Za-z]*>'
posix='<(unistd|fcntl|dirent|iconv|pthread|poll|termios)\.h>|<(sys|linux|asm)/'
declare -A forbidden
# The tool needs no Qt: its trash is the POSIX layer's own.
for l in text dos dos/view dos/posix dos/win32 dos/testing folders engine engine/testing \
         app/cli bench fuzz; do
  forbidden[$l]=$qt
done
forbidden[engine]="$qt|$posix"
forbidden[folders]="$qt|$posix"
# The Win32 layer uses the Windows API, never POSIX; POSIX layers never it.
win32='<(windows|winioctl|shellapi|io)\.h>'
forbidden[dos/win32]="$qt|$posix"
forbidden[dos/posix]="$qt|$win32"
forbidden[dos/view]="$qt|$win32"
forbidden[engine]="$qt|$posix|$win32"
forbidden[folders]="$qt|$posix|$win32"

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
  case $file in *_test.cpp | *_fixture.h) allowed+="${test_uses[$layer]:-} " ;; esac
  deny=${forbidden[$layer]:-}
  case $file in *_test.cpp | *_fixture.h) deny=$qt
                            [[ $layer == ui/vcl* || $layer == app/window ]] && deny="" ;;
  esac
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
