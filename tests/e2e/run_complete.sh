#!/usr/bin/env bash
# A whole run typed into the window: seven answers, the table, the stop line;
# then File, Exit, Yes to the save prompt, a name in the file-save dialog.
# The transcript must hold every line of the console, each ended by CR LF, and
# the process must end with status 0.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
type_answers 2 3 4 2 3 4 10
wait_idle
screenshot ended

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after a complete run, expected 0"

expected="$E2E_WORK/expected.txt"
ten_year_transcript >"$expected"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: complete run saved on exit"
