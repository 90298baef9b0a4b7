#!/usr/bin/env bash
# Keys typed after a menu was closed with Escape, and while the console's
# window is minimized, all reach the console: the first prompt is answered
# 123 with 1 typed after Alt+F Escape, 2 after a click on Edit and Escape,
# 3 with the Input/Output window minimized, and the transcript shows it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
wait_idle

keys alt+f
menu=$(menu_window "the File menu")
keys Escape
wait_gone "$menu" "the File menu after Escape"
xdo type --delay 20 1
wait_idle

# The frame has no window manager around it: it stands at 0,0, the Edit
# title a little right of File on the menu bar's first row.
xdo mousemove --window "$FRAME" 55 10 click 1
menu=$(menu_window "the Edit menu")
keys Escape
wait_gone "$menu" "the Edit menu after Escape"
xdo type --delay 20 2
wait_idle
screenshot menus-closed

# pixel_at X Y: the colour at a point of the display, as ImageMagick names it.
pixel_at() {
    import -window root -display "$E2E_DISPLAY" -crop "1x1+$1+$2" -depth 8 txt:- | tail -n 1 | awk '{print $3}'
}

# The minimize button of the Input/Output window's title bar; the middle of
# the console's white page shows the client area's grey once it is gone.
xdo mousemove --window "$FRAME" 560 46 click 1
wait_idle
screenshot minimized
[[ $(pixel_at 300 170) != "#FFFFFF" ]] || fail "the Input/Output window did not minimize"
xdo type --delay 20 3
xdo key Return
wait_idle
screenshot typed
[[ $(pixel_at 300 170) == "#FFFFFF" ]] || fail "typing did not bring the Input/Output window back"

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
answer=$(sed -n 2p "$E2E_WORK/out/run.txt" | tr -d '\r')
[[ $answer == 123 ]] || fail "the first answer reads '$answer', expected 123 (a key vanished)"
echo "PASS: keys after Escape from a menu and into a minimized console reach it"
