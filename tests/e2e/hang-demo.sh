#!/bin/bash
# The window never waits on a device. quorvex-demo runs on a virtual display; a script
# drives it only through its control requests and the session bus, as a user's tools
# would, while an emulated device stalls:
#   1. the keyboard never answers: the user takes the lights back (a command to the
#      keyboard), and while that command waits the window answers requests and handles
#      a message posted to it (the lights are handed away again);
#   2. the keyboard answers after 900 ms: the same, and the command then completes;
#   3. the receiver mouse's device is asleep: the cable is pulled, the page asks the
#      receiver for its link 26 times, and a message posted meanwhile is handled before
#      the last question goes out.
# What is checked is the order of events, read from the application, not a time.
#
#   hang-demo.sh PATH/TO/quorvex-demo
set -u
demo=$1
source "$(dirname "$0")/demo-lib.sh" "$@"

bus=(--session --dest org.quorvex.DeviceCenter --object-path /org/quorvex/DeviceCenter)
lights='{4695579F-999A-41d4-9FAF-EFFCE93EBF17}'
post_lights() { # 0: hand the lights away, 1: take them back
  gdbus call "${bus[@]}" --method org.quorvex.DeviceCenter1.Post "$lights" 1 "$1" >/dev/null ||
    fail "Post over the session bus failed"
}
state() { "$demo" state; }

QUORVEX_EXIT_REPORT=1 "$demo" >"$HOME/demo.log" 2>&1 &
pid=$!
await_state "*items=*keyboard*headset*" >/dev/null || fail "the demo did not come up"
await_state "*light=1*busy=none*" >/dev/null || fail "the demo did not settle"

# --- 1 and 2: a keyboard that never answers, and one that answers after 900 ms ---
for fault in "noanswer" "delay 900"; do
  "$demo" fault keyboard $fault >/dev/null || fail "fault keyboard $fault refused"
  "$demo" clear keyboard >/dev/null
  handled_while_busy=0
  for attempt in 1 2 3; do
    "$demo" click control_light_status >/dev/null || fail "click refused" # lights away
    "$demo" click control_light_status >/dev/null || fail "click refused" # back: a command
    s=$(await_state "*light=1*busy=*keyboard*") || fail "[$fault] the command never started: $s"
    post_lights 0 # a window message, handled while the keyboard's command waits
    s=$(state) || fail "[$fault] no answer while the keyboard's command waits"
    echo "[$fault] during the command: $s"
    if [[ $s == *light=0*busy=*keyboard* ]]; then
      handled_while_busy=1
      # The page shows that it is still waiting for its device.
      bar=$("$demo" state setting_progress)
      [[ $bar == *visible=1* || $(state) == *busy=none* ]] || fail "[$fault] no busy bar: $bar"
    fi
    await_state "*busy=none*" >/dev/null || fail "[$fault] the command never ended"
    [[ $("$demo" state setting_progress) == *visible=0* ]] || fail "[$fault] the busy bar stayed"
    post_lights 1
    await_state "*light=1*busy=none*" >/dev/null || fail "[$fault] the lights did not come back"
    [ $handled_while_busy -eq 1 ] && break
  done
  [ $handled_while_busy -eq 1 ] || fail "[$fault] the message waited for the device"
  "$demo" frames keyboard | grep -q '^04....1c' ||
    fail "[$fault] the keyboard never received the light-control command"
done
"$demo" fault keyboard none >/dev/null

# --- 3: the receiver mouse's device is asleep while the page asks for its link ---
queries() { "$demo" frames receiver-mouse | grep -c '^04....aa'; }
"$demo" fault receiver-mouse asleep >/dev/null || fail "fault receiver-mouse asleep refused"
"$demo" clear receiver-mouse >/dev/null
"$demo" unplug mouse >/dev/null || fail "unplug mouse refused"
before=$(queries)
post_lights 0
s=$(await_state "*light=0*") || fail "the message was not handled: $s"
during=$(queries)
echo "link questions: $before before the message, $during when it had been handled"
[ "$during" -lt 26 ] || fail "the message was handled only after the link questions ended"
for _ in $(seq 1 200); do
  [ "$(queries)" -ge 26 ] && break
  sleep 0.05
done
[ "$(queries)" -eq 26 ] || fail "the page did not ask 26 times ($(queries))"
[[ $(state) == *items=*mouse* ]] || fail "the mouse left the selector"
post_lights 1
"$demo" fault receiver-mouse none >/dev/null
"$demo" plug mouse >/dev/null || fail "plug mouse refused"

stop_demo
grep -q "worker threads left at exit: 0" "$HOME/demo.log" || fail "worker threads were left running"
echo "PASS"
