#!/usr/bin/env bash
# Set up, build and run every test: unit, widget and end-to-end tests, the
# Debian package unpacked and checked, the unit and widget tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a bounded run of each
# fuzzer (HERD_FUZZ_SECONDS each, 60 by default).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh test
jobs=$(nproc)

# The tests' builds take every warning as an error; ./run.sh's stays lenient,
# so that a newer compiler's new warning never stops a user's build.
# The page's tests drive Chromium with the driver the lock file pins.
echo "== the browser edition's test driver (npm ci)"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)

echo "== build and test"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DHERD_BENCHMARKS=ON \
  -DHERD_REQUIRE_E2E=ON -DHERD_REQUIRE_WEB=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== the Debian package, unpacked and checked"
bash scripts/check-package.sh build

echo "== unit tests under ASan and UBSan"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DHERD_SANITIZE=ON -DHERD_WITH_QT=OFF \
  -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" -L unit

echo "== widget tests under ASan and UBSan"
cmake -S . -B build-asan-qt -DCMAKE_BUILD_TYPE=Debug -DHERD_SANITIZE=ON -DHERD_BENCHMARKS=OFF \
  -DBUILD_TESTING=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build build-asan-qt -j"$jobs" --target widget_tests
ctest --test-dir build-asan-qt --output-on-failure -j"$jobs" -L widget

if [ -f scripts/fuzz.sh ]; then
  echo "== fuzzers"
  bash scripts/fuzz.sh "${HERD_FUZZ_SECONDS:-60}"
fi
echo "== all tests passed"
