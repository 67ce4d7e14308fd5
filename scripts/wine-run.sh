#!/usr/bin/env bash
# Runs a Windows program of the cross build under Wine: the emulator CMake
# puts before every test program (and before test discovery). Each build
# folder has its own fresh Wine prefix (made at the first run), so nothing
# of the user's own Wine setup takes part; Wine's own messages are off.
#   scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
program=$1
shift
build=$(cd "$(dirname "$program")" && pwd)
# The build folder is the one that holds CMakeCache.txt, above the program.
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do
  build=$(dirname "$build")
done
[ -f "$build/CMakeCache.txt" ] || build=$(cd "$(dirname "$program")" && pwd)
export WINEPREFIX=${DUPEREAP_WINEPREFIX:-$build/wineprefix}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if [ ! -f "$WINEPREFIX/.dupereap-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # One prefix made by one process at a time, however many tests start.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.dupereap-ready" ]; then
    wineboot --init >/dev/null 2>&1 || true
    # Wine shows every name beginning with '.' as hidden; Windows does not.
    wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f >/dev/null 2>&1 || true
    wineserver -w || true
    [ -d "$WINEPREFIX/drive_c" ] && touch "$WINEPREFIX/.dupereap-ready"
  fi
  flock -u 9
fi
# The first Wine program of a prefix starts its server, which would inherit
# the program's standard streams and hold them open until it ends, seconds
# after the last program: a test runner reading them would wait as long.
# Started here on its own, the server holds none of them (a server already
# running makes this a no-op).
wineserver -p 30 </dev/null >/dev/null 2>&1 || true
exec wine "$program" "$@"
