#!/usr/bin/env bash
# The display going away while herd runs (the X server ends): herd ends with
# a status of its own and one line that says so, not Qt's status 1. Then herd
# started with standard error closed and no XDG_RUNTIME_DIR still shows its
# window and runs.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
wait_idle
kill "$XVFB_PID"
wait "$XVFB_PID" 2>/dev/null || true
XVFB_PID=""
wait_herd_exit
[[ $HERD_STATUS -eq 7 ]] || fail "exit status $HERD_STATUS when the display went away, expected 7"
grep -qx 'herd: lost the connection to the display' "$E2E_WORK/herd.log" ||
    fail "no line about the lost display: $(cat "$E2E_WORK/herd.log")"

start_xvfb
env -u XDG_RUNTIME_DIR DISPLAY="$E2E_DISPLAY" QT_QPA_PLATFORM=xcb "$HERD" 2>&- >"$E2E_WORK/herd2.log" &
HERD_PID=$!
FRAME=$(wait_window --pid "$HERD_PID") || fail "herd started with standard error closed showed no window"
type_answers 2 3 4 2 3 4 3
wait_idle
file_command x
answer_box "$(save_prompt)" n
wait_herd_exit
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS with standard error closed, expected 0"
echo "PASS: a lost display ends herd with status 7; closed standard error is no harm"
