#!/usr/bin/env bash
# The primary selection: the first answer, 23, is selected by dragging the
# mouse along its line; a middle click in the answer line of the second
# prompt pastes it at the caret, and Enter gives that read 23.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
type_answers 23
wait_idle

# The caret stands at the start of the answer line, two rows below the
# line that holds 23; its block is one character cell.
screenshot answered
caret=$(python3 "$(dirname "$0")/find_caret.py" "$E2E_ARTIFACTS/$E2E_NAME-answered.png") ||
    fail "the caret: $caret"
read -r x y w h < <(sed -E 's/caret at x=([0-9]+) y=([0-9]+), ([0-9]+)x([0-9]+)/\1 \2 \3 \4/' <<<"$caret")
line_y=$((y - 2 * h + h / 2))

# From the line's start to past its end: the drag takes the whole "23".
xdo mousemove "$((x + 1))" "$line_y" mousedown 1
sleep 0.1
xdo mousemove "$((x + 2 * w))" "$line_y"
sleep 0.1
xdo mousemove "$((x + 5 * w))" "$line_y" mouseup 1
wait_idle
screenshot selected

xdo mousemove "$((x + 10 * w))" "$((y + h / 2))" click 2
wait_idle
screenshot pasted
focus "$FRAME"
xdo key Return
wait_idle

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
second=$(sed -n 4p "$E2E_WORK/out/run.txt" | tr -d '\r')
[[ $second == 23 ]] || fail "the second answer reads '$second', expected 23 from the middle click"
echo "PASS: a selection made with the mouse is pasted by the middle button into the answer"
