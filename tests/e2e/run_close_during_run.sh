#!/usr/bin/env bash
# File, Exit while a long run writes its table is taken between two rows: the
# save prompt comes up with the run still going, Yes and a name save what the
# console holds at that moment, and the process ends with status 0 without
# the run reaching its stop line.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# Long enough that the close comes first, however fast the table is written.
steps=50000000
start_herd
type_answers 2 3 4 2 3 4
wait_idle
type_line "$steps"
# The table is under way: a tenth of a second of work, far more than taking
# the Enter costs.
wait_busy 10

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after closing during the run, expected 0"

saved="$E2E_WORK/out/run.txt"
[[ -f $saved ]] || fail "nothing saved"
grep -q '^ STOP' "$saved" && fail "the run reached its stop line before the close was taken"
# The run stopped after a whole row: the last two lines are consecutive years
# (the first field, columns 1 to 11).
last_year=$(tail -n 1 "$saved" | cut -c1-11 | tr -d ' ')
before_year=$(tail -n 2 "$saved" | head -n 1 | cut -c1-11 | tr -d ' ')
[[ $last_year =~ ^[0-9]+$ && $before_year =~ ^[0-9]+$ ]] || fail "the transcript does not end with table rows"
((last_year == before_year + 1 && last_year < steps)) ||
    fail "rows $before_year and $last_year: not the end of an interrupted table"
[[ $(tail -c 2 "$saved" | od -An -c | tr -d ' ') == '\r\n' ]] || fail "the last row is not ended by CR LF"
echo "PASS: a close request during the run is taken between two rows (year $last_year)"
