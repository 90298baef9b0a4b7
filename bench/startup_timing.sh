#!/usr/bin/env bash
# Start-up of herd against a trivial Qt window, side by side on one X server:
# the wall time from launching each program to its first painted frame.
#
#   bench/startup_timing.sh [BUILD_DIR]   (default: build; needs HERD_BENCHMARKS=ON;
#                                          HERD_STARTUP_RUNS runs of each, 25 by default)
#
# Both programs get the same preloaded probe (first_frame_probe.so), which
# notes the moment a program first hands a window's pixels to the X server;
# the clock starts just before the program is launched, so loading the
# libraries counts as well. The runs alternate between the two programs, so a
# busy moment of the machine costs both alike; the first run of each warms the
# caches and is not counted. Printed: every run, the medians and their ratio.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
herd=$build/herd
trivial=$build/bench/trivial_window
probe=$build/bench/first_frame_probe.so
runs=${HERD_STARTUP_RUNS:-25}

for f in "$herd" "$trivial" "$probe"; do
    [[ -e $f ]] || { echo "missing $f (configure with -DHERD_BENCHMARKS=ON and build)" >&2; exit 1; }
done

source "$root/tests/e2e/lib.sh"
e2e_init "$herd" "${TMPDIR:-/tmp}"
mkdir -p -m 700 "$E2E_WORK/runtime"

# first_frame PROGRAM: seconds from launch to its first painted frame.
first_frame() {
    local stamp=$E2E_WORK/frame start pid deadline=$((SECONDS + E2E_TIMEOUT))
    rm -f "$stamp"
    start=$EPOCHREALTIME
    env DISPLAY="$E2E_DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$E2E_WORK/runtime" \
        LD_PRELOAD="$probe" HERD_FIRST_FRAME_FILE="$stamp" "$1" >/dev/null 2>&1 &
    pid=$!
    until [[ -s $stamp ]]; do
        ((SECONDS < deadline)) || { kill "$pid"; fail "$1 painted no frame"; }
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$start" -v b="$(cat "$stamp")" 'BEGIN { printf "%.4f", b - a }'
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

first_frame "$trivial" >/dev/null
first_frame "$herd" >/dev/null
herd_times=() trivial_times=()
for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
        herd_times+=("$(first_frame "$herd")")
        trivial_times+=("$(first_frame "$trivial")")
    else
        trivial_times+=("$(first_frame "$trivial")")
        herd_times+=("$(first_frame "$herd")")
    fi
done

h=$(median "${herd_times[@]}")
t=$(median "${trivial_times[@]}")
echo "launch to first painted frame, $runs runs each (seconds):"
echo "  herd:           ${herd_times[*]}"
echo "  trivial window: ${trivial_times[*]}"
awk -v h="$h" -v t="$t" 'BEGIN { printf "  median: herd %.4f, trivial window %.4f, ratio %.2f\n", h, t, h / t }'
