#!/usr/bin/env bash
# On a German keyboard, dead keys compose in the console as in any other
# Qt text field: dead_circumflex a and dead_acute e type "âé" (Latin-1 bytes
# E2 E9), nothing of the dead keys themselves is stored, and the answer,
# not a number, ends the run with the error report.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

command -v setxkbmap >/dev/null || fail "setxkbmap not installed"
setxkbmap -display "$E2E_DISPLAY" de || fail "setxkbmap could not set the German layout"
# The compose table follows the locale; C has none of its own.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
start_herd
focus "$FRAME"
keys dead_circumflex a dead_acute e Return
wait_idle
screenshot composed

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 255 ]] || fail "exit status $HERD_STATUS after the error report, expected 255"
expected="$E2E_WORK/expected.txt"
printf '%s\r\n' \
    '  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN' \
    $'\xe2\xe9' \
    '? MOLVANE Runtime Error:' \
    '? Illegal character in numeric input' \
    '? READ(UNIT=*,...' >"$expected"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: dead keys on a German layout compose in the console"
