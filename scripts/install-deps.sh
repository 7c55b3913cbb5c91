#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that building (run) or building and testing
# (test) needs; does nothing when they are all there already.
#   scripts/install-deps.sh run|test
set -euo pipefail
# The preview player plays through Qt Multimedia's GStreamer back end, which
# needs the GStreamer plugins for MP3 and AAC.
# fonts-noto-color-emoji: the glyphs of the emoji that song titles hold;
# fonts-noto-cjk: those of Chinese, Japanese and Korean names.
# qt6-tools-dev and qt6-l10n-tools: the translations are built from
# translations/*.ts (lrelease); qt6-translations-l10n: Qt's own, for the
# standard dialogs.
build=(cmake ninja-build g++ zlib1g-dev qt6-base-dev qt6-svg-dev qt6-multimedia-dev
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav fonts-noto-color-emoji fonts-noto-cjk
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n)
# pulseaudio: a null sink for the tests that play sound; dbus-daemon: the
# eject test runs its own message bus.
# libtag1-dev: the read bench's yardstick; libgpod-dev: an independent writer
# of iPod databases for the library's tests. dpkg-dev and file: the package's
# library dependencies; appstream and desktop-file-utils: its validators.
# fusefat, dosfstools and mtools: a FAT32 iPod image, made and mounted
# through FUSE (the kernel here has no vfat). clang-format and clang-tidy:
# the style and static checks. openssl: a certificate for the update check's
# test server. python3-fusepy: the slow-iPod model that
# bench/slow_export_bench mounts. lame: the ID3v1 songs of
# scripts/make-bench-songs.sh, for the read bench.
tests=(libgtest-dev clang clang-format clang-tidy ffmpeg python3-mutagen pulseaudio dbus-daemon libtag1-dev libgpod-dev
  pkg-config dpkg-dev file appstream desktop-file-utils fusefat dosfstools mtools openssl python3-fusepy
  lame)
case "${1:-}" in
  run) packages=("${build[@]}") ;;
  test) packages=("${build[@]}" "${tests[@]}") ;;
  *) echo "usage: install-deps.sh run|test" >&2; exit 2 ;;
esac
if ! dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${packages[@]}"
fi
