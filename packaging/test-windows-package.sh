#!/usr/bin/env bash
# Builds the Windows packages of a cross build (the zip and the NSIS
# installer), checks what the zip holds and runs its tool, then installs the
# installer silently under Wine, checks the installed files, the Add/Remove
# Programs entry and the installed tool (its version, and a sweep of a real
# folder) and, in a build with the window, the installed dupereap.exe (its
# version) and its Start menu entry, uninstalls it silently in place (_?=) and checks what is left,
# and installs and uninstalls it once more the way Add/Remove Programs
# does, after which nothing of it may be left.
#
#   test-windows-package.sh BUILD_DIR [--version X.Y.Z]
#
# Everything happens in BUILD_DIR/package-test: the packages, the unpacked
# zip and a Wine prefix of its own, made afresh on every run (removed again
# when all passed), so that neither the user's Wine nor the prefix the test
# programs run in (scripts/wine-run.sh) takes part.
#
# Exit 0: passed; 1: failed; 77: skipped (no Wine, no cpack).
set -euo pipefail

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

build_dir=""
version=""
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    -*) fail "unknown option $1" ;;
    *) build_dir="$1"; shift ;;
  esac
done
[ -n "$build_dir" ] || fail "usage: $0 BUILD_DIR [--version X.Y.Z]"
build_dir=$(cd "$build_dir" && pwd)
[ -f "$build_dir/CPackConfig.cmake" ] ||
  fail "$build_dir has no CPackConfig.cmake (configure it first)"
if [ -z "$version" ]; then
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build_dir/CMakeCache.txt")
fi
for tool in cpack cmake wine wineboot wineserver winepath; do
  command -v "$tool" >/dev/null || skip "$tool is not available"
done

work="$build_dir/package-test"
export WINEPREFIX="$work/wineprefix"
export WINEDEBUG=-all
# No .NET or Gecko installer prompts, no menu entries on the host desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

passed=0
cleanup() {
  local status=$?
  set +e
  # Only this test's own prefix: its wineserver and whatever still runs in it.
  [ -d "$WINEPREFIX" ] && wineserver -k 2>/dev/null
  [ "$passed" -eq 1 ] && rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
rm -rf "$work"
mkdir -p "$work"

step "Building the packages"
(cd "$build_dir" && cpack -G "ZIP;NSIS" -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
base="dupereap-$version-win64"
zip="$work/cpack/$base.zip"
installer="$work/cpack/$base.exe"
[ -f "$zip" ] || fail "cpack made no $base.zip"
[ -f "$installer" ] || fail "cpack made no $base.exe"
echo "$base.zip, $base.exe"

expected=(dupereap-cli.exe LICENSE.txt README.txt)
# A build with the window packages dupereap.exe too, with a Start menu entry.
window=0
if [ -f "$build_dir/app/window/dupereap.exe" ]; then
  window=1
  expected=(dupereap.exe "${expected[@]}")
fi

step "The zip holds ${expected[*]}"
listing=$(cd "$work" && cmake -E tar tf "$zip")
echo "$listing"
for name in "${expected[@]}"; do
  grep -qx "$base/$name" <<<"$listing" || fail "the zip lacks $base/$name"
done
[ "$(grep -vc '/$' <<<"$listing")" -eq ${#expected[@]} ] ||
  fail "the zip holds other files than ${expected[*]}"

# The tool's version line, without the console's carriage return.
version_of() { wine "$1" --version 2>&1 | tr -d '\r'; }

step "A fresh Wine prefix"
wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log"; fail "wineboot failed"; }
wineserver -w

step "The unpacked zip's dupereap-cli.exe --version"
mkdir -p "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
said=$(version_of "$work/unzipped/$base/dupereap-cli.exe")
[ "$said" = "dupereap-cli $version" ] || fail "it said '$said', not 'dupereap-cli $version'"
echo "$said"

program_files="$WINEPREFIX/drive_c/Program Files"
installed="$program_files/DUPEREAP"
# The all-users Start menu: where a per-machine installation puts its entry.
start_menu="$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/DUPEREAP"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\DUPEREAP'

step "Silent install (/S)"
wine "$installer" /S || fail "the installer exited $?"
wineserver -w
for name in "${expected[@]}" Uninstall.exe; do
  [ -f "$installed/$name" ] || fail "Program Files\\DUPEREAP\\$name is not installed"
done
ls "$installed"
[ ! -e "$program_files (x86)/DUPEREAP" ] || fail "installed into Program Files (x86)"
[ -f "$start_menu/Uninstall.lnk" ] ||
  fail "no Uninstall entry in the all users' Start menu (not installed per machine?)"
if [ "$window" -eq 1 ]; then
  [ -f "$start_menu/DUPEREAP.lnk" ] ||
    fail "no DUPEREAP entry for the window in the all users' Start menu"
  ls "$start_menu"
fi

step "Registered in Add/Remove Programs"
wine reg query "$uninstall_key" >"$work/key.txt" 2>&1 ||
  { cat "$work/key.txt"; fail "no $uninstall_key"; }
tr -d '\r' <"$work/key.txt" >"$work/key-lf.txt"
grep -q "DisplayName.*REG_SZ *DUPEREAP $version\$" "$work/key-lf.txt" ||
  { cat "$work/key-lf.txt"; fail "DisplayName is not DUPEREAP $version"; }
grep -qF 'UninstallString    REG_SZ    "C:\Program Files\DUPEREAP\Uninstall.exe"' \
  "$work/key-lf.txt" || { cat "$work/key-lf.txt"; fail "UninstallString is not the uninstaller"; }

step "The installed dupereap-cli.exe --version"
said=$(version_of "$installed/dupereap-cli.exe")
[ "$said" = "dupereap-cli $version" ] || fail "it said '$said', not 'dupereap-cli $version'"
echo "$said"

if [ "$window" -eq 1 ]; then
  step "The installed dupereap.exe --version"
  said=$(version_of "$installed/dupereap.exe")
  [ "$said" = "dupereap $version" ] || fail "it said '$said', not 'dupereap $version'"
  echo "$said"
fi

step "The installed dupereap-cli.exe sweeps a real folder"
sweep_root="$WINEPREFIX/drive_c/dupereap-sweep"
mkdir -p "$sweep_root/ref" "$sweep_root/sweep"
echo "same bytes" >"$sweep_root/ref/a.txt"
echo "same bytes" >"$sweep_root/sweep/b.txt"
echo "other bytes" >"$sweep_root/sweep/c.txt"
status=0
wine "$installed/dupereap-cli.exe" 'C:\dupereap-sweep\ref' 'C:\dupereap-sweep\sweep' \
  >"$work/run.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/run.txt"; fail "the sweep exited $status"; }
[ ! -e "$sweep_root/sweep/b.txt" ] || { cat "$work/run.txt"; fail "the duplicate was not erased"; }
if [ ! -e "$sweep_root/sweep/c.txt" ] || [ ! -e "$sweep_root/ref/a.txt" ]; then
  cat "$work/run.txt"
  fail "a file that is no duplicate went"
fi
status=0
wine "$installed/dupereap-cli.exe" 'C:\dupereap-sweep\ref' 'C:\dupereap-sweep\missing' \
  >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a missing sweep folder exited $status, not 2"
echo "erased the duplicate, kept the rest; a missing folder exits 2"

# An NSIS uninstaller copies itself to the temporary folder, starts the copy
# and returns at once; with _?= it runs where it lies and returns when done,
# which leaves only itself (it cannot erase its own file). _?= takes the rest
# of the command line unquoted, which a batch line passes as written (an
# argument of wine would be quoted for its space, and the uninstaller would
# not take it).
step "Silent uninstall (/S _?=), waited for"
printf '"C:\\Program Files\\DUPEREAP\\Uninstall.exe" /S _?=C:\\Program Files\\DUPEREAP\r\n' \
  >"$work/uninstall.bat"
wine cmd /c "$(winepath -w "$work/uninstall.bat")" >"$work/uninstall.log" 2>&1 ||
  { cat "$work/uninstall.log"; fail "the uninstaller exited $?"; }
# Nothing else may still be at work in the prefix: what is checked next is
# the uninstaller's own doing, not a copy's that returned early.
wineserver -w
for name in "${expected[@]}"; do
  [ ! -e "$installed/$name" ] || fail "Program Files\\DUPEREAP\\$name is still there"
done
left=$(ls -A "$installed" 2>/dev/null || true)
[ "$left" = Uninstall.exe ] ||
  fail "Program Files\\DUPEREAP holds '$left', not the uninstaller alone (_?= not taken?)"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "$uninstall_key is still registered"
fi
[ ! -e "$start_menu" ] || fail "the Start menu folder DUPEREAP is still there"
echo "only the uninstaller itself is left, as _?= leaves it"

# What Add/Remove Programs runs: the registered UninstallString, /S added,
# whose copy in the temporary folder erases the folder, itself included.
step "Install again, then the registered uninstaller (/S) erases everything"
wine "$installer" /S || fail "the installer exited $?"
wineserver -w
for name in "${expected[@]}"; do
  [ -f "$installed/$name" ] || fail "the second installation put no $name"
done
wine "$installed/Uninstall.exe" /S || fail "the uninstaller exited $?"
wineserver -w
[ ! -e "$installed" ] || fail "Program Files\\DUPEREAP is still there: $(ls -A "$installed")"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
  fail "$uninstall_key is still registered"
fi
[ ! -e "$start_menu" ] || fail "the Start menu folder DUPEREAP is still there"
echo "Program Files\\DUPEREAP, its Add/Remove Programs entry and its Start menu folder are gone"

passed=1
echo "PASS"
