#!/usr/bin/env bash
# With no window manager nothing gives the frame the focus back when a dialog
# closes: X sends the keys to the window under the pointer, and the menus'
# keys must still work there. Save As is opened and cancelled, and then,
# without the frame being focused again, Alt+F opens the File menu and
# Alt+W the Window menu, and a typed answer still reaches the console.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
wait_idle

# The keys after the dialog go where the pointer is: over the console.
xdo mousemove --window "$FRAME" 300 200
file_command Down Return
dialog=$(file_dialog)
focus "$dialog"
keys Escape
deadline=$((SECONDS + E2E_TIMEOUT))
while xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null | grep -qx "$dialog"; do
    ((SECONDS < deadline)) || fail "the file dialog did not close"
    sleep 0.1
done
wait_idle

keys alt+f
menu=$(menu_window "the File menu after the dialog closed")
screenshot file-menu
keys Escape
while xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null | grep -qx "$menu"; do
    ((SECONDS < deadline + E2E_TIMEOUT)) || fail "the File menu stayed open"
    sleep 0.1
done
keys alt+w
menu_window "the Window menu" >/dev/null
keys Escape
wait_idle
xdo type --delay 20 7
wait_idle

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
answer=$(sed -n 2p "$E2E_WORK/out/run.txt" | tr -d '\r')
[[ $answer == 7 ]] || fail "the first answer reads '$answer', expected 7"
echo "PASS: the menus' keys work after a dialog closed with nobody giving the frame the focus"
