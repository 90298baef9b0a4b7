#!/usr/bin/env bash
# Set up, build and start herd (it needs a display; see the README for Xvfb).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target herd herd-term
exec ./build/host/herd
