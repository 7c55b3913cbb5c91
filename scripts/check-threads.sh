#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the program's window and export tests with ThreadSanitizer (clang)
# and runs those whose work crosses threads: the scan and the song list
# (tags read behind the list while the user sorts and searches), Save file's
# copier, the export window, and the export and its command. Qt itself is
# not instrumented; scripts/sanitizers/tsan.supp names the reports that lie
# wholly inside Qt, each with its reason. Fails on any other report.
#   scripts/check-threads.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-tsan

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONGHAUL_BUILD_TESTS=ON -DSONGHAUL_TSAN=ON >/dev/null
cmake --build "$build" --target app_tests export_tests
# halt_on_error: a report fails its test rather than scrolling past.
TSAN_OPTIONS="suppressions=$top/scripts/sanitizers/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir "$build" --output-on-failure -j2 -LE device \
  -R '^([A-Za-z]+/)?(ScanTest|DetailsFlagDuringScan|LibraryListTest|ListTest|CopyTest|ManyCopyTest|SongCopierTest|ExportWindowTest|Export|ExportNames|HostileIpod|IpodKnowledge)[./]'
