#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the demo iPod's own library, app/demo-library (laid out as the
# iPod_Control folder it is copied into), with libgpod (an independent
# writer, used here and in the tests only) from the songs the demo iPod lays
# out (app/make_demo_ipod.cmake): its iTunesDB, with two playlists and the
# song at F03/RVTS.mp3, which has no tags, named by the library alone; the
# covers iTunes would keep apart from the songs, in an iPod nano's formats
# (ArtworkDB and .ithmb files); and a Play Counts file of plays since the
# last sync. The files are committed; run this again only to change them.
#   apt-get install -y gcc pkg-config libgpod-dev ffmpeg python3
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ipod=$work/ipod
mkdir -p "$ipod/iPod_Control/iTunes" "$ipod/iPod_Control/Device"
# The model decides the covers' formats: an iPod nano (second generation).
printf 'ModelNumStr: xA477\nFirewireGuid: 0x000A270012345678\n' >"$ipod/iPod_Control/Device/SysInfo"
ffmpeg -nostdin -loglevel error -f lavfi -i mandelbrot=s=240x240 -frames:v 1 "$work/fixtures.png"
ffmpeg -nostdin -loglevel error -f lavfi -i "gradients=s=240x240:c0=0x2a6f97:c1=0xf4a259:x1=240:y1=240:n=2" \
  -frames:v 1 "$work/noir.png"
cc -o "$work/make_itunesdb" "$top/tests/library/make_itunesdb.c" -Wno-deprecated-declarations \
  $(pkg-config --cflags --libs libgpod-1.0)

# track TITLE ARTIST ALBUM ALBUMARTIST GENRE COMPOSER FILETYPE IPODPATH
#       TRACK TRACKS CD CDS YEAR LENGTHMS RATING PLAYCOUNT PLAYED MEDIATYPE
# (RATING is stars times 20; PLAYED is seconds since 1970.)
t=$'\t'
{
  echo "track${t}Café Ünïcode${t}The Testers${t}Fixtures${t}${t}Rock${t}${t}MPEG audio file${t}:iPod_Control:Music:F00:BQXT.mp3${t}5${t}8${t}${t}${t}2005${t}3030${t}80${t}12${t}1700000000${t}"
  echo "track${t}Café Noir${t}Björk Ålund${t}Über Straße${t}${t}Jazz${t}${t}AAC audio file${t}:iPod_Control:Music:F00:HNRW.m4a${t}5${t}${t}${t}${t}2004${t}3024${t}100${t}31${t}1710000000${t}"
  echo "track${t}Evening Song${t}The Testers${t}Fixtures${t}${t}Pop${t}${t}MPEG audio file${t}:iPod_Control:Music:F01:AKDZ.mp3${t}7${t}8${t}${t}${t}2004${t}15078${t}60${t}4${t}1690000000${t}"
  echo "track${t}Grüße 🎵${t}Ærø Quartet${t}Café Sessions${t}${t}Jazz${t}${t}MPEG audio file${t}:iPod_Control:Music:F01:MWPE.mp3${t}7${t}${t}1${t}2${t}2004${t}3030${t}${t}2${t}${t}"
  echo "track${t}Morning Light${t}The Testers${t}Fixtures${t}${t}Rock${t}${t}AAC audio file${t}:iPod_Control:Music:F02:ZLOC.m4a${t}3${t}8${t}${t}${t}2003${t}3024${t}100${t}57${t}1720000000${t}"
  echo "track${t}Café Noir${t}Björk Ålund${t}Über${t}${t}${t}${t}MPEG audio file${t}:iPod_Control:Music:F02:cgyu.mp3${t}${t}${t}${t}${t}${t}15046${t}${t}${t}${t}"
  echo "track${t}Night Drive${t}The Testers${t}Fixtures${t}${t}Rock${t}${t}MPEG audio file${t}:iPod_Control:Music:F03:RVTS.mp3${t}8${t}8${t}${t}${t}2005${t}3030${t}80${t}9${t}1715000000${t}"
  echo "track${t}Grüße 🎵${t}Ærø Quartet${t}Café Sessions${t}${t}Pop${t}${t}MPEG audio file${t}:iPod_Control:Music:F03:EJQA.mp3${t}7${t}${t}2${t}2${t}1999${t}3030${t}${t}${t}${t}"
  echo "playlist${t}Road Trip${t}4${t}6${t}2${t}0${t}4"
  echo "playlist${t}Quiet Evenings${t}1${t}3${t}7"
  # The album Fixtures has a cover on the iPod only; the first Café Noir's
  # own picture is damaged, so the iPod's stands in for it.
  for i in 0 2 4 6; do echo "artwork${t}${i}${t}$work/fixtures.png"; done
  echo "artwork${t}1${t}$work/noir.png"
} | "$work/make_itunesdb" "$ipod"

# Play Counts: a 0x60-byte header, then 0x1C bytes per track in the
# database's order: plays since the last sync, the last one's start in Mac
# time (seconds since 1904, the iPod's local clock), bookmark, rating, an
# unknown field, skips, last skipped.
python3 - "$ipod/iPod_Control/iTunes/Play Counts" <<'PY'
import struct, sys
mac = 2082844800  # 1970 in Mac time
plays = {0: (2, 1765540800), 4: (1, 1765548000), 6: (3, 1765555200)}  # track: (plays, last, Unix)
data = b"mhdp" + struct.pack("<III", 0x60, 0x1C, 8) + bytes(0x60 - 16)
for track in range(8):
    count, last = plays.get(track, (0, None))
    data += struct.pack("<IIIIIII", count, last + mac if last else 0, 0, 0, 0, 0, 0)
open(sys.argv[1], "wb").write(data)
PY

rm -rf "$top/app/demo-library"
mkdir -p "$top/app/demo-library"
cp -r "$ipod/iPod_Control/iTunes" "$ipod/iPod_Control/Artwork" "$top/app/demo-library/"
