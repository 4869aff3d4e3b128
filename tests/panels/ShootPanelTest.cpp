// The recoil pattern panel on its shipped skin, operated by name as a user would.

#include "../devices/PageFixture.h"

#include "devices/RecoilPatterns.h"
#include "documents/JsonHelpers.h"
#include "panels/CShootControlUI.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/TabLayout.h"
#include "ui/UiDriver.h"

namespace quorvex::test {
namespace {

// Gives each test a fresh temporary user folder plus the shipped defaults, so every test starts at
// gun 0, shot 0 with the shipped patterns. panel stays null if the skin's root is another type.
class ShootPanelTest : public PageTest {
protected:
  ShootPanelTest() {
    panel =
        dynamic_cast<panels::CShootControlUI*>(BuildInto("XML/CustomControlXML/ShootControl.xml"));
    if (panel != nullptr) {
      panel->SetFolders(dir.path(), platform::ShippedDataDir() + "/DefaultData/");
      panel->SelectGun(0);
      panel->SelectShot(0);
    }
  }

  // Reads a gun's pattern file from the user folder, which is where the panel writes its edits.
  Json::Value UserPattern(int gun) const {
    return documents::ReadJsonDocument(devices::RecoilPatternPath(dir.path(), gun));
  }

  TempDir dir;
  panels::CShootControlUI* panel = nullptr;
  ui::UiDriver driver{*manager};
};

// The selection clamps to gun 0 and shot 29, and the index text counts from one, so shot 29 shows
// 30. Pressing next at the last shot stays there, and prev from shot 3 gives 2.
TEST_F(ShootPanelTest, SelectionIsClampedAndShownEverywhere) {
  ASSERT_NE(panel, nullptr);
  panel->SelectGun(-1);
  EXPECT_EQ(panel->GetGun(), 0);
  panel->SelectShot(35);
  EXPECT_EQ(panel->GetShot(), 29);
  EXPECT_EQ(driver.Text("bullet_select_index"), "30");
  EXPECT_TRUE(driver.Selected("bullet_op_29"));
  EXPECT_FALSE(driver.Selected("bullet_op_0"));

  ASSERT_TRUE(driver.Click("shoot_gun_op_2"));
  EXPECT_EQ(panel->GetGun(), 2);
  auto* pictures = manager->FindControlAs<ui::CTabLayoutUI>("shoot_image_display_switch");
  ASSERT_NE(pictures, nullptr);
  EXPECT_EQ(pictures->GetCurSel(), 2);
  EXPECT_TRUE(driver.Selected("shoot_gun_op_2"));
  EXPECT_FALSE(driver.Selected("shoot_gun_op_0"));
  ASSERT_TRUE(driver.Click("bullet_selected_next"));
  EXPECT_EQ(panel->GetShot(), 29);
  ASSERT_TRUE(driver.Click("bullet_op_3"));
  ASSERT_TRUE(driver.Click("bullet_selected_prev"));
  EXPECT_EQ(panel->GetShot(), 2);
  // Gun 2, shot 2 as shipped: pulled down by 4 every 130 ms, no drift yet.
  EXPECT_EQ(driver.Text("bullet_y_eidt"), "4");
  EXPECT_EQ(driver.Text("bullet_delay_eidt"), "130");
  EXPECT_EQ(driver.Text("bullet_x_eidt"), "0");
  EXPECT_EQ(driver.Text("bullet_y_check"), "mouse_move_to_down_text");
}

// For gun 1, shot 4, the shot's events start at 4 * 6 = 24. Entry 26 holds the horizontal move and
// entry 27 the edited delay.
TEST_F(ShootPanelTest, EditingAShotRewritesItsEventsInTheFile) {
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(driver.Click("shoot_gun_op_1"));
  ASSERT_TRUE(driver.Click("bullet_op_4"));
  ASSERT_TRUE(driver.Click("bullet_x_check"));
  EXPECT_EQ(driver.Text("bullet_x_check"), "mouse_move_to_left_text");
  ASSERT_TRUE(driver.ReplaceText("bullet_x_eidt", "3"));
  // Return commits the x edit, while Blur below commits the delay edit.
  ASSERT_TRUE(driver.PressReturn("bullet_x_eidt"));
  // A delay beyond 16 bits is stored, and shown, as the largest one.
  ASSERT_TRUE(driver.ReplaceText("bullet_delay_eidt", "70000"));
  driver.Blur();

  const Json::Value pattern = UserPattern(1);
  ASSERT_TRUE(devices::IsRecoilPattern(pattern));
  const Json::Value& horizontal = pattern["Events"][4 * 6 + 2];
  EXPECT_EQ(horizontal["Type"].asInt(), 4);
  EXPECT_EQ(horizontal["Action"].asString(), "down");
  EXPECT_EQ(horizontal["Button"].asInt(), 3);
  EXPECT_EQ(horizontal["Delay"].asString(), "5");
  EXPECT_EQ(pattern["Events"][4 * 6 + 3]["Delay"].asString(), "65535");
  EXPECT_EQ(driver.Text("bullet_delay_eidt"), "65535");
  // The other guns are untouched.
  EXPECT_EQ(UserPattern(0),
            devices::ReadRecoilPattern({"", platform::ShippedDataDir() + "/DefaultData/"}, 0));

  // The reset button puts the shot back to zero movement and clears the direction check.
  ASSERT_TRUE(driver.Click("shootdate_reset_btn"));
  EXPECT_EQ(driver.Text("bullet_x_eidt"), "0");
  EXPECT_FALSE(driver.Selected("bullet_x_check"));
}

} // namespace
} // namespace quorvex::test
