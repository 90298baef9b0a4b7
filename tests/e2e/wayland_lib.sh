# Helpers for driving the real herd window under a headless Wayland
# compositor (sway) with wtype, swaymsg and grim; no X server at all.
#
# sway refuses to run as root, so the compositor, herd and every client that
# talks to it run as an unprivileged user, with a runtime folder of their own.
# wtype makes a new virtual keyboard per call, whose first key is lost
# without a pause (-s), and its Alt does not reach Qt: the frame is closed
# with swaymsg kill and the prompt's buttons answered by their mnemonic
# letters alone.
#
# Source this file after lib.sh (for fail, check_file, the transcripts and
# the process helpers), then call wl_init "$@" once. wl_init ends the script
# with status 77 (a skip) and one line saying why when sway cannot start.

WL_USER=${WL_USER:-65534}
SWAY_PID=""
WL_SKIP=77

wl_init() {
    HERD=${1:?usage: $0 PATH_TO_HERD [ARTIFACT_DIR]}
    E2E_ARTIFACTS=${2:-$PWD}
    E2E_NAME=$(basename "$0" .sh)
    local tool
    for tool in sway swaymsg wtype grim; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool not installed" >&2; exit 1; }
    done
    [[ -x $HERD ]] || { echo "FAIL: no program at $HERD" >&2; exit 1; }
    mkdir -p "$E2E_ARTIFACTS"
    rm -f "$E2E_ARTIFACTS/$E2E_NAME"-*.png
    E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/herd-e2e.XXXXXX")
    chmod 755 "$E2E_WORK"
    trap wl_cleanup EXIT
    # The compositor's user may not reach the build (a checkout under /root,
    # mode 700): it then runs a copy of herd from the work folder.
    if [[ $(id -u) -eq 0 ]] &&
        ! setpriv --reuid="$WL_USER" --regid="$WL_USER" --clear-groups test -x "$HERD"; then
        mkdir -m 755 "$E2E_WORK/bin"
        install -m 755 "$HERD" "$E2E_WORK/bin/herd"
        HERD=$E2E_WORK/bin/herd
    fi
    start_sway
}

wl_cleanup() {
    local rc=$?
    end_process "$HERD_PID"
    end_process "$SWAY_PID"
    if [[ $rc -eq 0 && $E2E_FAILED -eq 0 ]] || [[ $rc -eq $WL_SKIP ]]; then
        rm -rf "$E2E_WORK"
    else
        echo "work files kept in $E2E_WORK" >&2
    fi
    exit "$rc"
}

# as_user CMD...: CMD as the unprivileged user, in the compositor's session.
# WL_AS holds the same prefix for commands started in the background, so
# that $! is the program's own PID.
as_user() {
    "${WL_AS[@]}" "$@"
}

# start_sway: a headless sway with one 1280x1024 output (WL_SIZE to change
# it); WL_DISPLAY, WL_SWAYSOCK name its sockets once it answers.
start_sway() {
    WL_RUNTIME=$E2E_WORK/runtime
    mkdir -m 700 "$WL_RUNTIME"
    [[ $(id -u) -eq 0 ]] && chown "$WL_USER:$WL_USER" "$E2E_WORK" "$WL_RUNTIME"
    cat >"$E2E_WORK/sway.conf" <<EOF
output HEADLESS-1 resolution ${WL_SIZE:-1280x1024}
EOF
    WL_DISPLAY="" WL_SWAYSOCK=""
    local -a who=()
    [[ $(id -u) -eq 0 ]] && who=(setpriv --reuid="$WL_USER" --regid="$WL_USER" --clear-groups)
    "${who[@]}" env -i PATH="$PATH" HOME="$E2E_WORK" XDG_RUNTIME_DIR="$WL_RUNTIME" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway -c "$E2E_WORK/sway.conf" >"$E2E_WORK/sway.log" 2>&1 &
    SWAY_PID=$!
    local deadline=$((SECONDS + 10)) s
    while ((SECONDS < deadline)); do
        if ! kill -0 "$SWAY_PID" 2>/dev/null; then
            wait "$SWAY_PID" 2>/dev/null || true
            SWAY_PID=""
            echo "SKIP ($E2E_NAME): sway cannot start here: $(grep -m1 -iE 'error|fail|unable' "$E2E_WORK/sway.log" || tail -n 1 "$E2E_WORK/sway.log")"
            exit "$WL_SKIP"
        fi
        for s in "$WL_RUNTIME"/wayland-[0-9]; do [[ -S $s ]] && WL_DISPLAY=$(basename "$s"); done
        for s in "$WL_RUNTIME"/sway-ipc.*.sock; do [[ -S $s ]] && WL_SWAYSOCK=$s; done
        if [[ -n $WL_DISPLAY && -n $WL_SWAYSOCK ]]; then
            WL_AS=("${who[@]}" env -u DISPLAY -u QT_QPA_PLATFORM HOME="$E2E_WORK" XDG_RUNTIME_DIR="$WL_RUNTIME"
                WAYLAND_DISPLAY="$WL_DISPLAY" SWAYSOCK="$WL_SWAYSOCK")
            as_user swaymsg -t get_version >/dev/null 2>&1 && return 0
        fi
        sleep 0.05
    done
    echo "SKIP ($E2E_NAME): sway did not answer within 10 s"
    exit "$WL_SKIP"
}

# failure_shot: lib.sh's fail keeps the compositor's output at a failure.
failure_shot() {
    if [[ -n $SWAY_PID ]] && kill -0 "$SWAY_PID" 2>/dev/null && as_user grim "$E2E_WORK/failure.png" 2>/dev/null; then
        cp "$E2E_WORK/failure.png" "$E2E_ARTIFACTS/$E2E_NAME-failure.png"
        echo "screen at failure: $E2E_ARTIFACTS/$E2E_NAME-failure.png" >&2
    fi
}

# wl_screenshot NAME: the whole output into the artifact folder.
wl_screenshot() {
    as_user grim "$E2E_WORK/shot.png" && cp "$E2E_WORK/shot.png" "$E2E_ARTIFACTS/$E2E_NAME-$1.png"
}

# start_herd_wayland [ARG...]: herd with ARGs in the compositor's session,
# left to pick its platform itself (no DISPLAY, no QT_QPA_PLATFORM).
start_herd_wayland() {
    "${WL_AS[@]}" "$HERD" "$@" >"$E2E_WORK/herd.log" 2>&1 &
    HERD_PID=$!
    wait_wl_window herd >/dev/null || fail "herd's frame did not appear on the compositor"
}

# wl_windows: one line per window the compositor shows: pid, shell, title,
# and "focused" for the one that has the keyboard.
wl_windows() {
    as_user swaymsg -t get_tree | python3 -c '
import json, sys
def walk(n):
    if n.get("pid") is not None and n.get("type") in ("con", "floating_con"):
        print(n["pid"], n.get("shell"), n.get("name") or "", "focused" if n.get("focused") else "", sep="\t")
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))'
}

# wait_wl_focused WHAT AWK_CONDITION: wait until the window that has the
# keyboard is one of herd's for which the condition on wl_windows' fields
# holds. Keys typed from then on go to it, behind the compositor's word
# that it has the keyboard.
wait_wl_focused() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until wl_windows 2>/dev/null | awk -F'\t' -v p="$HERD_PID" "\$1 == p && \$4 == \"focused\" && ($2)" | grep -q .; do
        process_alive "$HERD_PID" || fail "herd ended while $1 was to take the keyboard"
        ((SECONDS < deadline)) || fail "$1 did not take the keyboard"
        sleep 0.05
    done
}

# wait_wl_window TITLE: wait until herd shows a window titled TITLE; prints
# its line of wl_windows.
wait_wl_window() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) line
    while ((SECONDS < deadline)); do
        process_alive "$HERD_PID" || return 1
        line=$(wl_windows 2>/dev/null | awk -F'\t' -v p="$HERD_PID" -v t="$1" '$1 == p && $3 == t' | head -n 1)
        [[ -n $line ]] && { echo "$line"; return 0; }
        sleep 0.1
    done
    return 1
}

# wait_wl_window_gone TITLE
wait_wl_window_gone() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while wl_windows 2>/dev/null | awk -F'\t' -v p="$HERD_PID" -v t="$1" '$1 == p && $3 == t' | grep -q .; do
        process_alive "$HERD_PID" || return 0
        ((SECONDS < deadline)) || fail "the window '$1' did not close"
        sleep 0.1
    done
}

# wl_type ARG...: wtype with a pause before the first key and between keys.
wl_type() {
    as_user wtype -s 120 -d 20 "$@"
}

# wl_type_lines LINE...: each LINE typed and ended with Return, in one go.
wl_type_lines() {
    local -a args=()
    local line
    for line in "$@"; do
        [[ -n $line ]] && args+=("$line")
        args+=(-k Return)
    done
    wl_type "${args[@]}"
}

# wl_close_saving_to PATH: the compositor's close, Yes to the save prompt,
# PATH in the file dialog; then wait for herd's end (status in HERD_STATUS).
wl_close_saving_to() {
    as_user swaymsg kill >/dev/null
    wait_wl_window VORL >/dev/null || fail "the compositor's close brought no save prompt"
    wait_wl_focused "the save prompt" '$3 == "VORL"'
    wl_type y
    wait_wl_window_gone VORL
    # The file dialog: any other window of herd's, its name field focused.
    local deadline=$((SECONDS + E2E_TIMEOUT))
    until wl_windows 2>/dev/null | awk -F'\t' -v p="$HERD_PID" '$1 == p && $3 != "herd" && $3 != "VORL"' | grep -q .; do
        process_alive "$HERD_PID" || fail "herd ended before its file dialog"
        ((SECONDS < deadline)) || fail "the file-save dialog did not appear"
        sleep 0.1
    done
    wait_wl_focused "the file-save dialog" '$3 != "herd" && $3 != "VORL"'
    wl_type "$1" -k Return
    wait_herd_exit
}
