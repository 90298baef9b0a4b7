#!/usr/bin/env bash
# The page's tests take the desktop's transcript from desktop_transcript,
# which types the answers into the console as the desktop's text window does.
# This holds that helper to the real thing: herd under Xvfb, the same answers
# typed with xdotool, the transcript saved through File, Exit, Yes; the two
# files must be the same bytes.
#   run_desktop_transcript.sh HERD DESKTOP_TRANSCRIPT [ARTIFACT_DIR]
helper=${2:?usage: $0 HERD DESKTOP_TRANSCRIPT [ARTIFACT_DIR]}
set -- "$1" "${3:-$PWD}"
source "$(dirname "$0")/../e2e/lib.sh"
e2e_init "$@"

start_herd
type_answers 2 3 4 2 3 4 60
wait_idle
exit_saving_to "$E2E_WORK/out/desktop.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
"$helper" "$E2E_WORK/helper.txt" 0 2 3 4 2 3 4 60 || fail "desktop_transcript failed"
check_file "$E2E_WORK/out/desktop.txt" "$E2E_WORK/helper.txt"
echo "PASS: the helper's transcript is the desktop's, byte for byte"
