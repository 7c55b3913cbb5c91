#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a tracked C or C++ file differs from the style in .clang-format
# (Debian 12's clang-format 14), naming each such file and line. To mend:
#   git ls-files -z '*.c' '*.cpp' '*.h' | xargs -0 clang-format -i
#   scripts/check-format.sh
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 -r -n 50 -P 2 clang-format --dry-run -Werror
echo "check-format: every C and C++ file follows .clang-format"
