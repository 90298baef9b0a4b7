#!/usr/bin/env bash
# Saving where it can go wrong, through the real window:
# - Save As onto a symbolic link writes the file it points to; the link stays.
# - File, Exit, Yes with the transcript's folder removed meanwhile: the notice
#   comes, and the window stays open instead of taking the text with it.
# - Save As elsewhere then writes the whole text, and File, Exit ends at once.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

# save_as PATH [confirm]: File, Save As..., PATH; with "confirm", answer the
# dialog's question whether to replace the existing file with Yes.
save_as() {
    file_command Down Return
    local dlg
    dlg=$(file_dialog)
    enter_file_name "$dlg" "$1"
    if [[ ${2:-} == confirm ]]; then
        local ask
        # Qt's question whether to replace the file: a dialog titled as the
        # file dialog is, besides it.
        ask=$(herd_window "the question whether to replace the file" '^Save As$' DIALOG "$dlg")
        focus "$ask"
        keys y
    fi
    wait_idle
}

start_herd
type_answers 2 3 4 2 3 4 1
wait_idle

expected="$E2E_WORK/expected.txt"
one_year_transcript >"$expected"

# 1. Through a link into another folder.
mkdir "$E2E_WORK/real"
printf 'old transcript\r\n' >"$E2E_WORK/real/target.txt"
ln -s real/target.txt "$E2E_WORK/link.txt"
save_as "$E2E_WORK/link.txt" confirm
[[ -L $E2E_WORK/link.txt ]] || fail "Save As replaced the link with a file of its own"
[[ $(readlink "$E2E_WORK/link.txt") == real/target.txt ]] || fail "the link points elsewhere now"
check_file "$expected" "$E2E_WORK/real/target.txt"

# 2. A transcript whose folder goes away before closing.
mkdir "$E2E_WORK/gone"
save_as "$E2E_WORK/gone/run.txt"
check_file "$expected" "$E2E_WORK/gone/run.txt"
focus "$FRAME"
type_line "after the save"
printf 'after the save\r\n' >>"$expected"
wait_idle
rm -rf "$E2E_WORK/gone"

file_command x
prompt=$(save_prompt)
focus "$prompt"
keys y
# The prompt gives way to the notice, a box with the same caption.
deadline=$((SECONDS + E2E_TIMEOUT))
notice=""
while [[ -z $notice ]]; do
    process_alive "$HERD_PID" || fail "herd ended after a save that failed: the text is lost"
    ((SECONDS < deadline)) || fail "no notice after the failed save"
    for id in $(xdo search --all --onlyvisible --pid "$HERD_PID" --name '^VORL$' 2>/dev/null || true); do
        if [[ $id != "$prompt" ]]; then notice=$id; fi
    done
    sleep 0.1
done
screenshot cannot-create
focus "$notice"
keys Return
wait_gone "$notice" "the notice of the failed save"
process_alive "$HERD_PID" || fail "herd ended after the failed save on closing: the text is lost"
xdo search --onlyvisible --pid "$HERD_PID" 2>/dev/null | grep -qx "$FRAME" || fail "the frame window is gone"
[[ ! -e $E2E_WORK/gone ]] || fail "the removed folder came back"

# 3. Saved elsewhere, the whole text is there, and closing asks no more.
mkdir "$E2E_WORK/else"
save_as "$E2E_WORK/else/run.txt"
check_file "$expected" "$E2E_WORK/else/run.txt"
exit_unprompted "the text was saved"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
echo "PASS: Save As through a link, a failed save on closing keeps the window, a second Save As writes all"
