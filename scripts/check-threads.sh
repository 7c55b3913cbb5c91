#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the window and export tests with ThreadSanitizer (clang) and runs
# those whose work crosses threads: the scan and the song list (tags read
# behind the list while the user sorts and searches), Save file's copier,
# the export window, and the export and its command. Qt itself is not
# instrumented; scripts/sanitizers/tsan.supp names the reports that lie
# wholly inside Qt, each with its reason. Fails on any other report.
#   scripts/check-threads.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-tsan
# Qt is not instrumented: its locks are futexes TSan cannot see, so the
# memory Qt allocates on one thread and frees on another (a thread pool's
# task, an image's data) would read as races. ignore_noninstrumented_modules
# drops the accesses Qt's own code makes through malloc, free and the like;
# our code's accesses all stay checked. halt_on_error: a report fails its
# test (or the build-time picture renderer) rather than scrolling past.
export TSAN_OPTIONS="ignore_noninstrumented_modules=1 suppressions=$top/scripts/sanitizers/tsan.supp halt_on_error=1 second_deadlock_stack=1"

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONGHAUL_BUILD_TESTS=ON -DSONGHAUL_TSAN=ON >/dev/null
# Only the two test programs (and the tools they run): the rest of the
# program's tests never start a thread of ours.
cmake --build "$build" --target app_tests export_tests

# The suites of app_tests that scan, list, search, sort, copy or export, two
# window tests that sort and export while tags arrive, and every suite of
# export_tests; the device cases stay out (they need root and mount).
suites=(ScanTest DetailsFlagDuringScan SearchTest ListTest LibraryListTest PlaysSaving SongBrowserTest
  SongListSortTest CopyTest ManyCopyTest SongCopierTest ExportWindowTest
  'AppTest\.TheListStaysSortedAsTagsArrive'
  'AppTest\.AfterAScanWithDetailsTheExportWindowOpensReadyAndReadsEachSongOnce'
  Export ExportNames HostileIpod IpodKnowledge ExportPlaylists ItunesLibrary ExportSpeed)
filter="^([A-Za-z]+/)?($(IFS='|'; echo "${suites[*]}"))([./]|$)"
# Left out: a test whose point is a time bound (quitting within a second),
# which TSan's fivefold-and-more slowdown breaks; the plain and ASan runs
# keep it.
# Also left out: a test that kills an export once three temporaries exist,
# and expects each to be in the export's journal by then; TSan's slowdown
# widens the moment between making a temporary and recording it, so one is
# left behind (as designed: an unrecorded file is never removed).
timed='ScanTest\.QuittingWithAScanAnExportAndCoverReadsRunningEndsThemAllWithinASecond'
timed+='|Export\.TheNextExportRemovesOnlyTheTemporariesItsJournalsProve'
list=$(ctest --test-dir "$build" -N -LE device -R "$filter" -E "$timed" | grep 'Test *#' || true)
echo "$list"
# A suite renamed or moved would silently drop out of the run: each must
# still select a test.
for suite in "${suites[@]}"; do
  if ! grep -Eq "Test +#[0-9]+: ([A-Za-z]+/)?$suite([./]| |$)" <<<"$list"; then
    echo "check-threads: no test of $suite found; update the list in $0" >&2
    exit 1
  fi
done
echo "check-threads: $(grep -c . <<<"$list") tests"
ctest --test-dir "$build" --output-on-failure -j2 -LE device -R "$filter" -E "$timed"
