#!/usr/bin/env bash
# What a screen reader gets: a whole run typed into the window with the
# accessibility bus up, then read back over AT-SPI. The Input/Output terminal's
# text must be the rows in view, the console's last lines, with the caret on
# the row below the stop line; after Home, its first lines; a line typed
# afterwards must arrive as insertions at the end; the About box must label
# each of its five values.
#
# Runs on a private session bus of its own (dbus-run-session), so nothing of
# the desktop it is started from is touched.
source "$(dirname "$0")/atspi_lib.sh"
on_private_session_bus "$@"
source "$(dirname "$0")/lib.sh"
e2e_init "$@"
start_atspi

# No screen reader runs here, so Qt is told that one listens.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_herd
type_answers 2 3 4 2 3 4 10
wait_idle

expected="$E2E_WORK/expected.txt"
# AT-SPI gives the text with LF line ends.
ten_year_transcript | tr -d '\r' >"$expected"
$client "$HERD_PID" text "$expected" || fail "the text read over AT-SPI is not the console's"

focus "$FRAME"
keys Home
$client "$HERD_PID" text-top "$expected" || fail "after Home the text read over AT-SPI is not the console's first rows"
keys End

$client "$HERD_PID" insert abc -- bash -c 'xdotool type --delay 20 abc && xdotool key Return' ||
    fail "the typed line did not arrive as insertions"

file_command a
$client "$HERD_PID" about || fail "the About box's values are not read with their labels"
screenshot about
keys Return

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
echo "PASS: the console read over AT-SPI"
