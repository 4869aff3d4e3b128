// The lighting panel on its shipped skins: what it shows for a LightInfo, what it
// reads back, and which layouts each mode offers.

#include "../devices/PageFixture.h"

#include "devices/CQuorvexUSBDevice.h"
#include "panels/CLightControlUI.h"
#include "ui/Combo.h"
#include "ui/Option.h"
#include "ui/Progress.h"
#include "ui/TabLayout.h"
#include "ui/UiDriver.h"

#include <string>
#include <vector>

namespace quorvex::test {
namespace {

using panels::CLightControlUI;

// Fixture that builds one lighting panel from a skin and looks its controls up by name through the
// page's manager.
class LightPanelTest : public PageTest {
protected:
  // Returns null when the skin's root is not a CLightControlUI, so each test asserts on the result
  // first. Otherwise it sets the device type and loads the modes light_mode_0 to light_mode_45,
  // two zone names and two custom names, so every test starts from the same list.
  CLightControlUI* Build(const std::string& skin, int type) {
    auto* panel = dynamic_cast<CLightControlUI*>(BuildInto(skin));
    if (panel != nullptr) {
      panel->SetDeviceType(type);
      std::vector<std::string> names;
      std::vector<bool> visible;
      for (int i = 0; i < 46; ++i) {
        names.push_back("light_mode_" + std::to_string(i));
        visible.push_back(i != 25); // one hidden mode in the middle of the list
      }
      panel->SetModeList(names, visible, 4, 4);
      panel->SetZoneNames({"light_zone_all", "light_zone_wasd"});
      panel->SetCustomNames({"one", "two"});
    }
    return panel;
  }

  // A control missing from the skin counts as neither enabled nor visible. So a false expectation
  // also passes on a wrong name, and only the true ones prove the control exists.
  bool Enabled(std::string_view name) {
    ui::CControlUI* c = manager->FindControl(name);
    return c != nullptr && c->IsEnabled();
  }
  bool Visible(std::string_view name) {
    ui::CControlUI* c = manager->FindControl(name);
    return c != nullptr && c->IsVisible();
  }

  // manager comes from the PageTest base, which is built before this member, so the reference is
  // valid here.
  ui::UiDriver driver{*manager};
};

// Truncates each argument to a byte. zzccLedMode is fixed at 1, which is why the zone mode reads
// back as 1.
documents::LightInfo Info(int mode, int light, int speed, int fx, int multi, int r, int g, int b) {
  documents::LightInfo info;
  info.selectItem = static_cast<std::uint8_t>(mode);
  info.light = static_cast<std::uint8_t>(light);
  info.speed = static_cast<std::uint8_t>(speed);
  info.fx = static_cast<std::uint8_t>(fx);
  info.multiColor = static_cast<std::uint8_t>(multi);
  info.red = static_cast<std::uint8_t>(r);
  info.green = static_cast<std::uint8_t>(g);
  info.blue = static_cast<std::uint8_t>(b);
  info.zzccLedMode = 1;
  return info;
}

// Both skins run through one fixture, so the wide and narrow layouts must carry the same control
// names.
TEST_F(LightPanelTest, ShowsALightInfoAndReadsItBack) {
  for (const char* skin :
       {"XML/CustomControlXML/LightControl.xml", "XML/CustomControlXML/LightControlNarrow.xml"}) {
    SCOPED_TRACE(skin);
    CLightControlUI* panel = Build(skin, 1);
    ASSERT_NE(panel, nullptr);
    const documents::LightInfo info = Info(19, 3, 2, 1, 1, 12, 200, 7);
    // The info goes through the four-word encoding. This round trip therefore also checks that
    // LightInfoWords and SetLightInfo agree on where each field sits.
    const std::array<std::uint32_t, 4> words = devices::LightInfoWords(info);
    panel->SetLightInfo(words[0], words[1], words[2], words[3]);

    EXPECT_EQ(panel->GetSelectedMode(), 19);
    EXPECT_EQ(panel->GetBrightness(), 3);
    EXPECT_EQ(panel->GetSpeed(), 2);
    EXPECT_EQ(panel->GetDirection(), 1);
    EXPECT_EQ(panel->GetMultiColor(), 1);
    EXPECT_EQ(panel->GetRedText(), "12");
    EXPECT_EQ(panel->GetGreenText(), "200");
    EXPECT_EQ(panel->GetBlueText(), "7");
    // 12, 200 and 7 are 0x0C, 0xC8 and 0x07, packed after an opaque 0xFF byte. The colour button
    // shows the same value.
    EXPECT_EQ(panel->GetPaletteColor(), 0xFF0CC807u);
    EXPECT_EQ(manager->FindControl("deng_colordp_btn")->GetBkColor(), 0xFF0CC807u);
    EXPECT_EQ(panel->GetZoneMode(), 1);
    auto* right = manager->FindControlAs<ui::COptionUI>("deng_FXR_check");
    ASSERT_NE(right, nullptr);
    // Direction 1 leaves the right-hand check clear, and direction 0 below selects it.
    EXPECT_FALSE(right->IsSelected());
    // Mode 19 runs vertically: its direction checks say so.
    EXPECT_EQ(manager->FindControl("deng_FXL_check")->GetRawText(), "light_set_down_to_up_text");
    EXPECT_TRUE(Visible("deng_fx_layout"));

    // Switching to mode 6 through the LightInfo overload changes the direction labels as well as
    // the value.
    panel->SetLightInfo(Info(6, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(panel->GetDirection(), 0);
    EXPECT_TRUE(right->IsSelected());
    EXPECT_EQ(manager->FindControl("deng_FXL_check")->GetRawText(), "light_set_right_to_left_text");
    EXPECT_EQ(panel->GetSwatchColor(0), 0xFFFF2020u);
    // Empties the page so the next skin is built into a clear root.
    root->RemoveAll();
  }
}

// The hidden mode 25 still takes a row, so later rows keep their mode number as their index. Row
// 26 is mode 26 and carries light_mode_26.
TEST_F(LightPanelTest, AHiddenModeKeepsItsPlace) {
  CLightControlUI* panel = Build("XML/CustomControlXML/LightControl.xml", 1);
  ASSERT_NE(panel, nullptr);
  auto* combo = manager->FindControlAs<ui::CComboUI>("light_combo_modeSelect");
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->GetRowCount(), 46);
  EXPECT_FALSE(driver.SelectItem("light_combo_modeSelect", 25)); // hidden: not offered
  EXPECT_TRUE(driver.SelectItem("light_combo_modeSelect", 26));
  EXPECT_EQ(panel->GetSelectedMode(), 26);
  EXPECT_EQ(dynamic_cast<ui::CControlUI*>(combo->GetRow(26))->GetUserData(), "light_mode_26");
}

// ApplyModeTable switches layouts without any LightInfo. Each step also checks that the previous
// mode's rows are taken away again, so the order of the calls matters.
TEST_F(LightPanelTest, ModesEnableAndHideTheirLayouts) {
  CLightControlUI* panel = Build("XML/CustomControlXML/LightControl.xml", 1);
  ASSERT_NE(panel, nullptr);
  // Custom colours: the group row with its buttons, no speed.
  panel->ApplyModeTable(21);
  EXPECT_TRUE(Visible("lightcustom_layout"));
  EXPECT_FALSE(Visible("deng_speed_layout"));
  EXPECT_FALSE(Enabled("deng_7color_check"));
  // Zones: the zone row, the colour group off.
  panel->ApplyModeTable(45);
  EXPECT_FALSE(Visible("lightcustom_layout"));
  EXPECT_TRUE(Visible("light_combo_ZZCCmodeSelectLayout"));
  EXPECT_FALSE(Enabled("light_color_layout"));
  // Music: the audio row and the audio colours.
  panel->ApplyModeTable(29);
  EXPECT_TRUE(Visible("light_combo_AudiomodeSelectLayout"));
  EXPECT_FALSE(Visible("light_combo_ZZCCmodeSelectLayout"));
  // Music turns the colour tab to page 1, and the plain mode below turns it back to 0.
  EXPECT_EQ(manager->FindControlAs<ui::CTabLayoutUI>("light_color_tablayout")->GetCurSel(), 1);
  // Back to a plain mode: everything the reset restores.
  panel->ApplyModeTable(1);
  EXPECT_FALSE(Visible("light_combo_AudiomodeSelectLayout"));
  EXPECT_EQ(manager->FindControlAs<ui::CTabLayoutUI>("light_color_tablayout")->GetCurSel(), 0);
  EXPECT_TRUE(Enabled("light_color_layout"));
  EXPECT_TRUE(Visible("deng_speed_layout"));
  EXPECT_TRUE(Visible("deng_fx_layout"));
}

// With device type 2 on the narrow skin, mode 9 disables every group except the effect layout.
TEST_F(LightPanelTest, MouseModeNineLeavesOnlyTheEffectGroup) {
  CLightControlUI* panel = Build("XML/CustomControlXML/LightControlNarrow.xml", 2);
  ASSERT_NE(panel, nullptr);
  panel->SetLightInfo(Info(9, 2, 2, 0, 1, 1, 2, 3));
  EXPECT_TRUE(Enabled("lighteffect_layout"));
  for (const char* group : {"deng_7color_check", "deng_color_layout", "colorpallet_layout",
                            "deng_light_layout", "deng_speed_layout", "deng_fx_layout"}) {
    EXPECT_FALSE(Enabled(group)) << group;
  }
}

// The button shows only when ShowSameModeButton(true) has been called, permission holds and the
// current mode has a shared effect. Modes 6 and 23 qualify and mode 1 does not. Once permission is
// withdrawn, the button stays hidden even when asked for again.
TEST_F(LightPanelTest, SameModeButtonNeedsPermissionSeveralDevicesAndASharedMode) {
  CLightControlUI* panel = Build("XML/CustomControlXML/LightControl.xml", 1);
  ASSERT_NE(panel, nullptr);
  panel->SetLightInfo(Info(6, 2, 2, 0, 0, 1, 2, 3)); // breathing: shared
  EXPECT_FALSE(panel->IsSameModeShown());
  panel->ShowSameModeButton(true);
  EXPECT_TRUE(panel->IsSameModeShown());
  panel->ApplyModeTable(1); // the wave has no shared effect
  EXPECT_FALSE(panel->IsSameModeShown());
  panel->ApplyModeTable(23);
  EXPECT_TRUE(panel->IsSameModeShown());
  panel->SetSameModePermission(false);
  panel->ShowSameModeButton(true);
  EXPECT_FALSE(panel->IsSameModeShown());
}

// Reads leading digits and clamps them to 0..255. "300" and a number too long for any integer give
// 255, empty or non-digit text gives 0, and "7x" stops at the x to give 7.
TEST(ColourComponentTest, TextsClampToAComponent) {
  struct Case {
    const char* text;
    int value;
  };
  for (const Case& c :
       {Case{"300", 255}, Case{"", 0}, Case{"abc", 0}, Case{"12", 12}, Case{"255", 255},
        Case{"0", 0}, Case{"99999999999999999999", 255}, Case{"7x", 7}}) {
    EXPECT_EQ(panels::ColourComponentOf(c.text), c.value) << c.text;
  }
}

} // namespace
} // namespace quorvex::test
