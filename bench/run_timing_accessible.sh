#!/usr/bin/env bash
# A long run in the window (1,000,000 years unless HERD_STEPS says otherwise),
# once as on a desktop without assistive technology and once with the
# accessibility bus up and a listener taking the console's text and caret
# events as a screen reader would. Prints herd's processor time and the wall
# time from the last Enter to the end of the run for both, and checks that
# both transcripts are the same.
#
#   bench/run_timing_accessible.sh [HERD]   (default: build/herd)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
herd=${1:-$root/build/herd}
steps=${HERD_STEPS:-1000000}

if [[ -z ${HERD_E2E_SESSION_BUS:-} ]]; then
    HERD_E2E_SESSION_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$root/tests/e2e/lib.sh"
E2E_TIMEOUT=600
e2e_init "$herd" "${TMPDIR:-/tmp}"
export DISPLAY=$E2E_DISPLAY

seconds_between() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'
}

# run_once NAME: one run, its figures into RESULT.
run_once() {
    start_herd
    local listener=""
    if [[ $1 == accessible ]]; then
        "$root/tests/e2e/atspi_client.py" "$HERD_PID" listen >"$E2E_WORK/listen.log" 2>&1 &
        listener=$!
        local deadline=$((SECONDS + 20))
        until grep -q listening "$E2E_WORK/listen.log"; do
            ((SECONDS < deadline)) || fail "the listener did not start"
            sleep 0.1
        done
        sleep 1  # herd learns of the listener over the bus
    fi
    focus "$FRAME"
    for a in 2 3 4 2 3 4; do type_line "$a"; done
    xdo type --delay 20 "$steps"
    wait_idle
    local ticks0 start
    ticks0=$(cpu_ticks "$HERD_PID")
    start=$EPOCHREALTIME
    xdo key Return
    wait_idle
    # wait_idle ends half a second of silence after the run's last tick.
    local wall cpu
    wall=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a - 0.5 }')
    cpu=$(awk -v t=$(($(cpu_ticks "$HERD_PID") - ticks0)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }')
    RESULT="$1: run ${wall} s wall, herd ${cpu} s processor"
    if [[ -n $listener ]]; then
        kill -TERM "$listener"
        wait "$listener" || true
        RESULT+=", listener got: $(tail -n 1 "$E2E_WORK/listen.log")"
    fi
    exit_saving_to "$E2E_WORK/$1.txt"
    [[ $HERD_STATUS -eq 0 ]] || fail "herd ended with status $HERD_STATUS"
}

run_once plain
plain=$RESULT

launcher=""
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [[ -x $f ]] && launcher=$f && break
done
[[ -n $launcher ]] || fail "at-spi2-core's bus launcher not found"
"$launcher" --launch-immediately >"$E2E_WORK/atspi.log" 2>&1 &
ATSPI_PID=$!
bench_cleanup() {
    local rc=$?
    kill "$ATSPI_PID" 2>/dev/null || true
    wait "$ATSPI_PID" 2>/dev/null || true
    set +e  # e2e_cleanup reads the status from $?
    (exit "$rc")
    e2e_cleanup
}
trap bench_cleanup EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
run_once accessible
accessible=$RESULT

cmp -s "$E2E_WORK/plain.txt" "$E2E_WORK/accessible.txt" || fail "the two transcripts differ"
echo "$steps-year run in the window (same transcript both ways):"
echo "  $plain"
echo "  $accessible"
