#!/usr/bin/env bash
# Renders the main window of quorvex-demo on a virtual display into docs/screenshots/,
# at DPI 96 (a 1366 x 768 screen, window 1000 x 640) and 144 (1920 x 1080, window
# 1500 x 960):
#   main_window_four_devices_<dpi>   the four emulated devices, as the demo starts
#   main_window_<family>_<dpi>       each family's page in front (keyboard, mouse,
#                                    mousepad, headset), stepped to with the selector
#   main_window_one_device_<dpi>     the keyboard alone
#   main_window_no_device_<dpi>      every device unplugged
# and the bare main window skin (main_window_skin_96) through the skin preview.
#
#   scripts/app-screenshots.sh [PATH/TO/quorvex-demo [PATH/TO/quorvex-skin-preview]]
set -euo pipefail
cd "$(dirname "$0")/.."
demo=$(realpath "${1:-build/release/frontend/qt/app/quorvex-demo}")
preview=$(realpath "${2:-build/release/frontend/qt/preview/quorvex-skin-preview}")
out=$(pwd)/docs/screenshots

if [ "${3:-}" != "--inside" ]; then
  for screen in 1366x768 1920x1080; do
    bash scripts/private-session.sh "$screen" bash "$0" "$demo" "$preview" --inside "$screen"
  done
  QT_QPA_PLATFORM=offscreen "$preview" --skin-dir data/skin --dpi 96 --lang lan_en.xml \
    --out "$out/main_window_skin_96.png" XML/MainWnd.xml
  exit 0
fi

screen=$4
sw=${screen%x*}
sh=${screen#*x}
if [ "$sw" -gt 1500 ] && [ "$sh" -gt 960 ]; then dpi=144; else dpi=96; fi
w=$((1000 * dpi / 96))
h=$((640 * dpi / 96))
crop="${w}x${h}+$(((sw - w) / 2))+$(((sh - h) / 2))"

# The pointer starts in the middle of the screen, over the window; park it in a corner
# so that no control shows its hover look.
park_pointer() {
python3 - <<'PY'
import ctypes, ctypes.util
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if d:
    x.XWarpPointer(d, 0, x.XDefaultRootWindow(d), 0, 0, 0, 0, 1, 1)
    x.XFlush(d)
    x.XCloseDisplay(d)
PY
}

page() {
  "$demo" state | sed -n 's/.* page=\([^ ]*\).*/\1/p'
}

"$demo" >/dev/null 2>&1 &
pid=$!
until "$demo" state 2>/dev/null | grep -q "window=shown.*items=.*headset"; do sleep 0.2; done
sleep 1.5 # the pages' first reads (half a second after each arrival)
shot() {
  park_pointer
  sleep 0.3
  import -window root -crop "$crop" +repage "$out/$1_$dpi.png"
}
shot main_window_four_devices

# Each family's page: back to the first item, then one step at a time to the last.
for _ in 1 2 3 4 5 6; do
  before=$(page)
  "$demo" click device_select_prev >/dev/null
  sleep 0.3
  [ "$(page)" = "$before" ] && break
done
shown=""
while :; do
  current=$(page)
  case " $shown " in *" $current "*) break ;; esac
  shown="$shown $current"
  sleep 0.5
  shot "main_window_$current"
  # The keyboard and mouse pages with a key picked and the key assignment panel on a
  # function: a media key on the keyboard, a keyboard key on the mouse.
  if [ "$current" = keyboard ] || [ "$current" = mouse ]; then
    function=7
    [ "$current" = mouse ] && function=6
    for n in 0 1 2 3; do
      if [[ $("$demo" state "key_5#$n" 2>/dev/null) == *visible=1* ]]; then
        "$demo" click "key_5#$n" >/dev/null
        break
      fi
    done
    for n in 0 1 2 3; do
      if [[ $("$demo" state "keyset_function_combo#$n" 2>/dev/null) == *visible=1* ]]; then
        "$demo" select "keyset_function_combo#$n" "$function" >/dev/null
        [ "$function" = 7 ] && "$demo" select "keyset_media_combo#$n" 1 >/dev/null
        break
      fi
    done
    sleep 0.5
    shot "main_window_${current}_keyset"
  fi
  "$demo" click device_select_next >/dev/null
  sleep 0.3
done
echo "$screen: pages shown:$shown"

for d in headset receiver-keyboard mouse receiver-mouse mousepad; do "$demo" unplug "$d" >/dev/null; done
sleep 1
shot main_window_one_device
"$demo" unplug keyboard >/dev/null
sleep 1
shot main_window_no_device
kill -TERM "$pid"
wait "$pid"
