#!/usr/bin/env bash
# Whole-process CPU of quorvex-demo (four emulated devices) on a virtual display while
# lighting previews run: the keyboard page shown with its lighting on a bright wave, the same
# with the window hidden in the tray, then hidden again with the headset's lights still
# (the application drives the headset's lights frame by frame whatever the window shows;
# its default effect is a wave), and every device in synchronised lighting (breathing,
# shared from the keyboard) with the window shown; then, for comparison, two bare programs
# of tools/baseline on the same display. Uses only /proc and the demo's own control
# requests.
#
#   [SCREEN=WxH] scripts/measure-lighting.sh [SECONDS] [PATH/TO/quorvex-demo]
#
# SCREEN is the virtual display's size (1920x1080 unless given; the window takes 144 DPI
# there, 96 DPI on 1366x768).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
demo=$(realpath "${2:-build/release/frontend/qt/app/quorvex-demo}")

if [ "${3:-}" != "--inside" ]; then
  exec bash scripts/private-session.sh ${SCREEN:-1920x1080} bash "$0" "$seconds" "$demo" --inside
fi

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
# CPU over $seconds in 10-second windows: the median window (a virtual machine's
# scheduling makes a few windows cost twice the rest) and the mean of all of them.
measure() {
  local windows=$(((seconds + 9) / 10)) start end i used=()
  for ((i = 0; i < windows; i++)); do
    start=$(cpu_ticks "$pid")
    sleep 10
    end=$(cpu_ticks "$pid")
    used+=($((end - start)))
  done
  printf '%s\n' "${used[@]}" | sort -n | awk -v hz="$ticks" '
    { v[NR] = $1; sum += $1 }
    END {
      median = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
      printf "%.2f%% of one core (median of %d 10 s windows; mean %.2f%%)",
             100 * median / hz / 10, NR, 100 * sum / NR / hz / 10
    }'
}
shown() {
  for n in 0 1 2 3; do
    [[ $("$demo" state "$1#$n" 2>/dev/null) == *visible=1* ]] && { echo "$1#$n"; return; }
  done
  echo "$1"
}
page() { "$demo" state | sed -n 's/.* page=\([^ ]*\).*/\1/p'; }
# Steps the selector to the page of family $1: back to the first item, then forward.
to_page() {
  for _ in 1 2 3 4 5 6; do
    "$demo" click device_select_prev >/dev/null 2>&1 || break
    sleep 0.3
  done
  for _ in 1 2 3 4 5 6; do
    [ "$(page)" = "$1" ] && return
    "$demo" click device_select_next >/dev/null 2>&1 || break
    sleep 0.3
  done
  [ "$(page)" = "$1" ]
}

"$demo" >/dev/null 2>&1 &
pid=$!
until "$demo" state 2>/dev/null | grep -q "items=.*headset.*page=keyboard.*busy=none"; do sleep 0.2; done
sleep 2
"$demo" present >/dev/null
"$demo" click "$(shown deng_Op_tab)" >/dev/null
# Static first: it offers brightness and colour. Then a bright wave, so the picture has
# something to follow (at the profile's brightness 0 it would stay dark).
"$demo" select "$(shown light_combo_modeSelect)" 5 >/dev/null # static
"$demo" set "$(shown deng_light_slider)" 4 >/dev/null
"$demo" click "$(shown color_option_4)" >/dev/null
"$demo" select "$(shown light_combo_modeSelect)" 1 >/dev/null # wave
sleep 2
echo "keyboard wave, window shown:  $(measure)"
"$demo" hide >/dev/null
sleep 1
echo "keyboard wave, window hidden: $(measure)"
"$demo" present >/dev/null
to_page headset
"$demo" click "$(shown deng_Op_tab)" >/dev/null
"$demo" select "$(shown light_combo_modeSelect)" 3 >/dev/null # static
to_page keyboard
"$demo" hide >/dev/null
sleep 1
echo "keyboard wave, window hidden, headset lights still: $(measure)"
"$demo" present >/dev/null
"$demo" select "$(shown light_combo_modeSelect)" 6 >/dev/null # breathing
sleep 0.5
"$demo" click "$(shown deng_same_mode)" >/dev/null || echo "(no same-mode button)"
sleep 2
echo "four devices synchronised, shown: $(measure)"
area=$("$demo" state "$(shown keyboard_device_key_light)" |
  sed -n 's/.*rect=[-0-9]*,[-0-9]*,\([0-9]*\),\([0-9]*\).*/\1 \2/p')
kill -TERM "$pid"
wait "$pid" || true

# For comparison, on the same display: the least a window costs that repaints an area of
# the keyboard picture's size 60 times a second, and the least a stream of the headset's
# frames (twelve reports, 30 a second, to a receiving thread) costs.
baseline=$(dirname "$demo")/../../../tools/baseline
# Runs a program of $baseline (name, arguments) and measures it under the label $1.
measure_baseline() {
  local label=$1 program=$baseline/$2
  shift 2
  [ -x "$program" ] || return 0
  "$program" "$@" &
  pid=$!
  sleep 2
  echo "baseline: $label: $(measure)"
  kill -TERM "$pid"
  wait "$pid" || true
}
if [ -n "$area" ]; then
  # shellcheck disable=SC2086 # width and height
  measure_baseline "a bare window repainting ${area/ /x} pixels 60 times a second" \
    quorvex-paint-baseline $area 60
fi
measure_baseline "a bare frame stream, 30 frames of twelve reports a second" \
  quorvex-stream-baseline 30
