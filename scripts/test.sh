#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: in a debug build, the
# threaded suites again under ThreadSanitizer, and everything once more under
# AddressSanitizer + UndefinedBehaviorSanitizer (with LeakSanitizer). GUI tests run
# on Qt's offscreen platform, so no display is needed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

cmake --preset default
cmake --build --preset default -j"$jobs"
ctest --preset default -j"$jobs"

# ThreadSanitizer over the suites that start background work. Qt and the other
# system libraries are not instrumented, so this covers our threads only.
threaded=(app_shell_test e2e_stress_test e2e_journey_test market_client_test price_fetch_yahoo_test
          price_tab_test financials_tab_test lookup_popup_test)
cmake --preset tsan
cmake --build --preset tsan -j"$jobs" --target "${threaded[@]}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
for t in "${threaded[@]}"; do
  bin=$(find build/tsan/tests -type f -name "$t" | head -n1)
  echo "ThreadSanitizer: $t"
  "$bin" --gtest_brief=1
done
unset TSAN_OPTIONS

cmake --preset asan
cmake --build --preset asan -j"$jobs"
ctest --preset asan -j"$jobs"
