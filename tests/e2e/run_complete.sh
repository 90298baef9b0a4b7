#!/usr/bin/env bash
# A whole run typed into the window: seven answers, the table, the stop line;
# then File, Exit, Yes to the save prompt, a name in the file-save dialog.
# The transcript must hold every line of the console, each ended by CR LF, and
# the process must end with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
for answer in 2 3 4 2 3 4 10; do
    type_line "$answer"
done
wait_idle
screenshot ended

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after a complete run, expected 0"

expected="$E2E_WORK/expected.txt"
{
    for n in 1 2 3; do
        printf '  MOTHERS AGE WHEN FEMALE CALF %3d  IS BORN\r\n' "$n"
        printf '%d\r\n' $((n + 1))
    done
    for n in 1 2 3; do
        printf '  MOTHERS AGE WHEN MALE CALF %3d  IS BORN\r\n' "$n"
        printf '%d\r\n' $((n + 1))
    done
    printf '  ENTER No. OF TIME STEPS\r\n10\r\n'
    printf '       YEAR    FEMALES        MALES       TOTAL \r\n'
    printf '%11d%11d%11d%11d\r\n' \
        1 1 1 2   2 2 2 4   3 3 3 6   4 5 5 10   5 7 7 14 \
        6 11 11 22   7 16 16 32   8 24 24 48   9 35 35 70   10 52 52 104
    printf ' STOP  \r\n'
} >"$expected"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: complete run saved on exit"
