#!/usr/bin/env bash
# Set up, build and start herd (it needs a display; without one this says
# what to run instead).
set -euo pipefail
cd "$(dirname "$0")"
if [ "${1:-}" = --web ]; then
  # The browser edition alone: Emscripten and a browser, no Qt.
  bash scripts/install-deps.sh web
  emcmake cmake -S web -B build/web-wasm -DCMAKE_BUILD_TYPE=Release -DHERD_WEB_TESTS=OFF \
    -DHERD_PAGE_OUTPUT="$PWD/build/web/herd.html" >/dev/null
  cmake --build build/web-wasm -j"$(nproc)"
  page="$PWD/build/web/herd.html"
  echo "The browser edition is $page"
  echo "Open file://$page in a browser, or put it on any web server."
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    for b in xdg-open chromium firefox; do
      if command -v "$b" >/dev/null; then
        "$b" "$page" >/dev/null 2>&1 &
        break
      fi
    done
  fi
  exit 0
fi
bash scripts/install-deps.sh run
# Building herd alone needs no test libraries; a folder that test.sh has
# configured keeps its tests.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DHERD_BENCHMARKS=OFF >/dev/null
elif grep -Eq '^CMAKE_COMPILE_WARNING_AS_ERROR:[A-Z]*=ON$' build/CMakeCache.txt; then
  # test.sh builds with warnings as errors; a user's build does not.
  cmake -S . -B build -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF >/dev/null
fi
# Everything the folder is configured for: herd, herd-term and their manual
# pages, so that cmake --install finds what it installs.
cmake --build build -j"$(nproc)"
# Where Qt can have no display at all (no X, no Wayland, no platform forced),
# the build has still done its part: say what runs here, and end as a good
# build does. herd itself would end with status 6, which is its own answer to
# a window that cannot be made, not a failed set-up.
runtime=${XDG_RUNTIME_DIR:-}
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} && -z ${QT_QPA_PLATFORM:-} &&
      ! ( -n $runtime && -S $runtime/wayland-0 ) ]]; then
  echo "run.sh: herd is built, but there is no display here to show its window."
  echo "  In this terminal: ./build/herd-term (the same dialogue on standard input and output);"
  echo "  the window on a virtual display: see \"Without a display\" in README.md."
  exit 0
fi
exec ./build/herd
