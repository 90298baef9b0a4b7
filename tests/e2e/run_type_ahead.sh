#!/usr/bin/env bash
# Keys typed while the program cannot take them reach the right read: at the
# time-steps prompt the program is stopped, "2", Enter, "3", Enter are typed,
# and it goes on. The read takes the 2 (a table of 2 rows); the 3 and its
# Enter are handled before the heading and delivered to no read.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
for answer in 2 3 4 2 3 4; do
    type_line "$answer"
done
wait_idle

kill -STOP "$HERD_PID"
xdo type --delay 20 2
xdo key Return
xdo type --delay 20 3
xdo key Return
kill -CONT "$HERD_PID"
wait_idle
screenshot ended

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"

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
    printf '  ENTER No. OF TIME STEPS\r\n2\r\n3\r\n'
    printf '       YEAR    FEMALES        MALES       TOTAL \r\n'
    printf '%11d%11d%11d%11d\r\n' 1 1 1 2   2 2 2 4
    printf ' STOP  \r\n'
} >"$expected"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: type-ahead goes to the read it was typed for"
