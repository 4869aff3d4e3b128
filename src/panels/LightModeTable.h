#pragma once

// Which lighting controls a mode offers, by device type and mode number (the index in
// the page's mode list). The lighting panel applies the result to its layouts; the
// table itself holds no controls so it can be checked on its own.

#include <cstdint>
#include <string_view>

namespace quorvex::panels {

// One layout's state after the mode's table row: each of `enabled` and `visible` is 1
// (set), 0 (clear) or -1 (left as the reset put it).
struct LayoutState {
  std::int8_t enabled = -1;
  std::int8_t visible = -1;
  constexpr bool operator==(const LayoutState&) const = default;
};

// The texts on the two direction checks ("deng_FXL_check" / "deng_FXR_check").
enum class DirectionTexts : std::uint8_t { kHorizontal, kInOut, kVertical };

struct ModeControls {
  LayoutState effect;             // "lighteffect_layout"
  LayoutState multi;              // "deng_7color_check"
  LayoutState colour;             // "deng_color_layout"
  LayoutState palette;            // "colorpallet_layout"
  LayoutState bright;             // "deng_light_layout"
  LayoutState speed;              // "deng_speed_layout"
  LayoutState direction;          // "deng_fx_layout"
  bool colourGroupEnabled = true; // "light_color_layout"
  bool customShown = false;       // "lightcustom_layout"
  bool zoneShown = false;         // "light_combo_ZZCCmodeSelectLayout"
  bool audioShown = false;        // "light_combo_AudiomodeSelectLayout"
  // "deng_same_mode" is shown when the panel's permission allows it.
  bool sameMode = false;
  int colourTab = 0; // "light_color_tablayout"
  DirectionTexts texts = DirectionTexts::kHorizontal;
};

// Device type codes as the pages use them: 1 keyboard, 2 mouse, 3 mouse pad, 4 and 7
// headset, 5 hub. Any other type gets the reset state with every group disabled but
// the effect group.
ModeControls ModeControlsFor(int deviceType, int mode);

// The text keys of the two direction checks.
struct DirectionTextKeys {
  std::string_view first;  // "deng_FXL_check" (direction 1)
  std::string_view second; // "deng_FXR_check" (direction 0)
};
DirectionTextKeys TextKeysOf(DirectionTexts texts);

} // namespace quorvex::panels
