#!/usr/bin/env bash
# Wall time of a 5,000-year and a 1,000,000-year run, in the window and on
# standard streams, in pairs (herd-term, then the window), with each pair's
# window/terminal ratio and the ratios' minimum, median and maximum.
#
#   bench/run_timing.sh [HERD [HERD_TERM]]   (default: build/herd, herd-term)
#   HERD_TIMING_RUNS=N   pairs per case (5)
#   HERD_TIMING_STEPS="5000 1000000"   the cases
#   HERD_TIMING_ARGS="--chart"   options for herd (none)
#   HERD_TIMING_WAYLAND=1   herd under a headless sway instead of Xvfb
#
# On Wayland the answers are typed with wtype, whose first key waits 120 ms
# (its new keyboard drops one sooner), so the clock starts when herd's main
# thread wakes for the Enter; only that thread is sampled (see below), and
# the transcript is saved through the compositor's close.
#
# herd-term: the seven answers piped in, output to /dev/null; the whole
# process is timed, start-up included. One more run per case keeps its output
# (the end of it, for the long run) to compare the window's transcript with.
#
# herd, under Xvfb: the six calf ages are typed and answered, "5000" is typed,
# and the clock starts when Enter is pressed on it. The end of the run is
# found from outside without touching the window, because any menu command or
# close request would be handled between two table rows and end the run
# there. Instead the processor time of herd's main thread (the run and the
# painting; Qt's helper threads wake on timers of their own long after) and of
# our own X server (showing the pixels) is sampled from
# /proc/PID/task/*/schedstat in nanoseconds every few milliseconds. Nothing
# blinks and nothing else talks to that display, so once the stop line is
# drawn both fall completely silent; the run's end is the last sample at
# which either had moved by more than QUIET_NS, and one quiet second confirms
# it. (Qt wakes the main thread for some 50 microseconds about half a second
# after the last key; the final paint alone costs several times the threshold.) The resolution is
# the sampling interval (about 5 ms). Afterwards the transcript is saved
# through File, Exit, Yes and compared with herd-term's output, so a run that
# had not really reached its stop line cannot pass as timed. A long run
# overflows the console's store, which then holds only its newest lines: those
# are compared with the end of herd-term's output.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
herd=${1:-$root/build/herd}
herd_term=${2:-$(dirname "$herd")/herd-term}
cases=${HERD_TIMING_STEPS:-5000 1000000}
runs=${HERD_TIMING_RUNS:-5}
answers="2 3 4 2 3 4"
read -r -a herd_args <<<"${HERD_TIMING_ARGS:-}"

source "$root/tests/e2e/lib.sh"
E2E_TIMEOUT=300
[[ -x $herd_term ]] || { echo "no herd-term at $herd_term" >&2; exit 1; }
wayland=${HERD_TIMING_WAYLAND:-0}
if [[ $wayland == 1 ]]; then
    source "$root/tests/e2e/wayland_lib.sh"
    wl_init "$herd" "${TMPDIR:-/tmp}"
    display_name="sway (Wayland)"
    # A headless sway redraws its output every frame whether anything
    # changed or not, so it never falls silent: herd's main thread alone
    # tells the end, its last commit shown within the compositor's frame.
    server_pid=""
else
    e2e_init "$herd" "${TMPDIR:-/tmp}"
    display_name=Xvfb
    server_pid=$XVFB_PID
fi

# start_typed STEPS: herd started, the six ages answered and STEPS typed,
# all drawn, Enter not yet pressed.
start_typed() {
    if [[ $wayland == 1 ]]; then
        start_herd_wayland "${herd_args[@]}"
        wait_idle
        wl_type_lines $answers
        wl_type "$1"
    else
        start_herd "${herd_args[@]}"
        focus "$FRAME"
        for a in $answers; do type_line "$a"; done
        xdo type --delay 20 "$1"
    fi
    wait_idle
}

# press_enter: Enter, and the time at which it reaches the display server.
press_enter() {
    if [[ $wayland == 1 ]]; then
        # herd's main thread wakes first for the new keyboard's keymap, then
        # 120 ms later for the key: the first wake after 100 ms is the Enter.
        local launched=$EPOCHREALTIME before now ns rest
        wl_type -k Return &
        local typer=$!
        sleep 0.1
        read -r before rest </proc/"$HERD_PID"/task/"$HERD_PID"/schedstat
        while true; do
            read -r ns rest </proc/"$HERD_PID"/task/"$HERD_PID"/schedstat
            now=$EPOCHREALTIME
            ((ns != before)) && break
            [[ $(seconds_between "$launched" "$now") > 5.0000 ]] && fail "herd never woke for the Enter"
            sleep 0.001
        done
        ENTER_AT=$now
        wait "$typer"
    else
        ENTER_AT=$EPOCHREALTIME
        xdo key Return
    fi
}

# save_to PATH: the close request, Yes, PATH; herd's status in HERD_STATUS.
save_to() {
    if [[ $wayland == 1 ]]; then
        wl_close_saving_to "$1"
    else
        file_command x
        answer_box "$(save_prompt)" y
        answer_file_dialog "$1"
        wait_herd_exit
    fi
}

seconds_between() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", b - a }'
}

median() {
    tr ' ' '\n' <<<"$1" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

busy_ns() {
    local sum=0 f ns rest
    local -a files=(/proc/"$HERD_PID"/task/"$HERD_PID"/schedstat)
    [[ -n $server_pid ]] && files+=(/proc/"$server_pid"/task/*/schedstat)
    for f in "${files[@]}"; do
        read -r ns rest <"$f" 2>/dev/null || continue
        ((sum += ns))
    done
    echo "$sum"
}

QUIET_NS=200000
# time_case STEPS: both programs on the same answers, RUNS times each.
time_case() {
    local steps=$1 i start last now now_ns last_change deadline saved term_out transcript_md5=""
    local -a term_times herd_times
    term_out="$E2E_WORK/term.txt"
    printf '%s\n' $answers $steps | "$herd_term" 2>&1 | tail -n 40000 >"$term_out"
    [[ $(tail -n 1 "$term_out") == " STOP  " ]] || fail "herd-term's output does not end with the stop line"
    term_times=() herd_times=() ratios=()
    for ((i = 0; i < runs; i++)); do
        # herd-term's run of the pair just before the window's: the window
        # waits for its typed answers in between, so the two do not overlap.
        start_typed "$steps"
        start=$EPOCHREALTIME
        printf '%s\n' $answers $steps | "$herd_term" >/dev/null 2>&1
        term_times+=("$(seconds_between "$start" "$EPOCHREALTIME")")

        last=$(busy_ns)
        press_enter
        start=$ENTER_AT
        last_change=$EPOCHREALTIME
        deadline=$((SECONDS + E2E_TIMEOUT))
        while true; do
            sleep 0.005
            now_ns=$(busy_ns)
            now=$EPOCHREALTIME
            if ((now_ns - last > QUIET_NS)); then
                last=$now_ns last_change=$now
            elif [[ $(seconds_between "$last_change" "$now") > 1.0000 ]]; then
                break
            fi
            ((SECONDS < deadline)) || fail "herd was still busy after ${E2E_TIMEOUT}s"
        done
        herd_times+=("$(seconds_between "$start" "$last_change")")
        ratios+=("$(awk -v h="${herd_times[i]}" -v t="${term_times[i]}" 'BEGIN { printf "%.3f", h / t }')")

        saved="$E2E_WORK/run-$steps-$i.txt"
        save_to "$saved"
        [[ $HERD_STATUS -eq 0 ]] || fail "herd ended with status $HERD_STATUS"
        transcript_md5=$(md5sum <"$saved" | cut -c1-32)
        if [[ $(head -c 3 "$saved") != "  M" ]]; then
            # The store overflowed: it holds herd-term's last lines only.
            if ! diff -q <(tr -d '\r' <"$saved") <(tail -n "$(wc -l <"$saved")" "$term_out") >/dev/null; then
                fail "the window's transcript $saved differs from the end of herd-term's output"
            fi
            continue
        fi
        # The transcript without the seven typed lines is what herd-term wrote.
        if ! diff -q <(tr -d '\r' <"$saved" | head -n 15 | sed '2~2d') <(head -n 8 "$term_out") >/dev/null ||
            ! diff -q <(tr -d '\r' <"$saved" | tail -n +16) <(tail -n +9 "$term_out") >/dev/null; then
            fail "the window's transcript $saved differs from herd-term's output"
        fi
    done

    echo "$steps-year run, $runs pairs (seconds):"
    echo "  herd-term, whole process, output to /dev/null: ${term_times[*]}"
    echo "  herd under $display_name, last Enter to stop line drawn: ${herd_times[*]}"
    echo "  the window's transcript (md5, last run): $transcript_md5"
    echo "  window/terminal ratio per pair: ${ratios[*]}"
    echo "  window/terminal ratio: min $(tr ' ' '\n' <<<"${ratios[*]}" | sort -g | head -n 1)," \
        "median $(median "${ratios[*]}"), max $(tr ' ' '\n' <<<"${ratios[*]}" | sort -g | tail -n 1)"
}

for steps in $cases; do time_case "$steps"; done
