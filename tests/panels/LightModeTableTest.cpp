// The mode control tables: which lighting groups each device type and mode offers.

#include "panels/LightModeTable.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvex::panels {
namespace {

// One letter per group: E enabled, D disabled, H hidden, S shown, "EH" ... as
// "enabled/visible" with '-' for left alone.
std::string Code(LayoutState s) {
  // A negative field means the group is left alone; any non-zero value means on. For example,
  // enabled 1 with visible -1 gives "E-".
  const char e = s.enabled < 0 ? '-' : (s.enabled != 0 ? 'E' : 'D');
  const char v = s.visible < 0 ? '-' : (s.visible != 0 ? 'S' : 'H');
  return std::string{e, v};
}

// Groups are joined in the fixed order effect, multi, colour, palette, bright, speed, direction,
// matching each case's groups string.
std::string Groups(const ModeControls& c) {
  return Code(c.effect) + " " + Code(c.multi) + " " + Code(c.colour) + " " + Code(c.palette) + " " +
         Code(c.bright) + " " + Code(c.speed) + " " + Code(c.direction);
}

TEST(LightModeTableTest, EachRowOfTheTables) {
  struct Case {
    int type;
    int mode;
    const char* groups; // effect multi colour palette bright speed direction
    // Defaults describe the common row, so a case lists only the fields that differ. Positional
    // initialization means a later field such as tab or texts needs all the earlier ones written
    // out.
    bool colourGroup = true;
    bool custom = false;
    bool zone = false;
    bool audio = false;
    bool sameMode = false;
    int tab = 0;
    DirectionTexts texts = DirectionTexts::kHorizontal;
  };
  // For example, keyboard mode 3 disables multi, colour and palette and enables and shows
  // direction. It also turns the colour group off and uses the inside/outside direction texts.
  const Case cases[] = {
      // keyboard
      {1, 1, "E- E- E- E- E- E- -S"},
      {1, 4, "E- E- E- E- E- E- -S"},
      {1, 3, "E- D- D- D- E- E- ES", false, false, false, false, false, 0, DirectionTexts::kInOut},
      {1, 5, "E- D- E- E- E- DH D-"},
      {1, 7, "E- D- E- E- E- DH D-"},
      {1, 6, "E- E- E- E- E- E- D-"},
      {1, 23, "E- E- E- E- E- E- D-"},
      {1, 10, "E- E- E- E- E- E- D-"},
      {1, 22, "E- E- E- E- E- E- D-"},
      {1, 12, "E- D- D- D- E- E- D-", false},
      {1, 42, "E- D- D- D- E- E- D-", false},
      {1, 13, "E- E- E- E- E- E- D-"},
      {1, 19, "E- E- E- E- E- E- -S", true, false, false, false, false, 0,
       DirectionTexts::kVertical},
      {1, 21, "E- D- E- E- E- DH D-", true, true},
      {1, 24, "E- E- E- E- E- E- -H", true, false, false, false, false, 0,
       DirectionTexts::kVertical},
      {1, 27, "E- D- D- D- E- E- D-"},
      {1, 28, "E- D- D- D- D- D- D-"},
      {1, 29, "E- E- E- E- E- DH --", true, false, false, true, false, 1},
      {1, 30, "E- D- D- D- E- D- D-", false},
      {1, 40, "E- D- D- D- E- E- D-", false},
      {1, 41, "E- E- E- E- E- E- --"},
      {1, 45, "E- D- D- D- E- EH D-", false, false, true},
      {1, 25, "E- D- D- D- D- D- D-"},
      {1, 0, "E- D- D- D- D- D- D-"},
      // mouse
      {2, 0, "E- E- E- E- E- E- --"},
      {2, 5, "E- E- E- E- E- E- --"},
      {2, 1, "E- D- D- D- E- E- D-", true, false, false, false, true},
      {2, 2, "E- E- E- E- E- E- D-", true, false, false, false, true},
      {2, 6, "E- E- E- E- E- E- D-", true, false, false, false, true},
      {2, 3, "E- D- E- E- E- D- D-", true, false, false, false, true},
      {2, 7, "E- D- D- D- E- E- D-"},
      {2, 8, "E- D- D- D- E- E- D-"},
      {2, 9, "E- D- D- D- D- D- D-", true, false, false, false, true},
      {2, 10, "E- D- D- D- D- D- D-"},
      // mouse pad and headset: the mouse's rows 0-4, 8 as the mouse's 9
      {3, 4, "E- E- E- E- E- E- D-", true, false, false, false, true},
      {3, 5, "E- D- D- D- D- D- D-"},
      {3, 8, "E- D- D- D- D- D- D-", true, false, false, false, true},
      {7, 0, "E- E- E- E- E- E- --"},
      {4, 9, "E- D- D- D- D- D- D-"},
      // hub
      {5, 2, "E- E- E- E- E- E- --"},
      {5, 1, "E- D- E- E- E- D- --"},
      {5, 4, "E- D- D- D- E- E- --"},
      {5, 5, "E- D- D- D- D- D- D-"},
  };
  // Every flag of the returned row is compared, so a case also asserts that the flags it leaves at
  // their defaults stay that way.
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " mode " + std::to_string(c.mode));
    const ModeControls row = ModeControlsFor(c.type, c.mode);
    EXPECT_EQ(Groups(row), c.groups);
    EXPECT_EQ(row.colourGroupEnabled, c.colourGroup);
    EXPECT_EQ(row.customShown, c.custom);
    EXPECT_EQ(row.zoneShown, c.zone);
    EXPECT_EQ(row.audioShown, c.audio);
    EXPECT_EQ(row.sameMode, c.sameMode);
    EXPECT_EQ(row.colourTab, c.tab);
    EXPECT_EQ(row.texts, c.texts);
  }
}

TEST(LightModeTableTest, DirectionTextKeys) {
  // TextKeysOf returns the pair of text keys for the two direction choices; only one side of each
  // variant is checked here.
  EXPECT_EQ(TextKeysOf(DirectionTexts::kHorizontal).first, "light_set_right_to_left_text");
  EXPECT_EQ(TextKeysOf(DirectionTexts::kInOut).second, "light_set_inside_to_outside_text");
  EXPECT_EQ(TextKeysOf(DirectionTexts::kVertical).first, "light_set_down_to_up_text");
}

} // namespace
} // namespace quorvex::panels
