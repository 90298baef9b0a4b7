#!/usr/bin/env bash
# Signals ask as the close button does: SIGTERM brings up the save prompt and
# Cancel keeps herd running (its read still takes the next answer); SIGHUP
# brings it up again and No ends herd with status 0; SIGINT as well, unless
# herd started with it ignored. Then a key that reaches
# the frame while no widget has the focus (the About box just closed, no
# window manager to hand the focus back) is dropped, not bounced between the
# frame and the console until the stack runs out. Close signals that come
# while the prompt is up are folded into it.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
focus "$FRAME"
wait_idle

kill -TERM "$HERD_PID"
answer_box "$(save_prompt)" Escape
process_alive "$HERD_PID" || fail "Cancel in the save prompt after SIGTERM ended herd"
type_answers 2
wait_idle

kill -HUP "$HERD_PID"
answer_box "$(save_prompt)" n
wait_herd_exit
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after No to the prompt SIGHUP brought, expected 0"

# Requests that come while the prompt is up are folded into it: a second
# SIGTERM and a SIGHUP under the prompt a SIGTERM brought, then a SIGTERM
# under File, Exit's prompt. One prompt each time, and Cancel leaves the
# frame on screen and herd reading.
prompts_up() {
    xdo search --all --onlyvisible --pid "$HERD_PID" --name '^VORL$' 2>/dev/null | wc -l
}
frame_on_screen() {
    xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null | grep -qx "$FRAME"
}
start_herd
focus "$FRAME"
wait_idle
kill -TERM "$HERD_PID"
box=$(save_prompt)
kill -TERM "$HERD_PID"
kill -HUP "$HERD_PID"
wait_idle
[[ $(prompts_up) -eq 1 ]] || fail "$(prompts_up) prompts after a second SIGTERM and a SIGHUP under the first"
answer_box "$box" Escape
wait_idle
frame_on_screen || fail "after Cancel the frame is gone (a second close signal came under the prompt)"
file_command x
box=$(save_prompt)
kill -TERM "$HERD_PID"
wait_idle
[[ $(prompts_up) -eq 1 ]] || fail "$(prompts_up) prompts after a SIGTERM under File, Exit's"
answer_box "$box" Escape
wait_idle
frame_on_screen || fail "after Cancel the frame is gone (SIGTERM under File, Exit's prompt)"
type_answers 2
wait_idle
kill -TERM "$HERD_PID"
answer_box "$(save_prompt)" n
wait_herd_exit
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after No to the prompt, expected 0"

# SIGINT asks as the others do when herd started with its default action, as
# from a terminal's foreground; started with it ignored (a background job) it
# stays ignored: herd neither catches it nor ends on it.
SIGINT_BIT=$((1 << (2 - 1)))
for disposition in default ignore; do
    HERD_SIGINT=$disposition start_herd
    focus "$FRAME"
    wait_idle
    caught=$(($(signal_mask "$HERD_PID" Cgt) & SIGINT_BIT))
    ignored=$(($(signal_mask "$HERD_PID" Ign) & SIGINT_BIT))
    kill -INT "$HERD_PID"
    if [[ $disposition == default ]]; then
        ((caught && !ignored)) || fail "SIGINT not caught although herd started with its default action"
        answer_box "$(save_prompt)" n
    else
        ((!caught && ignored)) || fail "SIGINT no longer ignored although herd started with it ignored"
        # Pending signals are taken together: the save prompt SIGTERM brings
        # shows that herd outlived the SIGINT sent before it.
        kill -TERM "$HERD_PID"
        answer_box "$(save_prompt)" n
    fi
    wait_herd_exit
    [[ $HERD_STATUS -eq 0 ]] ||
        fail "exit status $HERD_STATUS after SIGINT with its $disposition action at start, expected 0"
done

# The stray key.
start_herd
focus "$FRAME"
wait_idle
file_command a
about=$(wait_window --all --pid "$HERD_PID" --name '^About VORL$') || fail "the About box did not appear"
focus "$about"
keys Return
deadline=$((SECONDS + E2E_TIMEOUT))
while xdo search --all --onlyvisible --pid "$HERD_PID" --name '^About VORL$' >/dev/null 2>&1; do
    ((SECONDS < deadline)) || fail "the About box did not close"
    sleep 0.1
done
# No focus handed back: the keys go where the pointer is, the frame.
eval "$(xdo getwindowgeometry --shell "$FRAME")"
xdo mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2))
keys F1 alt+f Escape
# The keys that answer the prompt reach herd behind the stray ones, so herd
# has taken those once it has taken these.
kill -TERM "$HERD_PID"
prompt=$(wait_window --all --pid "$HERD_PID" --name '^VORL$') ||
    fail "herd ended on a key nobody took (status: $(wait "$HERD_PID"; echo $?))"
answer_box "$prompt" n
wait_herd_exit
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS after the stray keys, expected 0"
echo "PASS: signals ask first, once while a prompt is up; a stray key is dropped"
