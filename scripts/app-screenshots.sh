#!/usr/bin/env bash
# Renders the main window of quorvex-demo on a virtual display into docs/screenshots/,
# at DPI 96 (a 1366 x 768 screen, window 1000 x 640) and 144 (1920 x 1080, window
# 1500 x 960):
#   main_window_four_devices_<dpi>   the four emulated devices, as the demo starts
#   main_window_<family>_<dpi>       each family's page in front (keyboard, mouse,
#                                    mousepad, headset), stepped to with the selector
#   main_window_one_device_<dpi>     the keyboard alone
#   main_window_no_device_<dpi>      every device unplugged
#   profile_menu_<page>_<dpi>        the profile selector's menu open (keyboard, mouse)
#   profile_rename_<page>_<dpi>      a profile being renamed
#   performance_mouse_<dpi>, pointer_mouse_<dpi>, recoil_mouse_<dpi>, options_keyboard_<dpi>
#                                    the pages' other panels
#   light_<mode>_<page>_<dpi>[_zh]  the lighting panel on a few modes of each page
#                                    (keyboard, mouse, mousepad, headset)
#   light_wave_frame<n>_keyboard_<dpi>  three frames of the keyboard's animated wave
#   keyset_<function>_<page>_<dpi>[_zh]  the keyboard and mouse pages with the key
#                                    assignment panel on each function, in English
#                                    and (_zh) Chinese
#   macro_<page>_<dpi>[_zh]          the macro editor with a macro just recorded from
#                                    keys and a click (xdotool), English and Chinese
#   macro_menu_<page>_<dpi>          an event row's action menu open
#   settings_window_<dpi>[_zh], color_picker_<dpi>[_zh], skin_frame_<dpi>[_zh]
#                                    the settings window, the colour picker of a
#                                    resolution stage, the skin frame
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
# so that no control shows its hover look (or at X Y of the screen).
park_pointer() {
POINTER_X=${1:-1} POINTER_Y=${2:-1} python3 - <<'PY'
import ctypes, ctypes.util, os
x = ctypes.CDLL(ctypes.util.find_library("X11"))
x.XOpenDisplay.restype = ctypes.c_void_p
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 2 + [ctypes.c_int] * 2
x.XFlush.argtypes = [ctypes.c_void_p]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
d = x.XOpenDisplay(None)
if d:
    x.XWarpPointer(d, 0, x.XDefaultRootWindow(d), 0, 0, 0, 0,
                   int(os.environ["POINTER_X"]), int(os.environ["POINTER_Y"]))
    x.XFlush(d)
    x.XCloseDisplay(d)
PY
}

page() {
  "$demo" state | sed -n 's/.* page=\([^ ]*\).*/\1/p'
}

shot() {
  park_pointer
  sleep 0.3
  local file="$out/$1_$dpi$lang_suffix.png"
  if [[ $1 == keyset_* ]]; then # the many panel pictures are kept small: 256 colours
    import -window root -crop "$crop" +repage -dither None -colors 256 "PNG8:$file"
  else
    import -window root -crop "$crop" +repage "$file"
  fi
}

# The first shown control of a name every page repeats ("NAME#n").
shown_name() {
  for n in 0 1 2 3; do
    if [[ $("$demo" state "$1#$n" 2>/dev/null) == *visible=1* ]]; then
      echo "$1#$n"
      return
    fi
  done
  echo "$1"
}

# keyset_<function>_<page>_<dpi>[_zh]: the panel on every function of the page in
# front (a keyboard offers no resolution keys and no recoil patterns), the macro
# function also with its repeat count shown.
keyset_shots() {
  local family=$1 combo suffix f name
  local names=(default button move wheel dpi fire keyboard media system macro recoil combo)
  "$demo" click "$(shown_name key_5)" >/dev/null
  combo=$(shown_name keyset_function_combo)
  suffix=${combo#keyset_function_combo}
  for f in 0 1 2 3 4 5 6 7 8 9 10 11; do
    if [ "$family" = keyboard ] && { [ "$f" = 4 ] || [ "$f" = 10 ]; }; then continue; fi
    name=${names[$f]}
    "$demo" select "keyset_function_combo$suffix" "$f" >/dev/null
    # Each function with a choice made, as after the user picked one.
    local pick=(x mousekey mouseswing mousewheel mousedpi x x media system x gunkey combokey)
    [ "${pick[$f]}" != x ] && "$demo" select "keyset_${pick[$f]}_combo$suffix" 1 >/dev/null
    [ "$f" = 9 ] && "$demo" select "keyset_macro_combo$suffix" 0 >/dev/null
    [ "$f" = 9 ] && "$demo" select "keyset_macro_over_combo$suffix" 0 >/dev/null
    [ "$f" = 5 ] && "$demo" text "keyset_mousefire_interval_edit$suffix" 40 >/dev/null
    if [ "$f" = 6 ]; then # a key typed into the focused key edit: Ctrl + F9
      "$demo" focus "keyset_keyboard_text_edit$suffix" >/dev/null
      xdotool windowfocus --sync "$(xdotool search --name "TORVA QX-418W" | head -n 1)"
      xdotool key ctrl+F9
    fi
    sleep 0.3
    shot "keyset_${name}_${family}"
    if [ "$f" = 9 ]; then
      "$demo" select "keyset_macro_over_combo$suffix" 4 >/dev/null
      "$demo" text "keyset_macro_cycle_edit$suffix" 3 >/dev/null
      sleep 0.3
      shot "keyset_macrorepeat_${family}"
    fi
  done
  "$demo" click "key_butt_keycancel$suffix" >/dev/null 2>&1 || true
}

# profile_menu_<page>_<dpi>: the profile selector's menu open; profile_rename_<page>_<dpi>:
# its name edit in the combo's place, after a second profile was added.
profile_shots() {
  local family=$1 more
  more=$(shown_name profile_fun_spread_btn)
  "$demo" click "$more" >/dev/null
  sleep 0.5
  shot "profile_menu_${family}"
  "$demo" pick device_add_btn >/dev/null
  sleep 0.3
  "$demo" click "$more" >/dev/null
  sleep 0.3
  "$demo" pick device_rename_menu >/dev/null
  sleep 0.5
  shot "profile_rename_${family}"
  "$demo" click "$(shown_name device_profile_edit_save_btn)" >/dev/null
  sleep 0.3
}

# The page's other panels: performance_mouse (stages and report rate), pointer_mouse,
# recoil_mouse, options_keyboard; then back to the keys.
panel_shots() {
  local family=$1
  if [ "$family" = mouse ]; then
    "$demo" click "$(shown_name cursor_Op_tab)" >/dev/null
    sleep 0.4
    shot performance_mouse
    "$demo" click "$(shown_name mouse_device_seting_option_1)" >/dev/null
    sleep 0.4
    shot pointer_mouse
    "$demo" click "$(shown_name mouse_device_seting_option_0)" >/dev/null
    "$demo" click "$(shown_name system_Op_tab)" >/dev/null
    sleep 0.4
    shot recoil_mouse
  else
    "$demo" click "$(shown_name system_Op_tab)" >/dev/null
    sleep 0.4
    shot options_keyboard
  fi
  "$demo" click "$(shown_name key_Op_tab)" >/dev/null
  sleep 0.3
}

# macro_<page>: records into the first macro of the page in front: Ctrl+C, a short
# pause, then a click into the event list; the click on "Stop" is not recorded.
macro_shots() {
  local family=$1 win list stop
  "$demo" click "$(shown_name macro_Op_tab)" >/dev/null
  "$demo" select "$(shown_name macro_name_list)" 0 >/dev/null
  sleep 0.3
  "$demo" click "$(shown_name macro_btn_starredio)" >/dev/null
  sleep 0.3
  win=$(xdotool search --name "TORVA QX-418W" | head -n 1)
  xdotool windowfocus --sync "$win"
  xdotool keydown 37 sleep 0.12 key 54 sleep 0.2 keyup 37 sleep 0.3 key 38 # Ctrl+C, A
  list=$("$demo" state "$(shown_name macro_action_list)" | sed -n 's/.* rect=\([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p')
  read -r lx ly lw lh <<<"$list"
  xdotool mousemove --sync $((lx + lw / 2)) $((ly + lh - 20)) click 1
  stop=$("$demo" state "$(shown_name macro_btn_stopredio)" | sed -n 's/.* rect=\([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p')
  read -r sx sy sw sh <<<"$stop"
  xdotool mousemove --sync $((sx + sw / 2)) $((sy + sh / 2)) click 1
  sleep 0.5
  shot "macro_${family}"
  if [ "$lang" = en ]; then
    # Every page's editor has its own row controls: the first shown one is the row.
    local row=macro_action n
    for n in $(seq 0 40); do
      if [[ $("$demo" state "macro_action#$n" 2>/dev/null) == *visible=1*rect=*,*,[1-9]* ]]; then
        row="macro_action#$n"
        break
      fi
    done
    if "$demo" menu "$row"; then
      sleep 0.5
      shot "macro_menu_${family}"
      "$demo" pick left_click || true # closes the menu: a click inserted after the row
      sleep 0.3
    fi
  fi
  "$demo" click "$(shown_name key_Op_tab)" >/dev/null
}

# The secondary windows: settings (no update service configured), the skin frame under
# its button, the colour picker of the mouse's first resolution stage.
window_shots() {
  "$demo" click setbtn >/dev/null
  sleep 1.5
  shot settings_window
  "$demo" answer closebtn >/dev/null
  sleep 0.5
  "$demo" click skinbtn >/dev/null
  sleep 0.6
  shot skin_frame
  # A click into the main window, away from the frame, closes it.
  local wx wy
  read -r wx wy <<<"$("$demo" state root | sed -n 's/.* rect=\([0-9-]*\),\([0-9-]*\),.*/\1 \2/p')"
  xdotool mousemove --sync $((wx + 40)) $((wy + 600)) click 1
  sleep 0.3
  for _ in 1 2 3 4 5 6; do
    [ "$(page)" = mouse ] && break
    "$demo" click device_select_prev >/dev/null
    sleep 0.3
  done
  "$demo" click "$(shown_name cursor_Op_tab)" >/dev/null
  "$demo" click "$(shown_name DPI_color_option_0)" >/dev/null
  sleep 1
  shot color_picker
  "$demo" answer closebtn >/dev/null
  sleep 0.3
}

# light_<mode>_<page>_<dpi>[_zh]: the lighting panel on a few modes of the page in front,
# with a bright colour so that the picture shows the preview; then back to the keys.
# light_wave_frame<n>_keyboard: the animated wave, three frames about a tenth of a second
# apart. The picture follows the lighting while the pointer is over the window: it rests
# on the title bar, where no control is.
frame_shots() {
  local n
  park_pointer $(((sw - w) / 2 + 300 * dpi / 96)) $(((sh - h) / 2 + 24 * dpi / 96))
  sleep 0.5
  for n in 1 2 3; do
    import -window root -crop "$crop" +repage "$out/light_wave_frame${n}_keyboard_$dpi.png"
    sleep 0.1
  done
}

light_shots() {
  local family=$1 combo modes m
  # The picture follows the lighting while the window is active or under the pointer;
  # the parked pointer left it, so the window is brought to the front first.
  "$demo" present >/dev/null
  "$demo" click "$(shown_name deng_Op_tab)" >/dev/null
  combo=$(shown_name light_combo_modeSelect)
  if [ "$family" = keyboard ]; then
    modes=("5 static" "1 wave" "21 custom" "45 zones" "29 music")
  elif [ "$family" = mousepad ]; then
    modes=("3 static" "2 breathing" "8 off")
  elif [ "$family" = headset ]; then
    modes=("3 static" "0 wave" "2 breathing")
  else
    modes=("3 static" "2 breathing" "9 off")
  fi
  # The first mode offers brightness and colour (the profile's may not).
  "$demo" select "$combo" "${modes[0]%% *}" >/dev/null
  "$demo" set "$(shown_name deng_light_slider)" 4 >/dev/null
  "$demo" click "$(shown_name color_option_4)" >/dev/null
  for m in "${modes[@]}"; do
    "$demo" select "$combo" "${m%% *}" >/dev/null
    sleep 0.4
    shot "light_${m#* }_${family}"
    if [ "$family" = keyboard ] && [ "$m" = "1 wave" ] && [ "$lang" = en ]; then
      frame_shots
    fi
  done
  # The mouse pad has no key panel: its lighting stays in front; the headset's sound
  # panel comes back.
  [ "$family" = mousepad ] && return
  if [ "$family" = headset ]; then
    "$demo" click "$(shown_name 6533_voice_Op_tab)" >/dev/null
    sleep 0.3
    return
  fi
  "$demo" click "$(shown_name key_Op_tab)" >/dev/null
  sleep 0.3
}

# One run of the demo in a language: "en" takes every picture, "zh" (a new user whose
# locale is Chinese) the key assignment panel's.
pass() {
  local lang=$1
  lang_suffix=""
  rm -rf "$HOME/.config/quorvex-demo"
  unset LC_ALL LC_MESSAGES
  if [ "$lang" = zh ]; then
    lang_suffix="_zh"
    export LANG=zh_CN.UTF-8
  else
    export LANG=C.UTF-8
  fi
  "$demo" >/dev/null 2>&1 &
  pid=$!
  until "$demo" state 2>/dev/null | grep -q "window=shown.*items=.*headset"; do sleep 0.2; done
  sleep 1.5 # the pages' first reads (half a second after each arrival)
  [ "$lang" = en ] && shot main_window_four_devices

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
    [ "$lang" = en ] && shot "main_window_$current"
    # The keyboard and mouse pages with a key picked and the key assignment panel on
    # each function the page offers.
    if [ "$current" = keyboard ] || [ "$current" = mouse ]; then
      [ "$lang" = en ] && profile_shots "$current" && panel_shots "$current"
      light_shots "$current"
      keyset_shots "$current"
      macro_shots "$current"
    elif [ "$current" = mousepad ] || [ "$current" = headset ]; then
      light_shots "$current"
    fi
    "$demo" click device_select_next >/dev/null
    sleep 0.3
  done
  echo "$screen $lang: pages shown:$shown"
  window_shots

  if [ "$lang" = en ]; then
    for d in headset receiver-keyboard mouse receiver-mouse mousepad; do
      "$demo" unplug "$d" >/dev/null
    done
    sleep 1
    shot main_window_one_device
    "$demo" unplug keyboard >/dev/null
    sleep 1
    shot main_window_no_device
  fi
  kill -TERM "$pid"
  wait "$pid" || true
}

# A macro in each page's library, so that the macro function has one to show.
for model in QX418W_Keyboard QX418W_Mouse; do
  folder="$HOME/.local/share/quorvex-demo/TORVA QX-418W Device/$model"
  mkdir -p "$folder"
  printf '{"MacroInfo": [{"MacroName": "Reload and switch weapon", "Guid": "reload"}]}\n' \
    >"$folder/macro.config"
  printf '{"Events": [{"Action": "down", "Button": 1, "Type": 1, "Delay": "30"}]}\n' \
    >"$folder/reload.mac"
done
pass en
pass zh
