# The accessibility bus of a test's own, for the tests that read herd over
# AT-SPI. Source it after lib.sh and e2e_init.

# on_private_session_bus "$@": the script runs again on a session bus of its
# own (dbus-run-session), so nothing of the desktop it is started from is
# touched. Call it first thing, before lib.sh.
on_private_session_bus() {
    if [[ -z ${HERD_E2E_SESSION_BUS:-} ]]; then
        command -v dbus-run-session >/dev/null || { echo "FAIL: dbus-run-session not installed" >&2; exit 1; }
        HERD_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
    fi
}

# start_atspi: the AT-SPI client ready in $client, the accessibility bus
# started on the test's display and runtime folder; the bus and the processes
# listed in ATSPI_ALSO_END end with the test.
ATSPI_ALSO_END=""
start_atspi() {
    client="/usr/bin/python3 $(dirname "$0")/atspi_client.py"
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "python3-pyatspi not installed"
    local launcher="" f
    for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        [[ -x $f ]] && launcher=$f && break
    done
    [[ -n $launcher ]] || fail "at-spi2-core's bus launcher not found"
    export DISPLAY=$E2E_DISPLAY
    mkdir -p -m 700 "$E2E_WORK/runtime"
    export XDG_RUNTIME_DIR=$E2E_WORK/runtime
    "$launcher" --launch-immediately >"$E2E_WORK/atspi.log" 2>&1 &
    ATSPI_PID=$!
    trap atspi_cleanup EXIT
}

atspi_cleanup() {
    local rc=$? pid
    for pid in $ATSPI_ALSO_END $ATSPI_PID; do
        end_process "$pid"
    done
    # e2e_cleanup reads the status from $?; errexit must not act on it here.
    set +e
    (exit "$rc")
    e2e_cleanup
}

# listen_in_background NAME ARGS...: the client run with ARGS in the
# background, its output in $E2E_WORK/NAME.log, from the moment it says it
# listens; it ends with the test unless stop_listening ends it first.
LISTENER_PID=""
LISTENER_LOG=""
listen_in_background() {
    LISTENER_LOG="$E2E_WORK/$1.log"
    shift
    $client "$@" >"$LISTENER_LOG" 2>&1 &
    LISTENER_PID=$!
    ATSPI_ALSO_END=$LISTENER_PID
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until grep -q listening "$LISTENER_LOG"; do
        ((SECONDS < deadline)) || fail "the listener did not start: $(cat "$LISTENER_LOG")"
        kill -0 "$LISTENER_PID" 2>/dev/null || fail "the listener ended: $(cat "$LISTENER_LOG")"
        sleep 0.1
    done
}

# stop_listening MESSAGE: the listener told to stop and what it found shown;
# the test fails with MESSAGE when that does not hold.
stop_listening() {
    local status=0
    kill -TERM "$LISTENER_PID"
    wait "$LISTENER_PID" || status=$?
    LISTENER_PID=""
    ATSPI_ALSO_END=""
    cat "$LISTENER_LOG"
    [[ $status -eq 0 ]] || fail "$1"
}
