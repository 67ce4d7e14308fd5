#!/usr/bin/env bash
# Races `dupereap-cli --trash` against another program that, told by inotify
# of each file moved into the sweep's folder sw/sub, swaps that folder for a
# link (to outside/sub, a folder of no side's, or to the reference folder)
# for 300 µs and back. After every round nothing outside the sweep may have
# moved: every file of outside/ and ref/ is where it was with its inode, and
# every file in the trash is one of the sweep's own.
#   scripts/race-trash-swap.sh PATH/TO/dupereap-cli [ROUNDS] [FILES]
# Prints the rounds, the swaps made and the files trashed; exits 1 on the
# first round that moved anything from outside the sweep.
set -euo pipefail
cli=$(realpath "$1")
rounds=${2:-50}
files=${3:-200}
work=$(mktemp -d /tmp/race-trash-swap.XXXXXX)
[[ -n "${KEEP_ROUNDS:-}" ]] || trap 'rm -rf "$work"' EXIT

cat >"$work/swapper.py" <<'EOF'
import ctypes, os, signal, sys, time
sub, target, ready = sys.argv[1], sys.argv[2], sys.argv[3]
def stop(signum, frame):
    raise KeyboardInterrupt
signal.signal(signal.SIGTERM, stop)
libc = ctypes.CDLL(None, use_errno=True)
IN_MOVED_TO, IN_MOVED_FROM = 0x80, 0x40
fd = libc.inotify_init1(0)
libc.inotify_add_watch(fd, sub.encode(), IN_MOVED_TO | IN_MOVED_FROM)
open(ready, "w").close()
aside, swaps = sub + ".aside", 0
try:
    while True:
        data = os.read(fd, 65536)
        if not data:
            break
        try:
            os.rename(sub, aside)
        except OSError:
            continue
        try:
            os.symlink(target, sub)
            swaps += 1
            time.sleep(0.0003)
            os.unlink(sub)
        finally:
            os.rename(aside, sub)
except KeyboardInterrupt:
    pass
finally:
    print(swaps)
EOF

declare -A statuses=()
total_swaps=0
total_trashed=0
for ((round = 0; round < rounds; ++round)); do
  r="$work/r$round"
  mkdir -p "$r/ref" "$r/sw/sub" "$r/outside/sub" "$r/data"
  for ((i = 0; i < files; ++i)); do
    printf 'same %d\n' "$i" >"$r/ref/x$i"
    printf 'same %d\n' "$i" >"$r/sw/sub/x$i"
    printf "outside's own %d\n" "$i" >"$r/outside/sub/x$i"
  done
  touch -d '1 hour ago' "$r"/ref/* "$r"/sw/sub/*
  if ((round % 2 == 0)); then target="$r/outside/sub"; else target="$r/ref"; fi
  (cd "$r" && find outside ref -type f -printf '%p %i\n' | sort) >"$r/before"
  python3 "$work/swapper.py" "$r/sw/sub" "$target" "$r/ready" >"$r/swaps" &
  swapper=$!
  while [[ ! -e "$r/ready" ]]; do sleep 0.01; done
  status=0
  XDG_DATA_HOME="$r/data" "$cli" --trash --quiet "$r/ref" "$r/sw" \
    >/dev/null 2>"$r/err" || status=$?
  statuses[$status]=$((${statuses[$status]:-0} + 1))
  kill -TERM "$swapper"
  wait "$swapper" || true
  total_swaps=$((total_swaps + $(cat "$r/swaps")))
  (cd "$r" && find outside ref -type f -printf '%p %i\n' | sort) >"$r/after"
  if ! cmp -s "$r/before" "$r/after"; then
    echo "round $round (status $status): a file outside the sweep moved:"
    diff "$r/before" "$r/after" || true
    exit 1
  fi
  sweep_inodes=$(cd "$r" && find sw -type f -printf '%i\n' | sort)
  trashed=0
  if [[ -d "$r/data/Trash/files" ]]; then
    while read -r inode; do
      trashed=$((trashed + 1))
      if grep -qx "$inode" <(cd "$r" && awk '{print $2}' before); then
        echo "round $round: a file outside the sweep is in the trash"
        exit 1
      fi
    done < <(find "$r/data/Trash/files" -type f -printf '%i\n')
  fi
  kept=$(printf '%s\n' "$sweep_inodes" | grep -c . || true)
  if ((trashed + kept != files)); then
    echo "round $round: $trashed trashed and $kept kept of $files sweep files"
    exit 1
  fi
  total_trashed=$((total_trashed + trashed))
  [[ -n "${KEEP_ROUNDS:-}" ]] || rm -rf "$r"
done
echo "$rounds rounds of $files files: $total_swaps swaps, $total_trashed" \
  "files trashed, nothing moved from outside the sweep"
for status in "${!statuses[@]}"; do
  echo "exit status $status: ${statuses[$status]} rounds"
done
