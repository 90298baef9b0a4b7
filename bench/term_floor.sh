#!/usr/bin/env bash
# herd-term against the floor of writing its bytes: a 1,000,000-year table
# into /dev/null, and a C program (floor_rows) that writes 1,000,000 rows of
# 45 bytes made beforehand, run in turn, pair by pair, so that a busy moment
# of the machine costs both alike. Printed: each pair's times and ratio, and
# the ratios' minimum, median and maximum.
#
#   bench/term_floor.sh [BUILD_DIR [HERD_TERM]]   (default: build and its herd-term;
#                                                 HERD_FLOOR_PAIRS pairs, 11 by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
herd_term=${2:-$build/herd-term}
floor=$build/bench/floor_rows
pairs=${HERD_FLOOR_PAIRS:-11}
for f in "$herd_term" "$floor"; do
    [[ -x $f ]] || { echo "missing $f (configure with -DHERD_BENCHMARKS=ON and build)" >&2; exit 1; }
done

answers=$(mktemp)
trap 'rm -f "$answers"' EXIT
printf '2\n3\n4\n2\n3\n4\n1000000\n' >"$answers"

# seconds COMMAND...: the wall time of one run, output to /dev/null.
seconds() {
    local start=$EPOCHREALTIME
    "$@" <"$answers" >/dev/null 2>&1
    awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f", b - a }'
}

"$floor" >/dev/null
"$herd_term" <"$answers" >/dev/null 2>&1
ratios=()
echo "pair  floor_rows  herd-term  ratio"
for ((i = 1; i <= pairs; i++)); do
    f=$(seconds "$floor")
    t=$(seconds "$herd_term")
    r=$(awk -v f="$f" -v t="$t" 'BEGIN { printf "%.2f", t / f }')
    ratios+=("$r")
    printf '%4d  %10s  %9s  %5s\n' "$i" "$f" "$t" "$r"
done
printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "herd-term / floor over %d pairs: min %.2f, median %.2f, max %.2f\n", NR, v[1], m, v[NR] }'
