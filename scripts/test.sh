#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, checks the format of the changed files, builds, and runs
# every test: in a debug build, the threaded suites again under ThreadSanitizer, and
# every suite once more under AddressSanitizer + UndefinedBehaviorSanitizer (with
# LeakSanitizer). GUI tests run on Qt's offscreen platform, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

scripts/check-format.sh

cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

# ThreadSanitizer over the suites that start background work (labelled "threaded"
# where they are declared). Qt and the other system libraries are not instrumented,
# so this covers our threads only.
cmake --preset tsan
cmake --build --preset tsan -j"$jobs" --target quorvane-threaded-tests
ctest --preset tsan -j"$jobs"

# The sanitizers over every suite; the programs themselves and the checks of the
# sources ran in the default build already.
cmake --preset asan
cmake --build --preset asan -j"$jobs" --target quorvane-tests
ctest --preset asan -j"$jobs"
