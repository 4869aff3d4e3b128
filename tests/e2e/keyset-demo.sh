#!/bin/bash
# Reassigning a key as a user does, through the demo's control requests only: click a
# key of the keyboard picture, choose "media key" and "play" in the key assignment
# panel, apply and save; the emulated keyboard's key table then holds the three bytes
# 30 cd 00 at a key's place, and nowhere did before. Then a key typed on the X server
# (xdotool) while the panel's key edit has the focus becomes another key's assignment:
# the window captures it, no grab and no privilege involved.
#
#   keyset-demo.sh PATH/TO/quorvex-demo
set -u
demo=$1
source "$(dirname "$0")/demo-lib.sh" "$@"
# The 3-byte entries of the key table that read $1 (hex, such as 30cd00).
entries() {
  "$demo" memory keyboard keytable | python3 -c '
import sys
t = bytes.fromhex(sys.stdin.read().strip())
e = bytes.fromhex(sys.argv[1])
print(sum(1 for i in range(0, len(t) - 2, 3) if t[i:i + 3] == e))' "$1"
}
play_entries() { entries 30cd00; }
# The first of the repeated names (every page has its picture and panel) that is shown.
shown() {
  for n in 0 1 2 3; do
    [[ $("$demo" state "$1#$n" 2>/dev/null) == *visible=1* ]] && { echo "$1#$n"; return; }
  done
  echo "$1"
}

"$demo" >"$HOME/demo.log" 2>&1 &
pid=$!
await_state "*items=*keyboard*headset*page=keyboard*busy=none*" >/dev/null ||
  fail "the demo did not come up with the keyboard in front"
# The page reads the keyboard half a second after it arrived: its key table read (0x07)
# must be done before a key can be assigned.
for _ in $(seq 1 100); do
  "$demo" frames keyboard | grep -q '^04....07' && break
  sleep 0.05
done
await_state "*busy=none*" >/dev/null || fail "the first read did not end"
[ "$(play_entries)" = 0 ] || fail "the key table held the assignment before"

"$demo" click "$(shown key_5)" >/dev/null || fail "the key picture could not be clicked"
combo=$(shown keyset_function_combo)
suffix=${combo#keyset_function_combo}
[ -n "$suffix" ] || fail "no key assignment panel is shown"
"$demo" select "keyset_function_combo$suffix" 7 >/dev/null || fail "function refused"
"$demo" select "keyset_media_combo$suffix" 1 >/dev/null || fail "media key refused"
"$demo" click "key_butt_keysave$suffix" >/dev/null || fail "apply refused"
"$demo" click "key_butt_prosave$suffix" >/dev/null || fail "save refused"
await_state "*busy=none*" >/dev/null || fail "the write did not end"
for _ in $(seq 1 100); do
  [ "$(play_entries)" = 1 ] && break
  sleep 0.05
done
[ "$(play_entries)" = 1 ] || fail "the key table does not hold the new assignment once"
[[ $("$demo" text "keyset_function_combo$suffix") == *Media* ]] ||
  fail "the panel does not show the media key function"

# Key capture: F6 becomes F9, typed through the X server into the focused key edit.
command -v xdotool >/dev/null || fail "xdotool is missing (scripts/deps.sh installs it)"
f9_before=$(entries 200042)
"$demo" click "$(shown key_6)" >/dev/null || fail "the F6 picture could not be clicked"
"$demo" select "keyset_function_combo$suffix" 6 >/dev/null || fail "keyboard function refused"
"$demo" focus "keyset_keyboard_text_edit$suffix" >/dev/null || fail "the key edit took no focus"
window=$(xdotool search --name "TORVA QX-418W Device" | head -n 1)
[ -n "$window" ] || fail "the main window is not on the X server"
xdotool windowfocus --sync "$window" || fail "the main window took no X focus"
for _ in $(seq 1 40); do
  xdotool key F9
  [[ $("$demo" text "keyset_keyboard_text_edit$suffix") == *F9* ]] && break
  sleep 0.1
done
[[ $("$demo" text "keyset_keyboard_text_edit$suffix") == *F9* ]] ||
  fail "the key typed on the X server did not reach the key edit"
"$demo" click "key_butt_keysave$suffix" >/dev/null || fail "apply refused"
"$demo" click "key_butt_prosave$suffix" >/dev/null || fail "save refused"
await_state "*busy=none*" >/dev/null || fail "the second write did not end"
for _ in $(seq 1 100); do
  [ "$(entries 200042)" = $((f9_before + 1)) ] && break
  sleep 0.05
done
echo "F9 entries: $f9_before -> $(entries 200042)" >&2
[ "$(entries 200042)" = $((f9_before + 1)) ] ||
  fail "the key table does not hold F9 at one more place ($f9_before before)"

stop_demo
echo "PASS"
