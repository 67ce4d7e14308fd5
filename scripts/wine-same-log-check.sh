#!/usr/bin/env bash
# The Windows tool prints the same log as the Linux tool, and leaves the
# same files: both run on the same trees at the same DOS path, and their
# standard output, exit status and what is left on disk are compared byte
# for byte.
#   scripts/wine-same-log-check.sh LINUX_CLI WINDOWS_CLI_EXE [WINEPREFIX]
#
# Each tree lies at c:\tmp\dupereap-samelog-XXXXXX\... in both worlds: for
# the Linux tool c: is the host's root, so the tree is the host's /tmp/...;
# for the Windows tool under Wine c: is $WINEPREFIX/drive_c, so its copy is
# $WINEPREFIX/drive_c/tmp/... and the tool is given C:\tmp\.... Without a
# WINEPREFIX a fresh one is made (and removed at the end). Standard error
# is not compared: the summary names host paths, which differ.
# DUPEREAP_SAMELOG_KEEP=1 keeps the trees and the logs (in /tmp) for a look.
#
# Names are the Shift-JIS cases (kanji, half-width katakana, a trail byte
# 0x5C, NEC's circled digits, the wave dash U+301C that the DOS view takes
# as the twin of the full-width tilde U+FF5E, CP932's 0x8160, so that the two
# in one folder collide); attributes are those both
# sides read: read-only as the write bits, hidden and system as the
# user.DOSATTRIB extended attribute in the text form the POSIX layer writes
# ("0x2", no trailing NUL; dos/posix/dos_attributes.cpp) and Wine reads.
# Names beginning with "." are left out: Wine shows them hidden whatever
# their attributes say, so --force cannot erase them there (Windows and the
# POSIX layer can).
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 LINUX_CLI WINDOWS_CLI_EXE [WINEPREFIX]" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
for tool in "$linux_cli" "$windows_cli"; do
  [ -f "$tool" ] || { echo "$0: no such program: $tool" >&2; exit 2; }
done
command -v wine >/dev/null || { echo "$0: wine is not installed" >&2; exit 2; }

made_prefix=
if [ $# -eq 3 ]; then
  prefix=$(realpath -m "$3")
else
  prefix=$(mktemp -d /tmp/dupereap-samelog-prefix-XXXXXX)
  made_prefix=1
fi
work=$(mktemp -d /tmp/dupereap-samelog-XXXXXX)
name=$(basename "$work")
wine_work=$prefix/drive_c/tmp/$name
cleanup() {
  if [ -n "${DUPEREAP_SAMELOG_KEEP:-}" ]; then
    echo "kept: $work and $wine_work"
    return
  fi
  chmod -R u+w "$work" "$wine_work" 2>/dev/null
  rm -rf "$work" "$wine_work"
  if [ -n "$made_prefix" ]; then
    WINEPREFIX=$prefix wineserver -k 2>/dev/null
    rm -rf "$prefix" "$prefix.lock"
  fi
}
trap cleanup EXIT

wine_tool() {
  DUPEREAP_WINEPREFIX=$prefix bash "$here/wine-run.sh" "$windows_cli" "$@"
}
# Makes the prefix if it is new, and keeps one Wine server up for all runs.
if ! wine_tool --version >/dev/null 2>&1; then
  echo "$0: the Windows tool does not start under Wine" >&2
  exit 1
fi
WINEPREFIX=$prefix WINEDEBUG=-all wineserver -p 10 </dev/null >/dev/null 2>&1 || true
mkdir -p "$wine_work"

# put FILE BYTES: FILE (below the current folder) holding BYTES.
put() {
  mkdir -p "$(dirname "$1")"
  printf '%s' "$2" >"$1"
}
# dos_attrib FILE VALUE: the hidden and system bits, as the POSIX layer
# stores them (text, no NUL).
dos_attrib() {
  python3 -c 'import os, sys; os.setxattr(sys.argv[1], "user.DOSATTRIB", sys.argv[2].encode())' \
    "$1" "$2"
}

# Each tree: REFERENCE and SWEEP relative to its folder, then its files.
tree_plain() {
  echo "ref sweep"
  put ref/A.TXT "same bytes"
  put ref/B.TXT "12345678"
  put ref/EMPTY.TXT ""
  put ref/sub/D.TXT "deep"
  put sweep/A.TXT "same bytes"
  put sweep/C.TXT "abcdefgh"  # B's size, other bytes
  put sweep/EMPTY.TXT ""
  put sweep/NIL.TXT ""
  put sweep/sub/D.TXT "deep"
  put sweep/sub/deeper/A.TXT "same bytes"
  put sweep/keep/A.TXT "same bytes"
  put sweep/keep/K.TXT "kept"
  put sweep/gone/only/B.TXT "12345678"
  mkdir -p sweep/empty
}
tree_japanese() {
  echo "ref sweep"
  put "ref/資料/報告書.TXT" "report"
  put "ref/ｶﾀｶﾅ.TXT" "kana"
  put "ref/①.TXT" "circled"
  put "ref/～.TXT" "tilde"
  put "ref/表.TXT" "trail byte"
  put "sweep/資料/報告書.TXT" "report"
  put "sweep/資料/別紙.TXT" "other"
  put "sweep/ｶﾀｶﾅ.TXT" "kana"
  put "sweep/①/①.TXT" "circled"
  put "sweep/～.TXT" "tilde"
  put "sweep/波/〜.TXT" "tilde"  # the wave dash, seen as its twin ～
  put "sweep/対/〜.TXT" "kana"   # both twins in one folder: a collision
  put "sweep/対/～.TXT" "tilde"
  put "sweep/ソフト/表.TXT" "trail byte"
  put "sweep/ソフト/予定表.TXT" "trail bytz"
}
tree_attributes() {
  echo "ref sweep"
  put ref/R.TXT "read only"
  put ref/H.TXT "hidden"
  put ref/S.TXT "system"
  put ref/RH.TXT "read only, hidden"
  put ref/A.TXT "archive"
  put ref/RO.TXT "reference read only"
  chmod a-w ref/RO.TXT
  put sweep/R.TXT "read only"
  chmod a-w sweep/R.TXT
  put sweep/H.TXT "hidden"
  dos_attrib sweep/H.TXT 0x2
  put sweep/S.TXT "system"
  dos_attrib sweep/S.TXT 0x4
  put sweep/RH.TXT "read only, hidden"
  dos_attrib sweep/RH.TXT 0x22
  chmod a-w sweep/RH.TXT
  put sweep/A.TXT "archive"
  dos_attrib sweep/A.TXT 0x20
  put sweep/RO.TXT "reference read only"
  put sweep/sub/R.TXT "read only"
  chmod a-w sweep/sub/R.TXT
}
tree_nested() {  # the reference folder inside the sweep folder
  echo "sweep/ref sweep"
  put sweep/ref/A.TXT "alpha"
  put sweep/ref/B.TXT "beta"
  put sweep/ref/B2.TXT "beta"
  put sweep/ref/in/A.TXT "alpha"
  put sweep/A.TXT "alpha"
  put sweep/x/B.TXT "beta"
  put sweep/x/C.TXT "gamma"
  put sweep/C.TXT "gamma"
}
tree_same() {  # one folder on both sides
  echo "both both"
  put both/A.TXT "one"
  put both/B.TXT "one"
  put both/sub/A.TXT "one"
  put both/sub/C.TXT "two"
  put both/D.TXT "two"
}
tree_missing() {  # no sweep folder: misuse, nothing printed
  echo "ref nowhere"
  put ref/A.TXT "one"
}
trees=(plain japanese attributes nested same missing)
option_sets=(
  ""
  "--force --remove-empty-folders"
  "--no-reference-subfolders --no-sweep-subfolders"
  "--dry-run --force --remove-empty-folders"
  "--jobs 4 --no-sweep-subfolders --force"
)

# What a tree holds: each entry's type, mode and bytes, by its path.
snapshot() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while IFS= read -r p; do
    if [ -d "$p" ]; then
      echo "$(stat -c %A "$p") $p"
    else
      echo "$(stat -c %A "$p") $p $(sha1sum <"$p" | cut -c1-40)"
    fi
  done)
}

# The host path as the Windows tool is given it: the same place below c:.
windows_path() {
  local relative=${1#"$work"/}
  echo "C:\\tmp\\$name\\${relative//\//\\}"
}

# check_run TREE N: runs both tools on a fresh copy of TREE with option set
# N; what differs goes to the run's report (left empty when all agrees).
check_run() {
  local tree=$1 n=$2 options id linux_tree wine_tree out
  local linux_status windows_status expected_status
  read -r ref_rel sweep_rel <"$work/stage/$tree.folders"
  read -r -a options <<<"${option_sets[$n]}"
  id=$tree-$n
  linux_tree=$work/run/$id
  wine_tree=$wine_work/run/$id
  out=$work/out/$id
  mkdir -p "$linux_tree" "$wine_tree" "$out"
  # Copies keep the modes and the extended attributes.
  cp -a "$work/stage/$tree/." "$linux_tree/"
  cp -a "$work/stage/$tree/." "$wine_tree/"
  "$linux_cli" "${options[@]}" "$linux_tree/$ref_rel" "$linux_tree/$sweep_rel" \
    >"$out/linux.log" 2>"$out/linux.err"
  linux_status=$?
  wine_tool "${options[@]}" "$(windows_path "$linux_tree/$ref_rel")" \
    "$(windows_path "$linux_tree/$sweep_rel")" \
    >"$out/windows.log" 2>"$out/windows.err"
  windows_status=$?
  snapshot "$linux_tree" >"$out/linux.tree"
  snapshot "$wine_tree" >"$out/windows.tree"
  {
    # Two tools that both fail agree on nothing worth knowing: each tree
    # but the misuse is one the run completes (3: completed, with
    # duplicates it could not erase, as hidden ones without --force).
    expected_status="0 3"
    [ "$tree" = missing ] && expected_status=2
    case " $expected_status " in
      *" $linux_status "*) ;;
      *) echo "== $tree ${options[*]:-(no options)}: exit status $linux_status on Linux," \
           "not ${expected_status// / or }" ;;
    esac
    if ! cmp -s "$out/linux.log" "$out/windows.log"; then
      echo "== $tree ${options[*]:-(no options)}: the logs differ"
      diff -u --label linux --label windows "$out/linux.log" "$out/windows.log"
    fi
    if [ "$linux_status" != "$windows_status" ]; then
      echo "== $tree ${options[*]:-(no options)}: exit status $linux_status on Linux," \
        "$windows_status on Windows"
    fi
    if ! cmp -s "$out/linux.tree" "$out/windows.tree"; then
      echo "== $tree ${options[*]:-(no options)}: the trees left differ"
      diff -u --label linux --label windows "$out/linux.tree" \
        "$out/windows.tree"
    fi
  } >"$out/report"
  if [ -s "$out/report" ]; then
    {
      echo "-- standard error, Linux:"
      cat "$out/linux.err"
      echo "-- standard error, Windows:"
      grep -v '^wine: ' "$out/windows.err"
    } >>"$out/report"
  fi
}

for tree in "${trees[@]}"; do
  mkdir -p "$work/stage/$tree"
  (cd "$work/stage/$tree" && "tree_$tree") >"$work/stage/$tree.folders"
done
# One tree at a time each, the trees side by side: a run under Wine spends
# most of its time starting.
for tree in "${trees[@]}"; do
  (for n in "${!option_sets[@]}"; do check_run "$tree" "$n"; done) &
done
wait
runs=0
failures=0
for tree in "${trees[@]}"; do
  for n in "${!option_sets[@]}"; do
    runs=$((runs + 1))
    report=$work/out/$tree-$n/report
    if [ ! -f "$report" ] || [ -s "$report" ]; then
      failures=$((failures + 1))
      if [ -f "$report" ]; then cat "$report"; else echo "== $tree-$n: not run"; fi
    fi
  done
done

if [ "$failures" -ne 0 ]; then
  echo "same log: $failures of $runs runs differ between Linux and Windows"
  exit 1
fi
echo "same log: all $runs runs agree between Linux and Windows"
