#!/usr/bin/env bash
# The longest pause of the UI event loop of quorvex-demo while an emulated keyboard
# stops answering: the demo's loop-gap probe ticks every 5 ms on the UI thread and keeps
# the longest interval between two ticks. Each round the user takes the lights back (a
# command to the keyboard that waits for its answer, while the LED stream runs) and goes
# on asking the window for its state until the command has given up.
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

"$demo" loopgap start >/dev/null
sleep 2
echo "quiet, devices answering:        $("$demo" loopgap read)"

"$demo" fault keyboard noanswer >/dev/null
"$demo" loopgap start >/dev/null
for _ in $(seq 1 "$rounds"); do
  "$demo" click control_light_status >/dev/null
  "$demo" click control_light_status >/dev/null
  until "$demo" state | grep -q "busy=none"; do :; done
done
echo "keyboard not answering, $rounds rounds: $("$demo" loopgap read)"

"$demo" fault keyboard none >/dev/null
kill -TERM "$pid"
wait "$pid"
