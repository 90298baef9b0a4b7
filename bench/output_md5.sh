#!/usr/bin/env bash
# The md5 of what herd-term writes for a few answer sets, plain, --csv and
# --summary (standard output and standard error apart, with the exit
# status), to compare two builds byte for byte:
#
#   bench/output_md5.sh [HERD_TERM] > after.txt; diff before.txt after.txt
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
herd_term=${1:-$root/build/herd-term}
answer_sets=(
    "2 3 4 2 3 4 1000000"
    "3 5 7 4 6 8 20000"
    "200 200 200 150 150 150 5000"
    "1 140 193 0 0 0 700"
    "22 37 0 22 37 0 3000"
    "1 1 1 1 1 1 1000"
    "0 -5 201 2147483647 -2147483648 7 400"
    "2 3 x"
    "2 3"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for answers in "${answer_sets[@]}"; do
    for option in "" --csv --summary; do
        status=0
        printf '%s\n' $answers | "$herd_term" $option >"$work/out" 2>"$work/err" || status=$?
        printf '%-40s %-9s out %s err %s status %s\n' "$answers" "${option:-plain}" \
            "$(md5sum <"$work/out" | cut -c1-32)" "$(md5sum <"$work/err" | cut -c1-32)" "$status"
    done
done
