#!/usr/bin/env bash
# The caret row stays on screen when the console's window changes size:
# after a 30-year run, Window, Cascade (Shift+F5), Tile (Shift+F4) and
# Cascade again each leave the caret (a solid block at the start of the row
# below the stop line) on the screen, with nothing typed in between.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

find_caret="/usr/bin/python3 $(dirname "$0")/find_caret.py"

# caret_shown NAME: a screenshot named NAME must show the caret, once.
caret_shown() {
    wait_idle
    screenshot "$1"
    local found
    found=$($find_caret "$E2E_ARTIFACTS/$E2E_NAME-$1.png") || fail "after $1: $found"
}

start_herd
type_answers 2 3 4 2 3 4 30
caret_shown ended

for step in cascade:shift+F5 tile:shift+F4 cascade-again:shift+F5; do
    focus "$FRAME"
    keys "${step#*:}"
    caret_shown "${step%%:*}"
done

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
echo "PASS: the caret row stays on screen through Cascade, Tile, Cascade"
