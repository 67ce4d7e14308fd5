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
# Programs in a Wine desktop (below) have a prefix of their own.
if [ -n "${DUPEREAP_WINE_DESKTOP:-}" ]; then
  export WINEPREFIX=${DUPEREAP_WINEPREFIX:-$build/wineprefix-window}
else
  export WINEPREFIX=${DUPEREAP_WINEPREFIX:-$build/wineprefix}
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$(dirname "$WINEPREFIX")"
# One process at a time makes the prefix or starts its server.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/.dupereap-ready" ]; then
  wineboot --init </dev/null >/dev/null 2>&1 || true
  # Wine shows every name beginning with '.' as hidden; Windows does not.
  wine reg add 'HKCU\Software\Wine' /v ShowDotFiles /d Y /f \
    </dev/null >/dev/null 2>&1 || true
  wineserver -w || true
  [ -d "$WINEPREFIX/drive_c" ] && touch "$WINEPREFIX/.dupereap-ready"
fi
# A program that makes windows (the window's tests) runs in a Wine desktop
# of its own, DUPEREAP_WINE_DESKTOP (WIDTHxHEIGHT) pixels on the display
# DISPLAY names, where Wine draws the frames itself: with the frame of the
# window's design, 4 pixels a side and 20 at the top with the caption (a
# caption 15 pixels high; Wine's own is 18), in the build folder's prefix
# wineprefix-window (or DUPEREAP_WINEPREFIX).
if [ -n "${DUPEREAP_WINE_DESKTOP:-}" ] &&
   [ ! -f "$WINEPREFIX/.dupereap-desktop-$DUPEREAP_WINE_DESKTOP" ]; then
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f \
    </dev/null >/dev/null 2>&1 || true
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default \
    /d "$DUPEREAP_WINE_DESKTOP" /f </dev/null >/dev/null 2>&1 || true
  wine reg add 'HKCU\Control Panel\Desktop\WindowMetrics' /v CaptionHeight \
    /d 15 /f </dev/null >/dev/null 2>&1 || true
  wineserver -w || true
  touch "$WINEPREFIX/.dupereap-desktop-$DUPEREAP_WINE_DESKTOP"
fi
# Wine's server, and the system programs (services.exe, ...) that the first
# program of a server starts, would inherit that program's streams and hold
# them open as long as they live: a test runner reading them would wait for
# them. So a new server is started here on its own, and its system programs
# by a program whose streams lead nowhere. (A server already running makes
# `wineserver -p` exit 2.)
if wineserver -p 30 </dev/null >/dev/null 2>&1; then
  wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
fi
flock -u 9
exec 9>&-
exec wine "$program" "$@"
