#!/usr/bin/env bash
# How the macro editor of quorvex-demo copes with a macro of 4000 events (the most a
# recording adds), as a whole process on a virtual display: the longest pause of the
# window's event loop while the macro is shown (its file read and the action list
# built), then while the list is scrolled with the mouse wheel through the X server,
# a notch every 10 ms from top to bottom and back. The demo's loop-gap probe ticks
# every 5 ms on the UI thread and keeps the longest interval between two ticks.
#
#   scripts/measure-macro-editor.sh [PATH/TO/quorvex-demo]
set -euo pipefail
cd "$(dirname "$0")/.."
demo=$(realpath "${1:-build/release/frontend/qt/app/quorvex-demo}")

if [ "${2:-}" != "--inside" ]; then
  exec bash scripts/private-session.sh 1366x768 bash "$0" "$demo" --inside
fi

folder="$HOME/.local/share/quorvex-demo/TORVA QX-418W Device/QX418W_Keyboard"
mkdir -p "$folder"
printf '{"MacroInfo": [{"MacroName": "long", "Guid": "long"}]}\n' >"$folder/macro.config"
python3 - "$folder/long.mac" <<'PY'
import json, sys
events = [{"Action": "down" if i % 2 == 0 else "up", "Button": 4 + (i // 2) % 26,
           "Type": 10, "Delay": str(10 + i % 90)} for i in range(4000)]
json.dump({"MacroName": "long", "Guid": "long", "Events": events, "Version": 64},
          open(sys.argv[1], "w"), indent=3)
PY

"$demo" >/dev/null 2>&1 &
pid=$!
until "$demo" state 2>/dev/null | grep -q "items=.*headset.*busy=none"; do sleep 0.2; done
sleep 1
shown() {
  for n in 0 1 2 3; do
    [[ $("$demo" state "$1#$n" 2>/dev/null) == *visible=1* ]] && { echo "$1#$n"; return; }
  done
  echo "$1"
}
"$demo" click "$(shown macro_Op_tab)" >/dev/null
sleep 0.5

"$demo" loopgap start >/dev/null
"$demo" select "$(shown macro_name_list)" 0 >/dev/null
until [[ $("$demo" state "$(shown macro_btn_export)") == *enabled=1* ]]; do sleep 0.05; done
sleep 0.5
echo "show 4000 events: $("$demo" loopgap read)"

read -r x y w h <<<"$("$demo" state "$(shown macro_action_list)" |
  sed -n 's/.* rect=\([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p')"
xdotool mousemove --sync $((x + w / 2)) $((y + h / 2))
"$demo" loopgap start >/dev/null
start=$(date +%s%N)
xdotool click --repeat 1400 --delay 10 5 # down: 4000 rows of 30 at 48 a notch
xdotool click --repeat 1400 --delay 10 4 # and back up
end=$(date +%s%N)
echo "scroll 2 x 1400 notches in $(((end - start) / 1000000)) ms: $("$demo" loopgap read)"
kill -TERM "$pid"
wait "$pid" || true
