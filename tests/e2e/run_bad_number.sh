#!/usr/bin/env bash
# "abc" as the first calf age ends the run with the run-time error report:
# the typed line, then exactly the three report lines, no further prompt; the
# transcript saved on closing shows that, and the process ends with -1 (255).
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
type_line abc
wait_idle
screenshot ended

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 255 ]] || fail "exit status $HERD_STATUS after the error report, expected 255"

expected="$E2E_WORK/expected.txt"
printf '%s\r\n' \
    '  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN' \
    'abc' \
    '? MOLVANE Runtime Error:' \
    '? Illegal character in numeric input' \
    '? READ(UNIT=*,...' >"$expected"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: error report for a non-numeric answer"
