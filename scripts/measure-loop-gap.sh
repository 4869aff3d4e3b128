#!/usr/bin/env bash
# The longest pause of the UI event loop of quorvex-demo while an emulated keyboard
# stops answering, next to the same sequence with the keyboard answering. The demo's
# loop-gap probe ticks every 5 ms on the UI thread and keeps the longest interval
# between two ticks. Each round the user hands the lights away and takes them back (a
# command to the keyboard that waits up to 2 s for its answer while the LED stream
# runs), then waits 2.5 s. The requests themselves start a short-lived process each,
# which costs the 2-core machine some CPU in both runs alike.
#
#   scripts/measure-loop-gap.sh [ROUNDS] [PATH/TO/quorvex-demo]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
demo=$(realpath "${2:-build/release/frontend/qt/app/quorvex-demo}")

if [ "${3:-}" != "--inside" ]; then
  exec bash scripts/private-session.sh 1920x1080 bash "$0" "$rounds" "$demo" --inside
fi

"$demo" >/dev/null 2>&1 &
pid=$!
until "$demo" state 2>/dev/null | grep -q "items=.*headset.*busy=none"; do sleep 0.2; done
sleep 1

run() {
  "$demo" fault keyboard "$1" >/dev/null
  "$demo" loopgap start >/dev/null
  for _ in $(seq 1 "$rounds"); do
    "$demo" click control_light_status >/dev/null
    "$demo" click control_light_status >/dev/null
    sleep 2.5
  done
  "$demo" state | grep -q "busy=none" || echo "(a command was still waiting at the end)"
  "$demo" loopgap read
}
echo "window shown, keyboard answering:     $(run none)"
echo "window shown, keyboard answering:     $(run none)"
echo "window shown, keyboard not answering: $(run noanswer)"
"$demo" hide >/dev/null
echo "window hidden, keyboard not answering: $(run noanswer)"

"$demo" fault keyboard none >/dev/null
kill -TERM "$pid"
wait "$pid"
