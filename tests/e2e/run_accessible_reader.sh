#!/usr/bin/env bash
# What a screen reader is given to speak, read over AT-SPI: rows the console's
# keys scroll into view end at the caret (Home, then End back to the typed
# line); Window, "1 Input/Output" while the chart is active gives the focus
# to the console and to nothing else after the menu; the chart's menu opens
# with the Menu key and Shift+F10; Tab typed in the chart types nothing; a
# 100,000-year run tells its final screen once, with the stop line, and no
# screen passed on the way.
#
# Runs on a private session bus of its own (dbus-run-session), so nothing of
# the desktop it is started from is touched.
source "$(dirname "$0")/atspi_lib.sh"
on_private_session_bus "$@"
source "$(dirname "$0")/lib.sh"
E2E_TIMEOUT=90
e2e_init "$@"
start_atspi

# No screen reader runs here, so Qt is told that one listens.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_herd --chart
type_answers 2 3 4 2 3 4 30
wait_idle

# Scrolled back: the first prompt heads the rows told, which end at the caret.
$client "$HERD_PID" scrolled '  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN' -- xdotool key Home ||
    fail "the rows Home brought into view were not told ending at the caret"
keys End

# The chart active, then Window, 1: the focus goes to the console only.
listen_in_background focus "$HERD_PID" focus-trail
keys alt+w 2
wait_idle
# Keys the chart keeps: Tab, and its menu's two keys.
keys Tab
$client "$HERD_PID" menu-item 'Save Image As...' -- xdotool key Menu || fail "the Menu key did not open the chart's menu"
keys Escape
$client "$HERD_PID" menu-item 'Save Image As...' -- xdotool key shift+F10 || fail "Shift+F10 did not open the chart's menu"
keys Escape
keys alt+w 1
wait_idle
stop_listening "the focus after Window, 1 Input/Output was not the console's alone"

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
# The Tab typed in the chart put no blanks into the console: the stop line is
# still the last.
[[ $(tail -n 1 "$E2E_WORK/out/run.txt" | tr -d '\r') == " STOP  " ]] ||
    fail "the console's last line is not the stop line: $(tail -n 1 "$E2E_WORK/out/run.txt" | od -c | head -2)"

# A long run: the listener takes what is told from the Enter on.
start_herd
type_answers 2 3 4 2 3 4
wait_idle
# 100: the bulk threshold, the most the first frame of a burst may tell.
listen_in_background burst "$HERD_PID" burst 100000 100
type_line 100000
wait_idle
stop_listening "the 100,000-year run did not tell its final screen once"
exit_saving_to "$E2E_WORK/out/run2.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
echo "PASS: scrolled rows end at the caret, the focus comes back to the console alone, the chart keeps its keys, a long run tells its final screen once"
