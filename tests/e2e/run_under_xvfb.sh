#!/usr/bin/env bash
# run_under_xvfb.sh PROGRAM [ARGS...]: PROGRAM on the xcb platform against an
# X server of its own, taken from the first free display from :50 on.
# -displayfd answers once the server accepts clients; a server that finds
# its display taken meanwhile exits, and the next number is tried.
set -u
for ((n = 50; n < 150; n++)); do
    [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]] && continue
    coproc XVFB { exec Xvfb ":$n" -screen 0 640x480x24 -nolisten tcp -noreset -displayfd 1 2>/dev/null; }
    pid=$XVFB_PID
    if read -r -t 20 got <&"${XVFB[0]}" && [[ $got =~ ^[0-9]+$ ]]; then
        DISPLAY=":$got" QT_QPA_PLATFORM=xcb "$@"
        status=$?
        kill "$pid"
        wait "$pid" 2>/dev/null
        exit "$status"
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
done
echo "run_under_xvfb.sh: no X server could start" >&2
exit 1
