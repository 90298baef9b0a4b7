#!/usr/bin/env bash
# Keys typed while the program cannot take them reach the right read: at the
# time-steps prompt the program is stopped, "2", Enter, "3", Enter are typed,
# and it goes on. The read takes the 2 (a table of 2 rows); the 3 and its
# Enter are handled before the heading and delivered to no read.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
type_answers 2 3 4 2 3 4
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
    dialogue_transcript 2 3
    table_heading
    printf '%11d%11d%11d%11d\r\n' 1 1 1 2   2 2 2 4
    printf ' STOP  \r\n'
} >"$expected"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: type-ahead goes to the read it was typed for"
