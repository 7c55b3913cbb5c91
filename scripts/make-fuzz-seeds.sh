#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Remakes fuzz/seeds: one small song of each kind the readers know beyond the
# sample songs (VBR MP3 with a Xing header, MPEG-2 with ID3v2.4, an audiobook
# with its media data first, Apple Lossless, AIFF with an ID3v2 chunk, WAV
# with LIST INFO) and hand-built ID3v2 oddities (an unsynchronised tag, a
# compressed frame, version 4 frames with plain sizes), an iPod database and
# export names, so that the fuzzers start from inside every reader. Needs
# ffmpeg, python3 and a build of the tests (for the database).
set -euo pipefail
out=$(cd "$(dirname "$0")/.." && pwd)/fuzz/seeds
mkdir -p "$out"
tone=(-nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=1 -ac 1)
short=(-nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=0.3 -ac 1 -ar 8000)
tags=(-metadata title=Seed -metadata artist=Fuzz -metadata track=1/2)
ffmpeg "${tone[@]}" -c:a libmp3lame -q:a 6 "${tags[@]}" "$out/vbr-xing.mp3"
ffmpeg "${tone[@]}" -ar 22050 -c:a libmp3lame -b:a 32k -id3v2_version 4 "${tags[@]}" "$out/mpeg2-v24.mp3"
ffmpeg "${tone[@]}" -c:a aac -b:a 32k "${tags[@]}" -brand M4B -f mp4 "$out/audiobook-mdat-first.m4b"
ffmpeg "${short[@]}" -c:a alac "${tags[@]}" "$out/alac.m4a"
ffmpeg "${short[@]}" "${tags[@]}" -write_id3v2 1 "$out/id3.aiff"
ffmpeg "${short[@]}" "${tags[@]}" "$out/info.wav"
/usr/bin/python3 - "$out" <<'PY'
import struct, sys, zlib
out = sys.argv[1]
def syncsafe(n): return bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
def tag(major, frames, flags=0): return b"ID3" + bytes([major, 0, flags]) + syncsafe(len(frames)) + frames
# 20 MPEG-1 Layer III frames of 128 kbit/s at 44.1 kHz, bodies of zeros.
audio = (b"\xff\xfb\x90\x00" + bytes(413)) * 20
title = b"\x00A\xff\x00B"  # "A\xff" "B", unsynchronised
open(f"{out}/unsynchronised.mp3", "wb").write(tag(3, b"TIT2" + struct.pack(">I", len(title)) + b"\x00\x00" + title, 0x80) + audio)
plain = b"\x00Compressed title"
packed = struct.pack(">I", len(plain)) + zlib.compress(plain)
open(f"{out}/compressed-frame.mp3", "wb").write(tag(3, b"TIT2" + struct.pack(">I", len(packed)) + b"\x00\x80" + packed) + audio)
comment = b"\x00eng\x00" + b"c" * 250
frames = b"COMM" + struct.pack(">I", len(comment)) + b"\x00\x00" + comment
frames += b"TIT2" + struct.pack(">I", 13) + b"\x00\x00" + b"\x00iTunes title"
open(f"{out}/plain-sizes-v24.mp3", "wb").write(tag(4, frames) + audio)
PY
# A small iPod database, written by libgpod's test tool when it is built.
tool=$(cd "$(dirname "$0")/.." && pwd)/build/tests/library/make_itunesdb
if [ -x "$tool" ]; then
  printf 'track\tSong One\tBand\tAlbum\t\tRock\t\tMPEG audio file\t:iPod_Control:Music:F00:ABCD.mp3\t1\t10\t1\t2\t2001\t200000\t80\t3\t1600000000\t\nplaylist\tMine\t0\t0\n' |
    "$tool" "$out/iTunesDB"
fi
# Export names: a template, a playlist's name, then songs (the iPod's file
# name and the fields, tab-separated): case twins, names Windows keeps,
# climbing and hidden names, a "#" artist, bytes that are no UTF-8, long
# Latin and CJK titles.
/usr/bin/python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
names = ["{albumartist}/{album}/{disc-}{track:02} {title}.{ext}", "Road Trip",
         "S01.mp3\tSong One\tThe Testers\tFixtures\t\tRock\t\t5\t12\t1\t2\t1999\t200000\t80\t3\t\tmusic",
         "s01.mp3\tSong One\tThe Testers\tFixtures\t\tRock\t\t5\t12\t1\t2\t1999",
         "CON.mp3\t\tcon\tAUX.txt" + "\t" * 13 + "podcast",
         "..\t../../etc/passwd\t.hidden\t#1 Fans"]
odd = "HIDE.m4a\tTitle \udcff\udcfe odd\t\u202e日本語"
open(f"{out}/plan-names.txt", "wb").write(("\n".join(names + [odd]) + "\n").encode("utf-8", "surrogateescape"))
lines = ["{title}", "#Odd list"]
for i in range(3):
    lines += ["S%02d.mp3\t%s" % (i, "x" * 300 + str(i % 2)), "C%02d.mp3\t%s" % (i, "日本語の歌" * 18)]
lines += ["NUL\tcom1.flac", "end.\t "]
open(f"{out}/plan-long-names.txt", "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
echo "made the fuzz seeds in $out"
