#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the whole program and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang; Qt itself is not instrumented), runs
# every test but the package's, then runs every fuzz target for SECONDS
# (default 60) seeded with the sample songs, the seeds of every other kind of
# song (fuzz/seeds) and the saved regression inputs. Fails on any test
# failure, sanitizer report or fuzzer finding that comes back when run
# again; findings are kept under build-sanitize/findings/.
#   scripts/check-sanitized.sh [SECONDS]
set -euo pipefail
seconds=${1:-60}
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-sanitize

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DSONGHAUL_TAGS_ONLY=OFF -DSONGHAUL_BUILD_TESTS=ON -DSONGHAUL_FUZZ=ON >/dev/null
cmake --build "$build"
# Leaks inside Qt's and the desktop's own libraries are not ours: see the
# file for each and why.
LSAN_OPTIONS="suppressions=$top/scripts/sanitizers/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=print_stacktrace=1 ctest --test-dir "$build" --output-on-failure -j2 -LE package

mkdir -p "$build/findings" "$build/noise"
# A hang is an input that runs past 10 s: an endless loop passes any limit,
# while a stall of the shared machine can hold one input up for a second or
# more. A timeout is therefore run once more on its own before it counts; one
# that does not come back is noise, kept under build-sanitize/noise/, and the
# fuzzer goes on for the time left. Crashes and out-of-memory findings fail at
# once.
fuzz() {
  local fuzzer=$1 name corpus end finding
  name=$(basename "$fuzzer")
  corpus=$build/corpus/$name
  mkdir -p "$corpus"
  echo "fuzzing with $name for $seconds s"
  end=$((SECONDS + seconds))
  while ((SECONDS < end)); do
    rm -f "$build/findings/$name-"*
    # No allocation beyond 64 MB: the inputs are at most 1 MB long.
    if "$fuzzer" -max_total_time=$((end - SECONDS)) -timeout=10 -malloc_limit_mb=64 -rss_limit_mb=1024 \
      -max_len=1048576 -print_final_stats=1 -artifact_prefix="$build/findings/$name-" \
      "$corpus" "$top/tests/data" "$top/fuzz/seeds" "$top/fuzz/regressions" 2>"$build/$name.log"; then
      break
    fi
    finding=$(ls "$build/findings/$name-"* 2>/dev/null | head -n 1)
    case "$finding" in
      "$build/findings/$name-timeout-"*)
        if "$fuzzer" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=64 "$finding" >"$build/$name.again.log" 2>&1; then
          echo "$name: a timeout that did not come back on its own: noise, kept as $build/noise/$(basename "$finding")"
          mv "$finding" "$build/noise/"
          continue
        fi ;;
    esac
    tail -n 60 "$build/$name.log"
    return 1
  done
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$build/$name.log" | sed "s/^/$name /" || true
}

# A fuzzer is one thread: two run at a time, one a core.
failed=0
running=0
for fuzzer in "$build"/fuzz/*_fuzz; do
  if ((running == 2)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz "$fuzzer" &
  running=$((running + 1))
done
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
