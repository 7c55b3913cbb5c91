#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from a build folder, installs it on this machine
# as a user would (apt-get install ./songhaul_*.deb), checks that each
# installed program starts and that the desktop entry and the AppStream
# description pass their validators, then removes the package again.
# CTest runs it as the test "package"; without root it is skipped (status 77).
#   scripts/check-package.sh [BUILD_DIR]     (default: build; run as root)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "check-package: installing a package needs root; skipped" >&2
  exit 77
fi
if dpkg -s songhaul >/dev/null 2>&1; then
  echo "check-package: a songhaul package is installed already; remove it first" >&2
  exit 1
fi
work=$(mktemp -d)
cleanup() {
  apt-get remove -y songhaul >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G DEB -B "$work" >/dev/null)
deb=$(ls "$work"/songhaul_*.deb)
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >/dev/null

fail() { echo "check-package: $*" >&2; exit 1; }
/usr/bin/songhaul-tag --help >/dev/null || fail "songhaul-tag --help failed"
/usr/bin/songhaul-ipod --help >/dev/null || fail "songhaul-ipod --help failed"
# The program itself: still running after a few seconds on the offscreen
# platform, with a configuration folder of its own.
config=$(mktemp -d -p "$work")
XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=offscreen /usr/bin/songhaul >"$work/songhaul.log" 2>&1 &
program=$!
sleep 3
kill -0 "$program" 2>/dev/null || { cat "$work/songhaul.log" >&2; fail "songhaul did not keep running"; }
kill "$program"
wait "$program" 2>/dev/null || true
desktop-file-validate /usr/share/applications/io.github.songhaul.Songhaul.desktop ||
  fail "the desktop entry is not valid"
appstreamcli validate --no-net /usr/share/metainfo/io.github.songhaul.Songhaul.metainfo.xml >/dev/null ||
  fail "the AppStream description is not valid"
# Debian's machine-readable copyright file, naming the licence.
copyright=/usr/share/doc/songhaul/copyright
head -n 2 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "$copyright is missing or not in Debian's machine-readable format"
grep -qx 'License: GPL-3+' "$copyright" || fail "$copyright does not name the GPL, version 3 or later"
for size in 16 32 48 64 128 256; do
  [ -s "/usr/share/icons/hicolor/${size}x${size}/apps/io.github.songhaul.Songhaul.png" ] || fail "no ${size} pixel icon"
done
echo "check-package: $(basename "$deb") installs, starts and validates"
