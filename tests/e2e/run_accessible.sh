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
if [[ -z ${HERD_E2E_SESSION_BUS:-} ]]; then
    command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session not installed" >&2; exit 1; }
    HERD_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

client="/usr/bin/python3 $(dirname "$0")/atspi_client.py"
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi not installed"
launcher=""
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $f ]] && launcher=$f && break
done
[[ -n $launcher ]] || fail "at-spi2-core's bus launcher not found"

export DISPLAY=$E2E_DISPLAY
mkdir -p -m 700 "$E2E_WORK/runtime"
export XDG_RUNTIME_DIR=$E2E_WORK/runtime
"$launcher" --launch-immediately >"$E2E_WORK/atspi.log" 2>&1 &
ATSPI_PID=$!
a11y_cleanup() {
    local rc=$?
    if kill -0 "$ATSPI_PID" 2>/dev/null; then
        kill "$ATSPI_PID" 2>/dev/null || true
        wait "$ATSPI_PID" 2>/dev/null || true
    fi
    # e2e_cleanup reads the status from $?; errexit must not act on it here.
    set +e
    (exit "$rc")
    e2e_cleanup
}
trap a11y_cleanup EXIT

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
