#!/usr/bin/env bash
# herd --chart: the run typed into Input/Output while the Chart window beside
# it draws the rows. 60 years of ages 2 3 4 / 2 3 4 run past the 32-bit range,
# so the chart stops its lines and marks the first untrue year, 49, where the
# counts of females and males first differ. The screen must show the three
# series' colours; Save Image As from the chart's right-click menu, given
# chart.svg, writes an SVG that says year 49; and the transcript must be the
# same as without the chart.
source "$(dirname "$0")/lib.sh"
e2e_init "$@"

start_herd --chart
type_answers 2 3 4 2 3 4 60
wait_idle
screenshot ended

shot="$E2E_ARTIFACTS/$E2E_NAME-ended.png"
# The chart's sub-window lies right of Input/Output (15 + 600 + 15 from the
# client area's left); its series colours, as the chart window defines them.
for colour in '#C02020' '#2050D0' '#109030'; do
    n=$(convert "$shot" -crop 500x400+620+0 +repage -fill black +opaque "$colour" -fill white -opaque "$colour" \
        -format '%[fx:int(mean*w*h)]' info:-)
    ((n > 20)) || fail "only $n pixels of $colour in the chart's part of the screen"
done

# Save Image As: the chart's menu at the middle of the chart, its only item,
# then the name in the file dialog (its filter is PNG: the name decides).
xdo mousemove 840 200 click 3
menu=$(menu_window "the chart's menu")
keys Down Return
wait_gone "$menu" "the chart's menu"
mkdir -p "$E2E_WORK/out"
answer_file_dialog "$E2E_WORK/out/chart.svg"
wait_idle
svg="$E2E_WORK/out/chart.svg"
[[ -f $svg ]] || fail "Save Image As chart.svg wrote nothing: $(ls "$E2E_WORK/out")"
cp "$svg" "$E2E_ARTIFACTS/$E2E_NAME-chart.svg"
head -c 5 "$svg" | grep -q '<?xml' || fail "chart.svg is no SVG: $(head -c 40 "$svg" | od -c | head -2)"
grep -q 'untrue counts from year 49<' "$svg" || fail "chart.svg does not mark year 49: $(grep -o 'untrue counts from year [0-9]*' "$svg")"
grep -q '<svg width="[0-9]*px" height="[0-9]*px"' "$svg" || fail "chart.svg is not sized in pixels: $(grep -m1 '<svg' "$svg")"

exit_saving_to "$E2E_WORK/out/run.txt"
[[ $HERD_STATUS -eq 0 ]] || fail "exit status $HERD_STATUS, expected 0"
# Without the chart: the same prompts and typed answers, and the heading and
# rows herd-term prints for the same answers (it does not echo the answers).
herd_term="$(dirname "$HERD")/herd-term"
[[ -x $herd_term ]] || fail "no herd-term beside $HERD"
expected="$E2E_WORK/expected.txt"
{
    dialogue_transcript 60
    printf '2\n3\n4\n2\n3\n4\n60\n' | "$herd_term" 2>/dev/null | sed -n '/YEAR/,$s/$/\r/p'
    printf ' STOP  \r\n'
} >"$expected"
[[ $(wc -l <"$expected") -eq 76 ]] || fail "herd-term gave $(wc -l <"$expected") transcript lines, expected 76"
check_file "$expected" "$E2E_WORK/out/run.txt"
echo "PASS: chart drawn beside the run"
