#!/usr/bin/env bash
# Set up, build and start herd (it needs a display; see the README for Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh run
# Building herd alone needs no test libraries; a folder that test.sh has
# configured keeps its tests.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DHERD_BENCHMARKS=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target herd herd-term
exec ./build/host/herd
