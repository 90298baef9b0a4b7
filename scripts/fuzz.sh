#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz (clang, ASan, UBSan) and runs
# each for SECONDS (default 60). Prints the number of inputs each ran; exits
# non-zero when a fuzzer finds a crash (its input is left in build-fuzz/).
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-fuzz"
fuzzers=(fuzz_reader fuzz_line_entry)

CXX=clang++ cmake -S "$root" -B "$build" -DHERD_FUZZ=ON -DHERD_WITH_QT=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHERD_BENCHMARKS=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j8 --target "${fuzzers[@]}"

status=0
for f in "${fuzzers[@]}"; do
  corpus="$build/corpus/$f"
  log="$build/$f.log"
  mkdir -p "$corpus"
  echo "== $f for ${seconds}s"
  if (cd "$build" && "./tests/fuzz/$f" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$build/$f-" "$corpus" >"$log" 2>&1); then
    result=ok
  else
    result="CRASH (see $log and $build/$f-crash-*)"
    status=1
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  if [ -z "$runs" ]; then
    runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  fi
  cov=$(grep -oE 'cov: [0-9]+' "$log" | tail -1 || true)
  echo "$f: ${runs:-?} runs, ${cov:-cov: ?}, $result"
done
exit $status
