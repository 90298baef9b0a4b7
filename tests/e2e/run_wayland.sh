#!/usr/bin/env bash
# herd under a Wayland compositor with no X server at all: it takes Qt's
# wayland platform by itself, the typed answers reach the console, the table
# is drawn, the compositor's close brings the save prompt, and the saved
# transcript is exact.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/wayland_lib.sh"
wl_init "$@"

start_herd_wayland
shell=$(wait_wl_window herd | cut -f2)
[[ $shell == xdg_shell ]] || fail "herd's frame is a '$shell' window, not a native Wayland one"
wait_idle

wl_type_lines 2 3 4 2 3 4 10
wait_idle
wl_screenshot table

wl_close_saving_to "$E2E_WORK/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
ten_year_transcript >"$E2E_WORK/expected.txt"
check_file "$E2E_WORK/expected.txt" "$E2E_WORK/run.txt"
echo "PASS: a ten-year run on Wayland, closed by the compositor, saved exactly"
