#!/bin/bash
# Recording a macro as a user does, with input from the X server (xdotool) into the demo's
# window on a virtual display: a key held down long enough to repeat, Right Shift, and a
# click into the event list are recorded; the click on "Stop" that ends the recording is
# not. The macro file then holds exactly those events. Then a recording with a fixed
# delay beyond 16 bits (65535 everywhere) and one without delays started from an event
# row's action menu (zeros). No grab and no privilege: the window takes only the input
# it receives.
#
#   macro-demo.sh PATH/TO/quorvex-demo
set -u
demo=$1
source "$(dirname "$0")/demo-lib.sh" "$@"
shown() {
  for n in 0 1 2 3; do
    [[ $("$demo" state "$1#$n" 2>/dev/null) == *visible=1* ]] && { echo "$1#$n"; return; }
  done
  echo "$1"
}
# The middle of a control on the screen, as "x y".
centre() {
  "$demo" state "$1" | sed -n 's/.* rect=\([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p' |
    awk '{ print int($1 + $3 / 2), int($2 + $4 / 2) }'
}
folder="$HOME/.local/share/quorvex-demo/TORVA QX-418W Device/QX418W_Keyboard"

"$demo" >"$HOME/demo.log" 2>&1 &
pid=$!
await_state "*items=*keyboard*headset*page=keyboard*busy=none*" >/dev/null ||
  fail "the demo did not come up with the keyboard in front"

"$demo" click "$(shown macro_Op_tab)" >/dev/null || fail "no macros tab"
"$demo" click "$(shown macro_btn_name_add)" >/dev/null || fail "a macro could not be added"
sleep 0.3
[[ $("$demo" state "$(shown macro_btn_starredio)") == *enabled=1* ]] ||
  fail "recording is not offered for the new macro"
"$demo" click "$(shown macro_btn_starredio)" >/dev/null || fail "recording did not start"
sleep 0.3
[[ $("$demo" state "$(shown macro_btn_stopredio)") == *visible=1* ]] ||
  fail "the stop button is not shown while recording"

win=$(xdotool search --name "TORVA QX-418W" | head -n 1)
xdotool windowfocus --sync "$win"
# Held for a second: the X server repeats the key meanwhile.
xdotool keydown 38  # a
sleep 1
xdotool keyup 38
xdotool key 62  # Shift_R, by its key code: a key name may bring a modifier along
# A click into the event list is recorded ...
read -r lx ly <<<"$(centre "$(shown macro_action_list)")"
xdotool mousemove --sync "$lx" "$ly" click 1
sleep 0.2
# ... the click on "Stop" is not, and ends the recording.
read -r sx sy <<<"$(centre "$(shown macro_btn_stopredio)")"
xdotool mousemove --sync "$sx" "$sy" click 1
sleep 0.5
[[ $("$demo" state "$(shown macro_btn_starredio)") == *visible=1* ]] ||
  fail "the stop click did not end the recording"

guid=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["MacroInfo"][0]["Guid"])' \
  "$folder/macro.config") || fail "no macro library"
events=$(python3 - "$folder/$guid.mac" <<'PY'
import json, sys
events = json.load(open(sys.argv[1]))["Events"]
print(" ".join("%s:%d:%d" % (e["Action"], e["Type"], e["Button"]) for e in events))
delays = [int(e["Delay"]) for e in events]
# The pause after the key press is the time the key was held: at least the second slept.
print("held=%d" % delays[0])
PY
) || fail "the macro file cannot be read"
echo "$events"
expected="down:10:4 up:10:4 down:9:32 up:9:32 down:1:1 up:1:1"
[ "$(echo "$events" | head -n 1)" = "$expected" ] ||
  fail "recorded events: $(echo "$events" | head -n 1), expected $expected"
held=$(echo "$events" | sed -n 's/held=//p')
[ "$held" -ge 1000 ] || fail "the held key's delay is $held ms, less than the second it was held"

# The delays of the other two ways to record, into a second macro.
delays() {
  python3 - "$1" <<'PY'
import json, sys
print(" ".join(str(e["Delay"]) for e in json.load(open(sys.argv[1]))["Events"]))
PY
}
"$demo" click "$(shown macro_btn_name_add)" >/dev/null || fail "a second macro could not be added"
guid2=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["MacroInfo"][1]["Guid"])' \
  "$folder/macro.config") || fail "no second macro"
# Fixed delay: a value beyond 16 bits becomes 65535, in the field too.
"$demo" click "$(shown macro_check_time)" >/dev/null || fail "no fixed-delay option"
"$demo" text "$(shown macro_fixed_time_edit)" 70000 >/dev/null
"$demo" click "$(shown macro_btn_starredio)" >/dev/null || fail "recording did not start"
sleep 0.3
xdotool windowfocus --sync "$win"
xdotool key 38 key 56 # a, b
"$demo" click "$(shown macro_btn_stopredio)" >/dev/null
sleep 0.3
[ "$(delays "$folder/$guid2.mac")" = "65535 65535 65535 65535" ] ||
  fail "fixed delays: $(delays "$folder/$guid2.mac")"
[[ $("$demo" text "$(shown macro_fixed_time_edit)") == *'"65535"'* ]] ||
  fail "the fixed-delay field does not show 65535"
# Without delays, recorded after the last row through its action menu: zeros, and the
# row before the first recorded one gets zero too.
"$demo" menu "$(shown macro_action)" >/dev/null || fail "no action menu"
sleep 0.3
"$demo" pick redio_later_ignore_time >/dev/null || fail "the menu item could not be picked"
sleep 0.3
xdotool windowfocus --sync "$win"
xdotool key 54 # c
"$demo" click "$(shown macro_btn_stopredio)" >/dev/null
sleep 0.3
d=$(delays "$folder/$guid2.mac")
echo "delays: $d"
# The menu belongs to the first row: C down and up follow it, with it at zero.
[ "$d" = "0 0 0 65535 65535 65535" ] || fail "delays after recording without delays: $d"
stop_demo
echo "PASS"
