#!/bin/bash
# The demo driven only through its control requests, as a script of a user would:
# select a device in the selector by clicking its item, read which page is in front,
# pull a cable and plug it back, toggle light control and read what the keyboard
# received, and see a refused request change nothing.
#
#   control-demo.sh PATH/TO/quorvex-demo
set -u
demo=$1
source "$(dirname "$0")/demo-lib.sh" "$@"

"$demo" >"$HOME/demo.log" 2>&1 &
pid=$!
s=$(await_state "*items=*keyboard*headset*busy=none*") || fail "the demo did not come up: $s"
echo "start: $s"
[[ $s == *page=keyboard* ]] || fail "the keyboard's page is not in front"

# The selector lists its items in layout order; each item's option is "device_select".
selector=$(sed -E 's/.*selector=([^ ]*).*/\1/' <<<"$s")
IFS=, read -r -a order <<<"$selector"
index=-1
for i in "${!order[@]}"; do
  [ "${order[$i]}" = mouse ] && index=$i
done
[ "$index" -ge 0 ] || fail "no mouse item in the selector ($selector)"
"$demo" click "device_select#$index" >/dev/null || fail "clicking the mouse's item was refused"
s=$(await_state "*selected=mouse page=mouse*") || fail "the mouse's page did not come to the front: $s"
[[ $("$demo" state "device_select#$index") == *selected=1* ]] || fail "the item is not marked selected"

# A cable out and back in.
"$demo" unplug headset >/dev/null || fail "unplug refused"
s=$(await_state "*busy=none*") || fail "$s"
s=$(await_state "*items=mouse,keyboard,mousepad selected*") || fail "the headset is still shown: $s"
"$demo" plug headset >/dev/null || fail "plug refused"
await_state "*items=*headset*" >/dev/null || fail "the headset did not come back"

# Light control off and on again: the keyboard hears the host take the lights.
"$demo" clear keyboard >/dev/null
"$demo" click control_light_status >/dev/null || fail "click refused"
await_state "*light=0*" >/dev/null || fail "light control was not handed away"
"$demo" click control_light_status >/dev/null || fail "click refused"
await_state "*light=1*busy=none*" >/dev/null || fail "light control did not come back"
frames=$("$demo" frames keyboard) || fail "frames refused"
grep -Eq '^04[0-9a-f]{4}1c[0-9a-f]{120}$' <<<"$frames" ||
  fail "no light-control frame among what the keyboard received: $(head -3 <<<"$frames")"
if grep -Evq '^[0-9a-f]+$' <<<"$frames"; then
  fail "frames printed something other than hex lines"
fi

# A refused request: an error line, exit code 1, nothing changed.
# (The pages' own device work may come and go meanwhile: the busy field is left out.)
strip_busy() { sed 's/ busy=[^ ]*//'; }
before=$("$demo" state | strip_busy)
out=$("$demo" click no_such_control)
code=$?
[ $code -eq 1 ] && [[ $out == error* ]] || fail "a click on a missing control answered $code: $out"
after=$("$demo" state | strip_busy)
[ "$after" = "$before" ] || fail "a refused request changed the window: $before -> $after"
[[ $("$demo" dialog) == "ok modal=none file=none" ]] || fail "a modal window is open"

stop_demo
echo "PASS"
