#!/usr/bin/env bash
# File, Save As with a name without extension after a one-year run: the file
# gets ".txt" from the real file dialog, and an empty line made by Enter alone
# afterwards is no change: File, Exit puts no save prompt and the file lacks
# that line. (The console window's caption is drawn inside the frame, out of
# xdotool's reach.)
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd
type_answers 2 3 4 2 3 4 1
wait_idle

# Save As has no mnemonic: it is the item below Save, which the menu
# highlights when opened from the keyboard.
file_command Down Return
mkdir "$E2E_WORK/out"
answer_file_dialog "$E2E_WORK/out/run1"
wait_idle
[[ -f $E2E_WORK/out/run1.txt ]] || fail "Save As with the name run1 wrote no run1.txt: $(ls "$E2E_WORK/out")"

expected="$E2E_WORK/expected.txt"
one_year_transcript >"$expected"
check_file "$expected" "$E2E_WORK/out/run1.txt"

focus "$FRAME"
xdo key Return
wait_idle
exit_unprompted "only an empty line was added since the save"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
check_file "$expected" "$E2E_WORK/out/run1.txt"
echo "PASS: Save As names, captions, and an empty line is no change"
