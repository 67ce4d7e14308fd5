#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine with what building and running needs,
# builds DUPEREAP and starts the window on a small demo pair of its own: a
# folder outside this clone holding 比較元 (reference) and 削除対象 (sweep)
# folders with a few duplicates, Japanese names among them, made afresh at
# every start. The window opens on the folder it is started in, on both
# sides, so a first 開始 there erases only demo copies. Any argument goes to
# the window (dupereap --help tells them; --dry-run changes nothing).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DDUPEREAP_TESTS=OFF \
  -DDUPEREAP_BENCH=OFF >/dev/null
cmake --build build
program=$PWD/build/app/window/dupereap
[ -x "$program" ] || program=$PWD/build/app/cli/dupereap-cli

# The demo's folder: the user's cache, else a new temporary folder. An old
# demo is replaced only where its own mark shows it is one.
demo_parent=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
if [ -n "$demo_parent" ] && mkdir -p "$demo_parent" 2>/dev/null; then
  demo=$demo_parent/dupereap-demo
  if [ -e "$demo" ] && [ ! -f "$demo/.dupereap-demo" ]; then
    demo=$(mktemp -d "$demo_parent/dupereap-demo.XXXXXX")
  else
    rm -rf "$demo"
    mkdir -p "$demo"
  fi
else
  demo=$(mktemp -d -t dupereap-demo.XXXXXX)
fi
touch "$demo/.dupereap-demo"
ref=$demo/比較元
sweep=$demo/削除対象
mkdir -p "$ref/写真" "$sweep/写真" "$sweep/音楽"
printf 'A holiday photo, as the camera wrote it.\n' >"$ref/写真/旅行_京都.jpg"
printf 'A holiday photo, as the camera wrote it.\n' >"$sweep/写真/旅行_京都.jpg"
printf 'A holiday photo, as the camera wrote it.\n' >"$sweep/写真/コピー.jpg"
printf 'A song, the same bytes twice.\n' >"$ref/曲.mp3"
printf 'A song, the same bytes twice.\n' >"$sweep/音楽/曲.mp3"
printf 'notes kept in one place only\n' >"$sweep/メモ.txt"
printf 'a different photo\n' >"$sweep/写真/別の写真.jpg"

echo "dupereap: demo folders made in $demo:"
echo "  比較元 (reference) and 削除対象 (sweep), three duplicates among them."
echo "  The window opens there on both sides; 開始 keeps one copy of each."
echo "  On your own folders: $program, then pick them in the window;"
echo "  $program --dry-run changes nothing, --trash moves to the trash."
cd "$demo"
exec "$program" "$@"
