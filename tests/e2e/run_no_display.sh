#!/usr/bin/env bash
# herd without a display to open ends with status 6 and one line on standard
# error, never Qt's abort: for a display that does not exist (by DISPLAY and by
# Qt's -display option), for no DISPLAY at all, and for a Wayland display that
# cannot be had.
#
#   run_no_display.sh PATH_TO_HERD
set -uo pipefail

herd=${1:?usage: $0 PATH_TO_HERD}
work=$(mktemp -d "${TMPDIR:-/tmp}/herd-nodisplay.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# A display number nobody serves.
n=199
while [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]]; do ((n++)); done

# expect LABEL ENV... -- ARGS...: status 6, exactly one line on stderr that
# names the display, nothing on stdout.
expect_status_6() {
    local label=$1; shift
    local envs=() status
    while [[ $1 != -- ]]; do envs+=("$1"); shift; done
    shift
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u XDG_SESSION_TYPE "${envs[@]}" \
        timeout 20 "$herd" "$@" >"$work/out" 2>"$work/err"
    status=$?
    local lines
    lines=$(wc -l <"$work/err")
    if [[ $status -ne 6 || $lines -ne 1 || -s $work/out ]] || ! grep -q display "$work/err"; then
        echo "FAIL ($label): status $status, $lines line(s) on stderr:" >&2
        cat "$work/err" >&2
        failed=1
    fi
}

expect_status_6 "DISPLAY=:$n" DISPLAY=":$n" --
expect_status_6 "-display :$n" DISPLAY=":$n" -- -display ":$n"
expect_status_6 "no DISPLAY" -u DISPLAY --
expect_status_6 "--chart, no DISPLAY" -u DISPLAY -- --chart
# Platforms the check before Qt does not know: Qt's own failure to start must
# end the same way, not in its abort.
expect_status_6 "WAYLAND_DISPLAY naming no compositor" -u DISPLAY WAYLAND_DISPLAY="herd-none-$n" XDG_RUNTIME_DIR="$work" --
expect_status_6 "-platform wayland" DISPLAY=":$n" XDG_RUNTIME_DIR="$work" -- -platform wayland
exit $failed
