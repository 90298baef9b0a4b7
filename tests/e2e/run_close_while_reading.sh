#!/usr/bin/env bash
# Closing while a read waits: Cancel in the save prompt leaves the read
# waiting (the next answer is still taken), Save writes what is on the console
# so far, and after a further change File, Exit asks again; No ends the
# process at once with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
wait_idle

file_command x
answer_box "$(save_prompt)" Escape
process_alive "$HERD_PID" || fail "Cancel in the save prompt ended herd"

focus "$FRAME"
type_line 2
wait_idle
mkdir "$E2E_WORK/out"
file_command s
answer_file_dialog "$E2E_WORK/out/part.txt"
wait_idle
expected="$E2E_WORK/expected.txt"
printf '%s\r\n' \
    '  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN' \
    '2' \
    '  MOTHERS AGE WHEN FEMALE CALF   2  IS BORN' >"$expected"
check_file "$expected" "$E2E_WORK/out/part.txt"

# A character typed into the waiting read is a change: closing asks again.
focus "$FRAME"
xdo type --delay 20 7
wait_idle
file_command x
answer_box "$(save_prompt)" n
wait_herd_exit
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after closing during a read, expected 0"
check_file "$expected" "$E2E_WORK/out/part.txt"
echo "PASS: closing while a read waits"
