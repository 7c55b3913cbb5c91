#!/usr/bin/env bash
# Makes the demo iPod's own library, app/demo-iTunesDB, with libgpod (an
# independent writer, used here and in the tests only) from the songs the demo
# iPod lays out (app/make_demo_ipod.cmake). The song at F03/RVTS.mp3 has no
# tags, so only the library can name it. The file is committed; run this
# again only to change it.
#   apt-get install -y gcc pkg-config libgpod-dev
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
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
} | "$work/make_itunesdb" "$top/app/demo-iTunesDB"
