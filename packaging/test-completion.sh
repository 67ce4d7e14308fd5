#!/usr/bin/env bash
# Checks the bash completion of dupereap-cli: sources it in a bash without
# start-up files, asks its completion function as bash would (COMP_WORDS,
# COMP_CWORD) and compares the words it offers.
#
#   test-completion.sh COMPLETION_FILE DUPEREAP_CLI
#
# DUPEREAP_CLI is the built tool: every long option its --help lists must
# complete, so that a new option is not left out of the completion.
set -euo pipefail

completion=$(realpath "$1")
cli=$(realpath "$2")
work=$(mktemp -d /tmp/dupereap-completion-test.XXXXXX)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/alpha dir" "$work/alps" "$work/-dashed"
touch "$work/alfile"

failures=0
# expect WORDS... = OFFERED...: completing the last of WORDS, in the test's
# folder, offers exactly OFFERED, in any order.
expect() {
  local words=() offered=()
  while [ "$1" != "=" ]; do words+=("$1"); shift; done
  shift
  offered=("$@")
  local got want
  got=$(cd "$work" && bash --norc --noprofile -c '
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    _dupereap_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" "${words[@]}" | sort)
  want=$(printf '%s\n' "${offered[@]}" | sed '/^$/d' | sort)
  if [ "$got" != "$want" ]; then
    echo "FAIL: completing '${words[*]}'"
    echo "  offered: ${got//$'\n'/ | }"
    echo "  wanted:  ${want//$'\n'/ | }"
    failures=$((failures + 1))
  fi
}

expect dupereap-cli --f = --force
expect dupereap-cli --no-s = --no-sweep-subfolders
expect dupereap-cli --no- = --no-reference-subfolders --no-sweep-subfolders
expect dupereap-cli --ver = --verbose --version
# Folders only, names with spaces whole; files are not offered.
expect dupereap-cli "$work/al" = "$work/alpha dir" "$work/alps"
expect dupereap-cli --force "$work/alpha dir" "$work/alp" = "$work/alpha dir" "$work/alps"
# The number after --jobs, and after "--" a folder even if it starts with "-".
expect dupereap-cli --jobs "" =
expect dupereap-cli -j "" =
expect dupereap-cli -- -da = -dashed
expect dupereap-cli al = "alpha dir" alps

# Every long option of --help completes from "--".
all=$(bash --norc --noprofile -c '
  source "$1"; COMP_WORDS=(dupereap-cli --); COMP_CWORD=1
  _dupereap_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion")
for option in $("$cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u); do
  grep -qx -- "$option" <<<"$all" ||
    { echo "FAIL: --help lists $option, which does not complete"; failures=$((failures + 1)); }
done

[ "$failures" -eq 0 ] || exit 1
echo PASS
