#!/usr/bin/env bash
# Key to glyph on the screen: herd at its first prompt, on a short answer and
# at the end of one longer than the view, and xterm showing herd-term at the
# same prompt for comparison, on one private X server.
#
#   bench/key_to_glyph.sh [BUILD_DIR]   (default: build; needs HERD_BENCHMARKS=ON
#                                        and the XTest development files;
#                                        HERD_KEYS keys each, 50 by default)
#
# screen_timing presses "x" through XTest and polls the server's pixels until
# the glyph is there, then erases it and rests several display frames before
# the next key, so every key comes to a still screen. xterm is left out when it
# is not installed.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
herd=$build/herd
herd_term=$build/herd-term
timing=$build/bench/screen_timing
count=${HERD_KEYS:-50}

for f in "$herd" "$herd_term" "$timing"; do
    [[ -x $f ]] || { echo "missing $f (configure with -DHERD_BENCHMARKS=ON, install libxtst-dev, build)" >&2; exit 1; }
done

source "$root/tests/e2e/lib.sh"
e2e_init "$herd" "${TMPDIR:-/tmp}"

start_herd
focus "$FRAME"
wait_idle
echo "herd:"
DISPLAY=$E2E_DISPLAY "$timing" keys "$FRAME" "$count" | sed 's/^/  /'
kill -KILL "$HERD_PID" 2>/dev/null || true  # a close would ask to save
wait "$HERD_PID" 2>/dev/null || true
HERD_PID=""

# The same key at the end of an answer longer than the view: each key
# scrolls the view sideways by a column, and Backspace scrolls it back.
start_herd
focus "$FRAME"
xdo type --delay 5 "$(printf '%0200d' 0)"
wait_idle
echo "herd, at the end of a 200-character answer (the view scrolled sideways):"
DISPLAY=$E2E_DISPLAY "$timing" keys "$FRAME" "$count" | sed 's/^/  /'
kill -KILL "$HERD_PID" 2>/dev/null || true  # a close would ask to save
wait "$HERD_PID" 2>/dev/null || true
HERD_PID=""

if command -v xterm >/dev/null; then
    DISPLAY=$E2E_DISPLAY xterm -geometry 80x24+0+0 -e "$herd_term" 2>"$E2E_WORK/xterm.log" &
    HERD_PID=$!  # remembered, so the clean-up ends it
    xterm_window=$(wait_window --pid "$HERD_PID") || fail "xterm's window did not appear"
    focus "$xterm_window"
    sleep 0.5
    echo "xterm showing herd-term:"
    DISPLAY=$E2E_DISPLAY "$timing" keys "$xterm_window" "$count" | sed 's/^/  /'
else
    echo "xterm is not installed: no comparison"
fi
