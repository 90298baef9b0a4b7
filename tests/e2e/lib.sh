# Helpers for driving the real herd window under Xvfb with xdotool.
#
# There is no window manager on the private display: nothing gives a window
# the input focus unless we do, and Qt fires shortcuts and menu mnemonics only
# in the window it believes active. So every key sequence goes to a window that
# was focused just before it.
#
# Source this file, then call e2e_init "$@" once. Every process started here
# is remembered by PID and only those PIDs are killed at exit.

set -euo pipefail

E2E_TIMEOUT=${E2E_TIMEOUT:-20}  # seconds for any single wait
XVFB_PID=""
HERD_PID=""
E2E_DISPLAY=""
E2E_FAILED=0

# The tools run in the C locale whatever the user's is: a locale's case rules
# (tr_TR's dotted I) can keep ImageMagick from knowing a format name such as
# "info", and then it writes a file of that name. herd runs in the user's.
import() { LC_ALL=C command import "$@"; }
convert() { LC_ALL=C command convert "$@"; }

# e2e_init HERD [ARTIFACT_DIR]: checks tools, makes the work folder, starts
# the display.
e2e_init() {
    HERD=${1:?usage: $0 PATH_TO_HERD [ARTIFACT_DIR]}
    E2E_ARTIFACTS=${2:-$PWD}
    E2E_NAME=$(basename "$0" .sh)
    local tool
    for tool in Xvfb xdotool xprop xwininfo import convert; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool not installed" >&2; exit 1; }
    done
    [[ -x $HERD ]] || { echo "FAIL: no program at $HERD" >&2; exit 1; }
    mkdir -p "$E2E_ARTIFACTS"
    rm -f "$E2E_ARTIFACTS/$E2E_NAME"-*.png
    E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/herd-e2e.XXXXXX")
    trap e2e_cleanup EXIT
    start_xvfb
}

# end_process PID: end a process the test started, if it is still there.
# SIGTERM first, so that a server removes its socket; herd answers it with
# the save prompt when its text is unsaved, so what is still there a while
# later gets SIGKILL.
end_process() {
    if [[ -n $1 ]] && kill -0 "$1" 2>/dev/null; then
        kill "$1" 2>/dev/null || true
        local deadline=$((SECONDS + 5))
        while process_alive "$1" && ((SECONDS < deadline)); do
            sleep 0.05
        done
        kill -KILL "$1" 2>/dev/null || true
        wait "$1" 2>/dev/null || true
    fi
}

e2e_cleanup() {
    local rc=$?
    end_process "$HERD_PID"
    end_process "$XVFB_PID"
    [[ -z $E2E_DISPLAY ]] || forget_display "${E2E_DISPLAY#:}"
    if [[ $rc -eq 0 && $E2E_FAILED -eq 0 ]]; then
        rm -rf "$E2E_WORK"
    else
        echo "work files kept in $E2E_WORK" >&2
    fi
    exit "$rc"
}

# failure_shot: the screen at a failure, into the artifact folder, where the
# display is still there (the Wayland tests take theirs from the compositor).
failure_shot() {
    if [[ -n $E2E_DISPLAY && -n $XVFB_PID ]] && kill -0 "$XVFB_PID" 2>/dev/null; then
        local shot="$E2E_ARTIFACTS/$E2E_NAME-failure.png"
        if import -window root -display "$E2E_DISPLAY" "$shot" 2>/dev/null; then
            echo "screen at failure: $shot" >&2
        fi
    fi
}

# fail MESSAGE: report, keep a screenshot of the display, end the test.
fail() {
    E2E_FAILED=1
    echo "FAIL ($E2E_NAME): $*" >&2
    failure_shot
    if [[ -s $E2E_WORK/herd.log ]]; then
        echo "--- herd's output:" >&2
        tail -n 20 "$E2E_WORK/herd.log" >&2
    fi
    exit 1
}

# screenshot NAME: the whole display into the artifact folder.
screenshot() {
    import -window root -display "$E2E_DISPLAY" "$E2E_ARTIFACTS/$E2E_NAME-$1.png"
}

# Start Xvfb on the first display from :50 on that it can take. Xvfb's own
# lock file decides races between tests run in parallel: the loser exits and
# tries the next number. -displayfd says when the server accepts clients, and
# that it is ours, not another server on the same number.
start_xvfb() {
    local n ready lock
    # X servers starting at the same moment can each take a display the other
    # is still locking (one replaces the other's socket), so the tests of a
    # parallel run start theirs one at a time.
    exec {lock}>"${TMPDIR:-/tmp}/herd-e2e-xvfb.lock"
    flock "$lock"
    [[ -z $E2E_DISPLAY ]] || forget_display "${E2E_DISPLAY#:}"
    for ((n = 50; n < 150; n++)); do
        display_taken "$n" && continue
        # A socket nobody listens on was left by a server that was killed.
        forget_display "$n"
        ready="$E2E_WORK/xvfb-ready"
        : >"$ready"
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -displayfd 3 \
            3>"$ready" >"$E2E_WORK/xvfb.log" 2>&1 {lock}>&- &
        XVFB_PID=$!
        local deadline=$((SECONDS + 10))
        while ((SECONDS < deadline)); do
            # Xvfb moves on to the next free number when :$n is taken
            # meanwhile by a test started at the same moment, so the display
            # is the one it writes back (a whole line), not the one asked for.
            local got=""
            if read -r got <"$ready" && [[ $got =~ ^[0-9]+$ ]]; then
                E2E_DISPLAY=":$got"
                # The program under test is started only once the server
                # answers a client of ours (-noreset: that client leaving
                # must not send the server through a reset meanwhile).
                while ((SECONDS < deadline)) && ! xdo getmouselocation >/dev/null 2>&1; do
                    sleep 0.05
                done
                exec {lock}>&-
                return 0
            fi
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.05
        done
        if kill -0 "$XVFB_PID" 2>/dev/null; then
            kill "$XVFB_PID" 2>/dev/null || true
        fi
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    fail "no free X display between :50 and :149"
}

# display_taken N: whether display :N belongs to a server, or to one starting:
# a lock file whose process lives, or a socket of that name someone listens
# on (flag 00010000 in /proc/net/unix, also for the abstract name).
display_taken() {
    local pid
    if [[ -e /tmp/.X$1-lock ]]; then
        pid=$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null || true)
        # A lock still being written, or one of another user's, counts.
        [[ $pid =~ ^[0-9]+$ ]] || return 0
        kill -0 "$pid" 2>/dev/null && return 0
        [[ -d /proc/$pid ]] && return 0
    fi
    awk -v want="/tmp/.X11-unix/X$1" \
        '($8 == want || $8 == "@" want) && $4 == "00010000" { found = 1 } END { exit !found }' \
        /proc/net/unix
}

# forget_display N: remove a socket and lock that a killed server of ours
# left for display :N, once nobody holds them; another user's stay.
forget_display() {
    display_taken "$1" && return 0
    local f
    for f in "/tmp/.X11-unix/X$1" "/tmp/.X$1-lock"; do
        if [[ -O $f ]]; then rm -f "$f"; fi
    done
}

xdo() {
    DISPLAY=$E2E_DISPLAY xdotool "$@"
}

# start_herd [ARG...]: launch the program with ARGs on our display and find
# its frame window. A job started with & from a script has SIGINT ignored;
# HERD_SIGINT=default starts herd as from a terminal's foreground instead,
# HERD_SIGINT=ignore says outright that it is ignored.
start_herd() {
    mkdir -p -m 700 "$E2E_WORK/runtime"
    local sigint=()
    case ${HERD_SIGINT:-} in
        default) sigint=(--default-signal=INT) ;;
        ignore) sigint=(--ignore-signal=INT) ;;
        "") ;;
        *) fail "HERD_SIGINT=$HERD_SIGINT: expected default or ignore" ;;
    esac
    # Some tests click at places of the window's layout (a menu title, a
    # title bar button) that Qt's scaling and style variables would move;
    # the theme stays the user's.
    env "${sigint[@]}" -u QT_SCALE_FACTOR -u QT_SCREEN_SCALE_FACTORS -u QT_AUTO_SCREEN_SCALE_FACTOR \
        -u QT_ENABLE_HIGHDPI_SCALING -u QT_FONT_DPI -u QT_STYLE_OVERRIDE \
        DISPLAY="$E2E_DISPLAY" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$E2E_WORK/runtime" \
        "$HERD" "$@" >"$E2E_WORK/herd.log" 2>&1 &
    HERD_PID=$!
    FRAME=$(wait_window --pid "$HERD_PID") || fail "herd's frame window did not appear"
}

# wait_window SEARCH_ARGS...: poll until a visible window matches; print the
# largest (the frame, when several of the process's windows match).
wait_window() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) ids id best="" best_area=-1 w h
    while ((SECONDS < deadline)); do
        if [[ -n $HERD_PID ]] && ! process_alive "$HERD_PID"; then
            return 1
        fi
        ids=$(xdo search --onlyvisible "$@" 2>/dev/null || true)
        if [[ -n $ids ]]; then
            for id in $ids; do
                eval "$(xdo getwindowgeometry --shell "$id" 2>/dev/null | grep -E '^(WIDTH|HEIGHT)=')" || continue
                w=${WIDTH:-0} h=${HEIGHT:-0}
                if ((w * h > best_area)); then best=$id best_area=$((w * h)); fi
            done
            if [[ -n $best ]]; then
                echo "$best"
                return 0
            fi
        fi
        sleep 0.1
    done
    return 1
}

# focus WID: give the window the input focus and wait until it has it.
focus() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while ((SECONDS < deadline)); do
        xdo windowfocus --sync "$1" 2>/dev/null || true
        [[ $(xdo getwindowfocus 2>/dev/null) == "$1" ]] && { sleep 0.2; return 0; }
        sleep 0.1
    done
    fail "could not focus window $1"
}

# window_kind WID: POPUP for a window that bypasses window management (a
# menu, the file name completer's list), otherwise its first
# _NET_WM_WINDOW_TYPE without the prefix (NORMAL, DIALOG). Qt sets a menu's
# DROPDOWN_MENU type only the first time it opens, so popups go by the
# override-redirect flag.
window_kind() {
    if LC_ALL=C DISPLAY=$E2E_DISPLAY xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
        echo POPUP
        return 0
    fi
    LC_ALL=C DISPLAY=$E2E_DISPLAY xprop -id "$1" _NET_WM_WINDOW_TYPE 2>/dev/null |
        LC_ALL=C sed -n 's/^.* = _NET_WM_WINDOW_TYPE_\([A-Z_]*\).*$/\1/p'
}

# herd_window WHAT NAME KIND [EXCEPT...]: wait for a visible window of herd's
# that is what the test looks for: its title matches the pattern NAME (any
# title when NAME is empty), its window_kind is KIND, and it is none of the
# EXCEPT windows. Print it, or fail naming WHAT. Never "the newest window":
# short-lived ones (the file name completer's list) come and go meanwhile.
herd_window() {
    local what=$1 kind=$3 deadline=$((SECONDS + E2E_TIMEOUT)) id k known by_name=()
    [[ -z $2 ]] || by_name=(--name "$2")
    shift 3
    while ((SECONDS < deadline)); do
        process_alive "$HERD_PID" || fail "herd ended while $what was awaited"
        for id in $(xdo search --onlyvisible --pid "$HERD_PID" "${by_name[@]}" 2>/dev/null || true); do
            known=0
            for k in "$@"; do
                if [[ $id == "$k" ]]; then known=1; fi
            done
            if ((!known)) && [[ $(window_kind "$id") == "$kind" ]]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "$what did not appear"
}

# menu_window WHAT: the open drop-down menu (File, Edit, Window), the one
# popup of herd's while no file dialog is open.
menu_window() {
    herd_window "$1" '' POPUP
}

# file_dialog: the file-save dialog, which Qt titles "Save As".
file_dialog() {
    herd_window "the file-save dialog" '^Save As$' DIALOG
}

# wait_gone WID WHAT: wait until herd's window WID is no longer shown.
wait_gone() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null | grep -qx "$1"; do
        ((SECONDS < deadline)) || fail "$2 stayed open"
        sleep 0.05
    done
}

# file_command KEY...: open the File menu by its mnemonic and press KEYs in
# it: an item's mnemonic (s Save, a About, x Exit) or arrows and Return.
file_command() {
    focus "$FRAME"
    keys alt+f
    local menu
    menu=$(menu_window "the File menu")
    keys "$@"
    # The next window looked for must not be the closing menu.
    wait_gone "$menu" "the File menu after $*"
}

# type_line TEXT: type TEXT into the console and press Enter.
type_line() {
    xdo type --delay 20 -- "$1"
    xdo key Return
}

# type_answers ANSWER...: focus the frame and type each ANSWER as a line,
# each once herd waits for it. Keys that arrive before the prompt is written
# are typed ahead, which puts them on a line of their own before the prompt
# (run_type_ahead.sh tests that on purpose); on a busy machine a fast typist
# would otherwise get there now and then.
type_answers() {
    focus "$FRAME"
    local answer
    for answer in "$@"; do
        wait_idle
        type_line "$answer"
    done
}

keys() {
    xdo key --delay 50 "$@"
}

# A zombie still answers kill -0: look at its state instead.
process_alive() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [[ -n $state && $state != Z && $state != X ]]
}

# signal_mask PID KIND: the set of signals a process blocks, ignores or
# catches (KIND Blk, Ign or Cgt), as a number.
signal_mask() {
    local hex
    hex=$(awk -v k="Sig$2:" '$1 == k { print $2 }' "/proc/$1/status" 2>/dev/null)
    [[ -n $hex ]] || fail "no signal set $2 for process $1"
    echo $((16#$hex))
}

# wait_herd_exit: wait for herd to end; the status goes to HERD_STATUS.
wait_herd_exit() {
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while process_alive "$HERD_PID"; do
        ((SECONDS < deadline)) || fail "herd did not end within ${E2E_TIMEOUT}s"
        sleep 0.1
    done
    HERD_STATUS=0
    wait "$HERD_PID" || HERD_STATUS=$?
    HERD_PID=""
}

# cpu_ticks PID: user plus system time so far, in clock ticks.
cpu_ticks() {
    sed 's/.*) //' "/proc/$1/stat" | awk '{print $12 + $13}'
}

# wait_idle: wait until herd has used no processor time for a while, which is
# when its run has reached a read or its end and the screen is drawn.
wait_idle() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) last now quiet=0
    last=$(cpu_ticks "$HERD_PID") || fail "herd is gone"
    while ((quiet < 5)); do
        ((SECONDS < deadline)) || fail "herd stayed busy for ${E2E_TIMEOUT}s"
        sleep 0.1
        process_alive "$HERD_PID" || fail "herd ended unexpectedly"
        now=$(cpu_ticks "$HERD_PID")
        if [[ $now == "$last" ]]; then ((++quiet)); else quiet=0 last=$now; fi
    done
}

# wait_busy TICKS: wait until herd has used TICKS clock ticks of processor
# time from now on, which a long run does and a prompt waiting does not.
wait_busy() {
    local deadline=$((SECONDS + E2E_TIMEOUT)) start
    start=$(cpu_ticks "$HERD_PID") || fail "herd is gone"
    while (($(cpu_ticks "$HERD_PID") < start + $1)); do
        ((SECONDS < deadline)) || fail "herd used no processor time for ${E2E_TIMEOUT}s"
        process_alive "$HERD_PID" || fail "herd ended unexpectedly"
        sleep 0.05
    done
}

# save_prompt: wait for the "VORL" question box and print its window; the
# box takes the focus itself when it opens.
save_prompt() {
    wait_window --all --pid "$HERD_PID" --name '^VORL$' || fail "the save prompt did not appear"
}

# answer_box BOX KEY: answer the question box by its button's mnemonic (y, n) or
# Escape for Cancel, and wait until the box is gone.
answer_box() {
    local box=$1 key=$2 deadline=$((SECONDS + E2E_TIMEOUT))
    [[ -n $box ]] || fail "no save prompt to answer"
    focus "$box"
    keys "$key"
    while xdo search --all --onlyvisible --pid "$HERD_PID" --name '^VORL$' >/dev/null 2>&1; do
        process_alive "$HERD_PID" || return 0
        ((SECONDS < deadline)) || fail "the save prompt did not close on $key"
        sleep 0.1
    done
}

# popup_open: whether a popup of herd's is open (in the file dialog, the file
# name completer's list).
popup_open() {
    local id
    for id in $(xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null || true); do
        [[ $(window_kind "$id") == POPUP ]] && return 0
    done
    return 1
}

# enter_file_name DIALOG PATH: type PATH into the file dialog's name field,
# which has the focus when it opens, and accept it with Enter. The completer's
# list, when it has opened over the field, takes an Enter of its own (it
# closes, the typed name stays): then Enter is pressed once more, and only
# then, so that no Enter reaches the console after the dialog has closed.
enter_file_name() {
    local dlg=$1 deadline=$((SECONDS + E2E_TIMEOUT)) id popup
    focus "$dlg"
    xdo type --delay 20 -- "$2"
    wait_idle
    popup=0
    popup_open && popup=1
    xdo key Return
    while ((SECONDS < deadline)); do
        process_alive "$HERD_PID" || return 0
        xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null | grep -qx "$dlg" || return 0
        for id in $(xdo search --onlyvisible --pid "$HERD_PID" --name '^Save As$' 2>/dev/null || true); do
            if [[ $id != "$dlg" && $(window_kind "$id") == DIALOG ]]; then return 0; fi
        done
        # The list gone, the dialog still there and asking nothing a moment
        # later: the Enter was the list's.
        if ((popup == 2)); then
            popup=0
            xdo key Return
        elif ((popup == 1)) && ! popup_open; then
            popup=2
            sleep 0.5
            continue
        fi
        sleep 0.1
    done
    fail "the file dialog took no Enter for $2"
}

# answer_file_dialog PATH: wait for the file-save dialog and enter PATH in it.
answer_file_dialog() {
    enter_file_name "$(file_dialog)" "$1"
}

# exit_saving_to PATH: File, Exit, Yes to the save prompt, PATH in the
# file-save dialog; then wait for herd to end (its status in HERD_STATUS).
exit_saving_to() {
    file_command x
    answer_box "$(save_prompt)" y
    mkdir -p "$(dirname "$1")"
    answer_file_dialog "$1"
    wait_herd_exit
}

# dialogue_transcript STEPS_LINE...: what the console holds once the six calf
# prompts are answered 2 3 4 2 3 4 and the time-steps prompt has been shown,
# followed by each STEPS_LINE as typed; every line ends in CR LF.
dialogue_transcript() {
    local n line
    for n in 1 2 3; do
        printf '  MOTHERS AGE WHEN FEMALE CALF %3d  IS BORN\r\n%d\r\n' "$n" $((n + 1))
    done
    for n in 1 2 3; do
        printf '  MOTHERS AGE WHEN MALE CALF %3d  IS BORN\r\n%d\r\n' "$n" $((n + 1))
    done
    printf '  ENTER No. OF TIME STEPS\r\n'
    for line in "$@"; do
        printf '%s\r\n' "$line"
    done
}

# table_heading: the heading line above the year rows.
table_heading() {
    printf '       YEAR    FEMALES        MALES       TOTAL \r\n'
}

# one_year_transcript: the transcript of a run answered 2 3 4 2 3 4 1.
one_year_transcript() {
    dialogue_transcript 1
    table_heading
    printf '%11d%11d%11d%11d\r\n' 1 1 1 2
    printf ' STOP  \r\n'
}

# ten_year_transcript: the transcript of a run answered 2 3 4 2 3 4 10.
ten_year_transcript() {
    dialogue_transcript 10
    table_heading
    printf '%11d%11d%11d%11d\r\n' \
        1 1 1 2   2 2 2 4   3 3 3 6   4 5 5 10   5 7 7 14 \
        6 11 11 22   7 16 16 32   8 24 24 48   9 35 35 70   10 52 52 104
    printf ' STOP  \r\n'
}

# exit_unprompted WHY: File, Exit, which must end herd without a save prompt
# (WHY says why none is due); its status goes to HERD_STATUS.
exit_unprompted() {
    file_command x
    local deadline=$((SECONDS + E2E_TIMEOUT))
    while process_alive "$HERD_PID"; do
        if xdo search --all --onlyvisible --pid "$HERD_PID" --name '^VORL$' >/dev/null 2>&1; then
            fail "File, Exit put the save prompt although $1"
        fi
        ((SECONDS < deadline)) || fail "herd did not end after File, Exit"
        sleep 0.1
    done
    wait_herd_exit
}

# check_file EXPECTED ACTUAL: byte-for-byte comparison with a readable diff.
check_file() {
    [[ -f $2 ]] || fail "no file written at $2"
    if ! cmp -s "$1" "$2"; then
        echo "--- expected vs written (cat -A):" >&2
        diff <(cat -A "$1") <(cat -A "$2") >&2 || true
        fail "$2 differs from the expected transcript"
    fi
}
