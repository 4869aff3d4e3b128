/*
 * Maps a device type and mode number to a ModeControls value that says how each lighting layout is
 * left after the panel's reset. ModeControlsFor dispatches by device type to the Keyboard, Mouse
 * or Hub table. Types 3, 4 and 7 reuse the mouse table with their modes remapped. An unlisted type
 * or mode falls back to AllButEffectDisabled. Each row is built from the named LayoutState
 * constants, and single flags such as the colour group, zone, audio, same-mode, colour tab and
 * direction texts are then patched on. TextKeysOf turns the chosen DirectionTexts into the two
 * text keys for the direction checks.
 */
#include "panels/LightModeTable.h"

namespace quorvex::panels {
namespace {

// Each constant is {enabled, visible}. E only enables, D only disables, H only hides and Shown
// only shows. Keep changes neither value.
constexpr LayoutState E{1, -1};
constexpr LayoutState D{0, -1};
constexpr LayoutState H{-1, 0};
constexpr LayoutState Shown{-1, 1};
constexpr LayoutState EShown{1, 1};
constexpr LayoutState DH{0, 0};
constexpr LayoutState EH{1, 0};
constexpr LayoutState Keep{-1, -1};

// The six groups and the direction, in the order of ModeControls.
ModeControls Row(LayoutState effect, LayoutState multi, LayoutState colour, LayoutState palette,
                 LayoutState bright, LayoutState speed, LayoutState direction) {
  ModeControls c;
  c.effect = effect;
  c.multi = multi;
  c.colour = colour;
  c.palette = palette;
  c.bright = bright;
  c.speed = speed;
  c.direction = direction;
  return c;
}

// The fallback row enables only the effect layout and disables every other group and the direction
// layout. It leaves visibility as the reset put it.
ModeControls AllButEffectDisabled() {
  return Row(E, D, D, D, D, D, D);
}

ModeControls Keyboard(int mode) {
  ModeControls c;
  // Cases that share a row share every field. Mode 3 is the only keyboard row that both enables
  // and shows the direction layout, and it relabels the checks as outside/inside.
  switch (mode) {
  case 1:
  case 2:
  case 4:
    return Row(E, E, E, E, E, E, Shown);
  case 3:
    c = Row(E, D, D, D, E, E, EShown);
    c.colourGroupEnabled = false;
    c.texts = DirectionTexts::kInOut;
    return c;
  case 5:
  case 7:
    // Speed is DH here, so it is disabled and hidden. D, by contrast, would leave its visibility
    // alone.
    return Row(E, D, E, E, E, DH, D);
  case 6:
  case 23:
  case 8:
  case 9:
  case 10:
  case 13:
  case 14:
  case 15:
  case 16:
  case 17:
  case 18:
  case 20:
  case 22:
    return Row(E, E, E, E, E, E, D);
  case 11:
  case 12:
  case 40:
  case 42:
    c = Row(E, D, D, D, E, E, D);
    c.colourGroupEnabled = false;
    return c;
  case 19:
    c = Row(E, E, E, E, E, E, Shown);
    c.texts = DirectionTexts::kVertical;
    return c;
  case 21:
    c = Row(E, D, E, E, E, DH, D);
    c.customShown = true;
    return c;
  case 24:
    c = Row(E, E, E, E, E, E, H);
    c.texts = DirectionTexts::kVertical;
    return c;
  case 26:
  case 27:
    return Row(E, D, D, D, E, E, D);
  case 28:
    return Row(E, D, D, D, D, D, D);
  case 29:
    // Keep leaves the direction layout exactly as the reset put it, and colourTab selects tab
    // index 1 instead of 0.
    c = Row(E, E, E, E, E, DH, Keep);
    c.audioShown = true;
    c.colourTab = 1;
    return c;
  case 30:
    c = Row(E, D, D, D, E, D, D);
    c.colourGroupEnabled = false;
    return c;
  case 41:
  case 43:
    return Row(E, E, E, E, E, E, Keep);
  case 45:
    // Speed is EH here, so it is enabled but hidden.
    c = Row(E, D, D, D, E, EH, D);
    c.zoneShown = true;
    c.colourGroupEnabled = false;
    return c;
  default:
    return AllButEffectDisabled();
  }
}

ModeControls Mouse(int mode) {
  ModeControls c;
  // Modes that break out of the switch get sameMode set. Those that return directly (0, 5, 7, 8
  // and unknown ones) leave it false, so mode 9 gives the fallback row plus sameMode.
  switch (mode) {
  case 0:
  case 5:
    return Row(E, E, E, E, E, E, Keep);
  case 1:
    c = Row(E, D, D, D, E, E, D);
    break;
  case 2:
  case 4:
  case 6:
    c = Row(E, E, E, E, E, E, D);
    break;
  case 3:
    c = Row(E, D, E, E, E, D, D);
    break;
  case 7:
  case 8:
    return Row(E, D, D, D, E, E, D);
  case 9:
    c = AllButEffectDisabled();
    break;
  default:
    return AllButEffectDisabled();
  }
  c.sameMode = true;
  return c;
}

ModeControls Hub(int mode) {
  switch (mode) {
  case 0:
  case 2:
  case 3:
    return Row(E, E, E, E, E, E, Keep);
  case 1:
    return Row(E, D, E, E, E, D, Keep);
  case 4:
    return Row(E, D, D, D, E, E, Keep);
  default:
    return AllButEffectDisabled();
  }
}

} // namespace

ModeControls ModeControlsFor(int deviceType, int mode) {
  switch (deviceType) {
  case 1:
    return Keyboard(mode);
  case 2:
    return Mouse(mode);
  case 3:
  case 4:
  case 7:
    // Modes 0..4 of these types read the mouse table as they are. Their mode 8 maps to mouse mode
    // 9, which is the fallback row with sameMode. Any other mode maps to -1, which is the plain
    // fallback.
    if (mode >= 0 && mode <= 4) {
      return Mouse(mode);
    }
    return Mouse(mode == 8 ? 9 : -1);
  case 5:
    return Hub(mode);
  default:
    return AllButEffectDisabled();
  }
}

DirectionTextKeys TextKeysOf(DirectionTexts texts) {
  switch (texts) {
  case DirectionTexts::kInOut:
    return {"light_set_outside_to_inside_text", "light_set_inside_to_outside_text"};
  case DirectionTexts::kVertical:
    return {"light_set_down_to_up_text", "light_set_up_to_down_text"};
  case DirectionTexts::kHorizontal:
    // kHorizontal breaks out so that it shares the final return with any value outside the enum.
    break;
  }
  return {"light_set_right_to_left_text", "light_set_left_to_right_text"};
}

} // namespace quorvex::panels
