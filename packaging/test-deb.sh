#!/usr/bin/env bash
# Builds the Debian package from a build directory, checks it with lintian,
# installs it on this machine, checks both programs from their installed
# paths, then removes the package again.
#
# It removes the package dupereap and nothing else, on every path out
# (passed, failed or interrupted): other programs may install or remove
# packages on this machine while it runs, and whatever they did stays done.
# The packages apt installs as dependencies of dupereap (Qt 6, the font)
# stay installed too: they may be someone else's by the time the test ends,
# and telling them apart is apt's job (`apt-get autoremove` lists those
# nothing needs any more). The test prints their names.
#
#   test-deb.sh BUILD_DIR --version X.Y.Z --package-version X.Y.Z-R
#               [--with-window] [--icon SIZE]... [--scalable-icon] [--hardened]
#
# --version is the programs' own, --package-version the package's (the
# programs' and the Debian revision); --hardened: the build has Debian's
# hardening flags, which the installed programs must show.
#
# Exit 0: passed; 1: failed; 77: skipped (not root, no dpkg, or a dupereap
# package was installed already and is not ours to replace).
set -euo pipefail

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

build_dir=""
version=""
package_version=""
with_window=0
scalable_icon=0
hardened=0
icon_sizes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --version) version="$2"; shift 2 ;;
    --package-version) package_version="$2"; shift 2 ;;
    --scalable-icon) scalable_icon=1; shift ;;
    --hardened) hardened=1; shift ;;
    --with-window) with_window=1; shift ;;
    --icon) icon_sizes+=("$2"); shift 2 ;;
    -*) fail "unknown option $1" ;;
    *) build_dir="$1"; shift ;;
  esac
done
[ -n "$build_dir" ] && [ -n "$version" ] && [ -n "$package_version" ] ||
  fail "usage: $0 BUILD_DIR --version X.Y.Z --package-version X.Y.Z-R ..."

[ "$(id -u)" -eq 0 ] || skip "installing a package needs root"
for tool in dpkg dpkg-query apt-get cpack; do
  command -v "$tool" >/dev/null || skip "$tool is not available"
done
command -v lintian >/dev/null || fail "lintian is missing (package lintian)"
if [ "$with_window" -eq 1 ]; then
  command -v desktop-file-validate >/dev/null ||
    fail "desktop-file-validate is missing (package desktop-file-utils)"
fi

# One package test at a time on this machine, whichever build tree runs it.
exec 9>/var/lock/dupereap-package-test.lock
flock -w 900 9 || fail "another package test holds the lock"

# Installed, or left half-way by an earlier attempt.
package_present() {
  case "$(dpkg-query -W -f='${Status}' dupereap 2>/dev/null || true)" in
    "" | *not-installed | *config-files) return 1 ;;
    *) return 0 ;;
  esac
}
if package_present; then
  skip "a dupereap package is installed already; not replacing it"
fi

work=$(mktemp -d /tmp/dupereap-deb-test.XXXXXX)
installed_packages() {
  dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort
}
# Set just before apt-get install runs: from then on a dupereap package on
# this machine is this test's own, even one left half-installed.
package_is_ours=0
window_pid=""

# Purges dupereap, and refuses when apt would take away anything else with
# it (a package that depends on dupereap is not this test's to remove).
# Prints which packages went, so the caller can check that only ours did.
remove_our_package() {
  local plan
  plan=$(apt-get -s -o Debug::NoLocking=1 purge dupereap 2>&1 |
         awk '$1 == "Purg" || $1 == "Remv" {print $2}' | sort -u)
  if [ "$plan" != dupereap ]; then
    echo "FAIL: not removing dupereap: apt would remove [${plan//$'\n'/ }]" >&2
    return 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get purge -y --no-auto-remove \
    -o DPkg::Lock::Timeout=300 dupereap >"$work/remove.log" 2>&1 ||
    { cat "$work/remove.log" >&2; echo "FAIL: apt-get purge dupereap" >&2; return 1; }
}

# What went between two lists of installed packages, besides dupereap: the
# check that the removal took no other package with it.
removed_besides_ours() {
  comm -23 "$1" "$2" | grep -vx dupereap || true
}

cleanup() {
  local status=$?
  set +e
  [ -n "$window_pid" ] && kill -KILL "$window_pid" 2>/dev/null
  if [ "$package_is_ours" -eq 1 ] && package_present; then
    installed_packages >"$work/before-cleanup"
    remove_our_package || status=1
    installed_packages >"$work/after-cleanup"
    others=$(removed_besides_ours "$work/before-cleanup" "$work/after-cleanup")
    [ -z "$others" ] ||
      { echo "FAIL: removing dupereap also removed: $others" >&2; status=1; }
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
# A signal ends the test through the same cleanup.
trap 'exit 1' INT TERM HUP

step "Building the package"
(cd "$build_dir" && cpack -G DEB -B "$work/cpack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/cpack/dupereap_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single dupereap_*.deb"
deb="${debs[0]}"
basename "$deb"

step "Package fields"
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dupereap ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$package_version" ] ||
  fail "Version is $(field Version), not $package_version"
maintainer=$(field Maintainer)
grep -Eq '^[^<>]+ <[^@<>]+@[^@<>]+\.[a-z]+>$' <<<"$maintainer" &&
  ! grep -q '@localhost' <<<"$maintainer" ||
  fail "Maintainer '$maintainer' is no real name and address"
[ "$(field Section)" = utils ] || fail "Section is $(field Section)"
depends=$(field Depends)
echo "Depends: $depends"
grep -q "fonts-ipafont-gothic" <<<"$depends" || fail "Depends lacks the Japanese font"
grep -q "libc6" <<<"$depends" || fail "Depends has no library dependencies (dpkg-shlibdeps)"
if [ "$with_window" -eq 1 ]; then
  grep -q "libqt6widgets6" <<<"$depends" || fail "Depends lacks Qt 6 widgets"
fi

step "lintian"
# Errors and warnings fail the test; the notes it prints besides (I:) do not.
status=0
# Its own temporary files (mldbm-*) go to the work folder, removed with it:
# lintian leaves some behind in $TMPDIR.
TMPDIR="$work" lintian --info "$deb" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
! grep -Eq '^[EW]: ' "$work/lintian.log" || fail "lintian reports errors or warnings"
[ "$status" -eq 0 ] || fail "lintian failed (exit status $status)"

step "Installing"
# --no-remove: apt aborts rather than remove any package to make room.
package_is_ours=1
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  --no-remove -o DPkg::Lock::Timeout=300 "$deb" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log"; fail "apt-get install failed"; }
# What apt installed with it, as apt itself says: told, and left installed.
new_packages=$(awk '/^The following NEW packages will be installed:/ {listing = 1; next}
                    listing && /^  / {print; next} {listing = 0}' "$work/apt.log" |
               tr -s ' \n' '\n' | grep -v -e '^$' -e '^dupereap$' | tr '\n' ' ' || true)
if [ -n "$new_packages" ]; then
  echo "Installed as dependencies (left installed afterwards): $new_packages"
fi

# Only the installed files from here on: a clean environment and a working
# directory away from the build tree.
run_env=(env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8)
cd "$work"

step "Installed files"
expect_file() { [ -f "$1" ] || fail "$1 is not installed"; }
expect_file /usr/bin/dupereap-cli
expect_file /usr/share/man/man1/dupereap-cli.1.gz
expect_file /usr/share/doc/dupereap/copyright
copyright=/usr/share/doc/dupereap/copyright
head -1 "$copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$copyright is not in Debian's machine-readable format"
grep -q '^License: Expat$' "$copyright" && grep -q '^ Permission is hereby granted' "$copyright" ||
  fail "$copyright does not carry the MIT licence"
changelog=/usr/share/doc/dupereap/changelog.Debian.gz
expect_file "$changelog"
gzip -t "$changelog" || fail "$changelog is not valid gzip"
zcat "$changelog" | head -1 | grep -qF "dupereap ($package_version) " ||
  fail "the latest entry of $changelog is not version $package_version"
expect_file /usr/share/bash-completion/completions/dupereap-cli
gzip -t /usr/share/man/man1/dupereap-cli.1.gz || fail "the man page is not valid gzip"
zcat /usr/share/man/man1/dupereap-cli.1.gz | grep -q '^\.TH DUPEREAP-CLI 1' ||
  fail "the man page has no .TH line"
if [ "$with_window" -eq 1 ]; then
  expect_file /usr/bin/dupereap
  expect_file /usr/share/man/man1/dupereap.1.gz
  zcat /usr/share/man/man1/dupereap.1.gz | grep -q '^\.TH DUPEREAP 1' ||
    fail "the window program's man page has no .TH line"
  expect_file /usr/share/applications/dupereap.desktop
  for size in "${icon_sizes[@]}"; do
    icon=/usr/share/icons/hicolor/${size}x${size}/apps/dupereap.png
    expect_file "$icon"
    file -b "$icon" | grep -q "^PNG image data, $size x $size" ||
      fail "$icon is not a $size x $size PNG: $(file -b "$icon")"
  done
  if [ "$scalable_icon" -eq 1 ]; then
    svg=/usr/share/icons/hicolor/scalable/apps/dupereap.svg
    expect_file "$svg"
    file -b "$svg" | grep -q "SVG" || fail "$svg is not an SVG image: $(file -b "$svg")"
  fi
fi

if [ "$hardened" -eq 1 ]; then
  step "Hardening of the installed programs"
  programs=(/usr/bin/dupereap-cli)
  [ "$with_window" -eq 0 ] || programs+=(/usr/bin/dupereap)
  for program in "${programs[@]}"; do
    readelf -h "$program" | grep -q 'Type:.*DYN' || fail "$program is not position-independent"
    readelf -l "$program" | grep -q GNU_RELRO || fail "$program has no read-only relocations"
    readelf -d "$program" | grep -q BIND_NOW || fail "$program is not bound at start (-z now)"
    symbols=$(readelf -W --dyn-syms "$program")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
    grep -Eq '__[a-z]+_chk@' <<<"$symbols" || fail "$program calls no fortified libc function"
  done
fi

step "dupereap-cli --help and --version"
"${run_env[@]}" /usr/bin/dupereap-cli --help >"$work/help.txt" ||
  fail "dupereap-cli --help exited $?"
grep -q -- "--force" "$work/help.txt" || fail "--help does not list --force"
"${run_env[@]}" /usr/bin/dupereap-cli --version >"$work/version.txt" ||
  fail "dupereap-cli --version exited $?"
grep -qF "$version" "$work/version.txt" ||
  fail "--version says '$(cat "$work/version.txt")', not $version"

step "dupereap-cli sweeps a real folder"
mkdir -p "$work/ref" "$work/sweep"
echo "same bytes" >"$work/ref/a.txt"
echo "same bytes" >"$work/sweep/b.txt"
echo "other bytes" >"$work/sweep/c.txt"
status=0
"${run_env[@]}" /usr/bin/dupereap-cli "$work/ref" "$work/sweep" >"$work/run.txt" 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat "$work/run.txt"; fail "the sweep exited $status"; }
[ ! -e "$work/sweep/b.txt" ] || { cat "$work/run.txt"; fail "the duplicate was not erased"; }
[ -e "$work/sweep/c.txt" ] && [ -e "$work/ref/a.txt" ] || fail "a file that is no duplicate went"
status=0
"${run_env[@]}" /usr/bin/dupereap-cli "$work/ref" "$work/missing" >/dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || fail "a missing sweep folder exited $status, not 2"

if [ "$with_window" -eq 1 ]; then
  step "desktop-file-validate"
  desktop-file-validate /usr/share/applications/dupereap.desktop ||
    fail "the desktop entry does not validate"

  step "dupereap --help and --version without a display"
  "${run_env[@]}" /usr/bin/dupereap --help | grep -q '^Usage: dupereap' ||
    fail "dupereap --help did not print its usage"
  [ "$("${run_env[@]}" /usr/bin/dupereap --version)" = "dupereap $version" ] ||
    fail "dupereap --version did not print its version"

  step "dupereap starts on the offscreen platform"
  mkdir -m 700 "$work/runtime"
  "${run_env[@]}" QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" \
    /usr/bin/dupereap >"$work/window.log" 2>&1 &
  window_pid=$!
  sleep 2
  if ! kill -0 "$window_pid" 2>/dev/null; then
    status=0
    wait "$window_pid" || status=$?
    window_pid=""
    cat "$work/window.log"
    fail "dupereap ended within 2 s (exit status $status)"
  fi
  kill -TERM "$window_pid"
  status=0
  wait "$window_pid" || status=$?
  window_pid=""
  # 143: ended by the TERM signal, as asked.
  [ "$status" -eq 0 ] || [ "$status" -eq 143 ] ||
    { cat "$work/window.log"; fail "dupereap ended with $status on TERM"; }
fi

step "Removing dupereap (and only it)"
installed_packages >"$work/before-removal"
remove_our_package || fail "dupereap could not be removed alone"
installed_packages >"$work/after-removal"
others=$(removed_besides_ours "$work/before-removal" "$work/after-removal")
[ -z "$others" ] || fail "removing dupereap also removed: $others"
! package_present || fail "dupereap is still installed after its removal"
[ ! -e /usr/bin/dupereap-cli ] || fail "/usr/bin/dupereap-cli is still there after removal"
echo "PASS"
