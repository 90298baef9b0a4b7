#!/usr/bin/env bash
# A screen reader that was listening before herd started: the first prompt
# must reach it as text, a 100,000-year table must reach it in insertions of
# at most 4,096 characters, and the text it rebuilds from the events must be
# the terminal's text, which is the last rows the console shows.
#
# Runs on a private session bus of its own (dbus-run-session), so nothing of
# the desktop it is started from is touched.
source "$(dirname "$0")/atspi_lib.sh"
on_private_session_bus "$@"
source "$(dirname "$0")/lib.sh"
E2E_TIMEOUT=90
e2e_init "$@"
start_atspi
herd_term=$(dirname "$HERD")/herd-term
[[ -x $herd_term ]] || fail "no herd-term beside $HERD"

listen_in_background follow - follow '  MOTHERS AGE WHEN FEMALE CALF   1  IS BORN' 4096

# No screen reader runs here, so Qt is told that one listens.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_herd
type_answers 2 3 4 2 3 4 100000
wait_idle

stop_listening "what the listener was told does not hold"

# The rows in view are the end of the run: the last years and the stop line,
# as herd-term writes them for the same answers, and the fresh row.
expected="$E2E_WORK/expected.txt"
{ printf '2\n3\n4\n2\n3\n4\n100000\n' | "$herd_term" 2>/dev/null; printf ' STOP  \r\n'; } | tr -d '\r' >"$expected"
$client "$HERD_PID" text "$expected" || fail "the terminal's text is not the end of the run"

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
echo "PASS: a listener from the start was told the first prompt and the run in pieces"
