#!/usr/bin/env bash
# Checks that po/en.po and the sources agree: every text the program looks
# up (Tr, TrUtf8, or marked N_) has an English entry, and every entry is a
# text the program has, so that no line stays Japanese under English by
# accident and no entry is left over from a text since changed.
#   bash scripts/check-catalog.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
work=$2
mkdir -p "$work"
cd "$source_dir"
# The program's sources: not its tests, test helpers, benchmarks or fuzzers.
mapfile -t sources < <(find text dos folders engine ui app -name '*.cpp' \
  ! -name '*_test.cpp' ! -path '*/testing/*' ! -path '*/bench/*' \
  ! -path '*/screenshots/*' | sort)
# (xgettext warns of every non-ASCII msgid: they are the designed texts.)
if ! xgettext --from-code=UTF-8 --language=C++ --keyword=Tr --keyword=TrUtf8 \
    --keyword=N_ --no-location -o "$work/sources.pot" "${sources[@]}" \
    2>"$work/xgettext.log"; then
  cat "$work/xgettext.log" >&2
  exit 1
fi
# Texts with no English entry (or an empty one).
msgcmp po/en.po "$work/sources.pot"
# Entries no source looks up: left obsolete by a merge with the sources.
msgmerge --quiet --no-fuzzy-matching -o "$work/merged.po" po/en.po "$work/sources.pot"
leftover=$(msgattrib --only-obsolete --no-wrap "$work/merged.po")
if [[ -n "$leftover" ]]; then
  echo "po/en.po has entries no source looks up:" >&2
  echo "$leftover" >&2
  exit 1
fi
echo "po/en.po matches the sources' texts"
