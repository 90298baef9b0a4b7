#!/usr/bin/env bash
# Start-up of herd against a trivial Qt window, side by side on one X server:
# the wall time from launching each program to its first painted frame, and
# to the moment the screen shows what the program first has to show (herd's
# first prompt, the trivial window's empty window).
#
#   bench/startup_timing.sh [BUILD_DIR]   (default: build; needs HERD_BENCHMARKS=ON
#                                          and the XTest development files;
#                                          HERD_STARTUP_RUNS runs of each, 25 by default)
#
# screen_timing launches a program and polls the X server's pixels until they
# show that program's picture, kept from its first run once its screen had
# stood still for a second: for herd the frame with the first prompt and the
# caret under it. Both programs get the same preloaded probe
# (first_frame_probe.so), which notes the moment a program first hands a
# window's pixels to the X server; the clock starts just before the program
# is launched, so loading the libraries counts as well. The runs alternate
# between the two programs, so a busy moment of the machine costs both alike;
# the first run of each makes its picture, warms the caches and is not
# counted. Printed: every run, the medians and their ratios.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
herd=$build/herd
trivial=$build/bench/trivial_window
probe=$build/bench/first_frame_probe.so
timing=$build/bench/screen_timing
runs=${HERD_STARTUP_RUNS:-25}

for f in "$herd" "$trivial" "$probe" "$timing"; do
    [[ -e $f ]] || { echo "missing $f (configure with -DHERD_BENCHMARKS=ON, install libxtst-dev, build)" >&2; exit 1; }
done

source "$root/tests/e2e/lib.sh"
e2e_init "$herd" "${TMPDIR:-/tmp}"
mkdir -p -m 700 "$E2E_WORK/runtime"

# start_up PROGRAM: "FIRST_FRAME ON_SCREEN", seconds from launch to its first
# painted frame and to its picture on the screen.
start_up() {
    local stamp=$E2E_WORK/frame picture=$E2E_WORK/$(basename "$1").picture times
    rm -f "$stamp"
    times=$(env DISPLAY="$E2E_DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$E2E_WORK/runtime" \
        LD_PRELOAD="$probe" HERD_FIRST_FRAME_FILE="$stamp" "$timing" launch "$picture" "$1" 2>&1) ||
        fail "$1: $times"
    [[ -s $stamp ]] || fail "$1 painted no frame"
    read -r launched shown <<<"$times"
    awk -v a="$launched" -v f="$(cat "$stamp")" -v s="$shown" 'BEGIN { printf "%.4f %.4f", f - a, s - a }'
}

median() {
    printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The pictures, from a run of each that is not counted.
start_up "$trivial" >/dev/null
start_up "$herd" >/dev/null
herd_frame=() herd_shown=() trivial_frame=() trivial_shown=()
run() {
    local f s
    read -r f s <<<"$(start_up "$1")"
    if [[ $1 == "$herd" ]]; then
        herd_frame+=("$f") herd_shown+=("$s")
    else
        trivial_frame+=("$f") trivial_shown+=("$s")
    fi
}
for ((i = 0; i < runs; i++)); do
    if ((i % 2)); then
        run "$herd"
        run "$trivial"
    else
        run "$trivial"
        run "$herd"
    fi
done

report() {
    local h t
    h=$(median "${@:3:$1}")
    t=$(median "${@:$(($1 + 3))}")
    awk -v h="$h" -v t="$t" -v what="$2" 'BEGIN { printf "  %s: herd %.4f, trivial window %.4f, ratio %.2f\n", what, h, t, h / t }'
}
echo "launch to first painted frame, $runs runs each (seconds):"
echo "  herd:           ${herd_frame[*]}"
echo "  trivial window: ${trivial_frame[*]}"
echo "launch to the first prompt on screen (the trivial window: to its window on screen):"
echo "  herd:           ${herd_shown[*]}"
echo "  trivial window: ${trivial_shown[*]}"
echo "medians:"
report "$runs" "first painted frame" "${herd_frame[@]}" "${trivial_frame[@]}"
report "$runs" "on screen          " "${herd_shown[@]}" "${trivial_shown[@]}"

# pair_ratios N WHAT HERD... TRIVIAL...: herd / trivial window run by run (the
# two runs of a pair follow each other), their minimum, median and maximum.
pair_ratios() {
    local n=$1 what=$2
    shift 2
    local -a h=("${@:1:$n}") t=("${@:$((n + 1))}")
    for ((i = 0; i < n; i++)); do
        awk -v h="${h[i]}" -v t="${t[i]}" 'BEGIN { printf "%.3f\n", h / t }'
    done | sort -g | awk -v what="$what" '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "  %s: min %.2f, median %.2f, max %.2f\n", what, v[1], m, v[NR] }'
}
echo "herd / trivial window, pair by pair:"
pair_ratios "$runs" "first painted frame" "${herd_frame[@]}" "${trivial_frame[@]}"
pair_ratios "$runs" "on screen          " "${herd_shown[@]}" "${trivial_shown[@]}"
