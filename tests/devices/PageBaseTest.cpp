// The page base on the shipped page skins: binding, the LED colour store, the function
// switch, the light state words, the phase counter, the notification pump and the
// file locations.

#include "PageFixture.h"

#include "panels/CDeviceKeyButtonUI.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"
#include "ui/TabLayout.h"
#include "ui/UiDriver.h"

#include <cstdlib>
#include <filesystem>

namespace quorvex::test {
namespace {

using panels::CDeviceKeyButtonUI;

// Returns null when the control is not a CDeviceKeyButtonUI, and also when `c` is null, because
// dynamic_cast passes a null pointer through.
CDeviceKeyButtonUI* Button(ui::CControlUI* c) {
  return dynamic_cast<CDeviceKeyButtonUI*>(c);
}

// The page is built with a key count of 5 while the skin holds more key controls. Key binding
// stops at index 4, so `GetKeyButton(7)` is null. The LED list of 170 is bound separately, so the
// control named "key_7" can still come back as light 7.
TEST_F(PageTest, KeyboardPageWithFiveKeysBindsOnlyKeysBelowFive) {
  TestPage* page = BuildPage("XML/DeviceXml/keyboarddevice.xml", 5, 170);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->GetPictureContainer(), nullptr);
  EXPECT_EQ(page->GetPictureContainer()->GetName(), "keyboard_device_key_light");
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(page->GetKeyButton(i), nullptr) << i;
    EXPECT_EQ(page->GetKeyButton(i)->GetName(), "key_" + std::to_string(i));
  }
  EXPECT_EQ(page->GetKeyButton(7), nullptr);
  EXPECT_EQ(page->GetKeyCount(), 5);
  // "key_7" carries user data "light_7": it is bound as LED 7 all the same.
  EXPECT_EQ(page->GetLightButton(7), manager->FindControl("key_7"));
}

// Uses the mouse skin with kind 2, 11 keys and 15 LEDs. Binding a light button paints it opaque
// white, which is colour 0xFFFFFF with alpha 255.
TEST_F(PageTest, BoundLightButtonIsPaintedWhite) {
  TestPage* page = BuildPage("XML/DeviceXml/mousedevice.xml", 11, 15, 2);
  ASSERT_NE(page, nullptr);
  CDeviceKeyButtonUI* light = Button(page->GetLightButton(0));
  ASSERT_NE(light, nullptr);
  EXPECT_EQ(light->GetName(), "light_0");
  EXPECT_TRUE(light->IsLit());
  EXPECT_EQ(light->GetLightColour(), 0xFFFFFFu);
  EXPECT_EQ(light->GetLightAlpha(), 255);
  // A button outside the LED list keeps the unbound look.
  EXPECT_FALSE(Button(manager->FindControl("key_0"))->IsLit());
}

// Each row gives the counts passed to BuildPage and the counts expected to bind. For example, the
// keyboard asks for 170 keys and 170 LEDs but binds only 106 of each, so the skin caps what binds.
// Every skin must also hold both function-switch tab layouts.
TEST_F(PageTest, EveryPageSkinBindsItsPicture) {
  struct Case {
    const char* skin;
    int kind, keys, leds, boundKeys, boundLeds;
  };
  const Case cases[] = {
      {"XML/DeviceXml/keyboarddevice.xml", 1, 170, 170, 106, 106},
      {"XML/DeviceXml/mousedevice.xml", 2, 11, 15, 11, 15},
      {"XML/DeviceXml/mousepaddevice.xml", 3, 0, 15, 0, 15},
      {"XML/DeviceXml/hs6533device.xml", 7, 0, 13, 0, 13},
  };
  for (const Case& c : cases) {
    TestPage* page = BuildPage(c.skin, c.keys, c.leds, c.kind);
    ASSERT_NE(page, nullptr) << c.skin;
    // Counts the non-null bindings below the requested counts. Indices the skin lacks give null,
    // so they add nothing.
    int keys = 0;
    int leds = 0;
    for (int i = 0; i < c.keys; ++i) {
      keys += page->GetKeyButton(i) != nullptr;
    }
    for (int i = 0; i < c.leds; ++i) {
      leds += page->GetLightButton(i) != nullptr;
    }
    EXPECT_EQ(keys, c.boundKeys) << c.skin;
    EXPECT_EQ(leds, c.boundLeds) << c.skin;
    EXPECT_NE(manager->FindSubControlByName(page, "device_function_switch"), nullptr) << c.skin;
    EXPECT_NE(manager->FindSubControlByName(page, "device_key_function_switch"), nullptr) << c.skin;
    // Detaches the page and lays out again, so the next skin is built without this one.
    root->Remove(page);
    manager->UpdateLayout();
  }
}

// Lays each skin out at 96 DPI and then at 144 DPI. The 96 pass runs first and records the picture
// width that the 144 pass compares against, through the manager's own Scale. At 96 the same check
// requires Scale to leave that width unchanged.
TEST_F(PageTest, PictureButtonsStayInsideTheirPictureAtEveryDpi) {
  for (const char* skin : {"XML/DeviceXml/keyboarddevice.xml", "XML/DeviceXml/mousedevice.xml",
                           "XML/DeviceXml/mousepaddevice.xml", "XML/DeviceXml/hs6533device.xml"}) {
    TestPage* page = BuildPage(skin, 170, 170);
    ASSERT_NE(page, nullptr) << skin;
    ui::CControlUI* picture = page->GetPictureContainer();
    ASSERT_NE(picture, nullptr) << skin;
    int width96 = 0;
    for (int dpi : {96, 144}) {
      manager->SetDPI(dpi);
      manager->NeedUpdate();
      manager->UpdateLayout();
      const ui::UiRect box = picture->GetPos();
      if (dpi == 96) {
        width96 = box.Width();
        EXPECT_GT(width96, 0) << skin;
      }
      EXPECT_EQ(box.Width(), manager->Scale(width96)) << skin << " @" << dpi;
      for (int i = 0; i < picture->GetCount(); ++i) {
        const ui::UiRect r = picture->GetItemAt(i)->GetPos();
        // Every picture child must have a non-empty rectangle lying wholly inside the picture at
        // both DPIs.
        EXPECT_TRUE(!r.IsEmpty() && r.left >= box.left && r.top >= box.top &&
                    r.right <= box.right && r.bottom <= box.bottom)
            << skin << " " << picture->GetItemAt(i)->GetName() << " @" << dpi;
      }
    }
    // Restores 96 DPI, so the next skin starts from the base layout.
    manager->SetDPI(96);
    root->Remove(page);
  }
}

// Rebinding after the layout name is cleared must drop every key and LED, even though the counts
// were set when the page was built. No snapshot entries are left either.
TEST_F(PageTest, EmptyLayoutNameGivesNoKeysAndNoLeds) {
  TestPage* page = BuildPage("XML/DeviceXml/keyboarddevice.xml", 170, 170);
  ASSERT_NE(page, nullptr);
  page->SetPageLayout("");
  page->BindPage();
  EXPECT_EQ(page->GetKeyCount(), 0);
  EXPECT_EQ(page->GetLedCount(), 0);
  EXPECT_EQ(page->GetKeyButton(0), nullptr);
  EXPECT_EQ(page->GetLightButton(0), nullptr);
  EXPECT_TRUE(page->SnapshotLeds().empty());
}

// No skin is used here. Setting the same LED count again still zeroes the colour and flag of LED 2
// and keeps both snapshot vectors at 4 entries.
TEST(PageBase, SetLedCountZeroesColoursAndEffectsEvenWhenUnchanged) {
  devices::CQuorvexUSBDevice page;
  page.SetLedCount(4);
  page.SetLedColour(2, 0x80112233, 1);
  page.SetLedCount(4);
  EXPECT_EQ(page.GetLedColour(2), std::make_pair(0u, 0u));
  EXPECT_EQ(page.SnapshotLeds().size(), 4u);
  EXPECT_EQ(page.SnapshotEffects().size(), 4u);
}

// The word is read low byte first as red, green, blue and alpha. So 0x80332211 gives red 0x11,
// green 0x22, blue 0x33 and alpha 0x80. GetLedColour returns the word and flag as stored.
TEST(PageBase, LedColourWordsRoundTripAndOutOfRangeReadsZero) {
  devices::CQuorvexUSBDevice page;
  page.SetLedCount(3);
  page.SetLedColour(1, 0x80332211, 0x101); // only the flag's low byte counts
  const auto leds = page.SnapshotLeds();
  EXPECT_EQ(leds[1].red, 0x11);
  EXPECT_EQ(leds[1].green, 0x22);
  EXPECT_EQ(leds[1].blue, 0x33);
  EXPECT_EQ(leds[1].alpha, 0x80);
  EXPECT_EQ(page.GetLedColour(1), std::make_pair(0x80332211u, 1u));
  // Index 3 equals the count, so this write lies just past the end, like -1 below.
  page.SetLedColour(3, 0xFFFFFFFF, 1); // ignored
  page.SetLedColour(-1, 0xFFFFFFFF, 1);
  for (int index : {-1, 3, 1000}) {
    EXPECT_EQ(page.GetLedColour(index), std::make_pair(0u, 0u)) << index;
  }
}

// Each row gives the device type, the switch type and the tabs expected. Before each row the first
// layout is forced to tab 1 and the second to tab 0. A result of 0 therefore shows an active
// selection, and an untouched second layout reads 0. For example, type 4 selects tab 0 and then
// tab 2 under device type 3, but tab 3 with the second layout untouched under device type 1. The
// unknown type 99 gives 0 and 0.
TEST_F(PageTest, FunctionSwitchSelectsTabsByTypeAndDevice) {
  TestPage* page = BuildPage("XML/DeviceXml/mousepaddevice.xml", 0, 15, 3);
  ASSERT_NE(page, nullptr);
  auto* first = manager->FindControlAs<ui::CTabLayoutUI>("device_function_switch");
  auto* second = manager->FindControlAs<ui::CTabLayoutUI>("device_key_function_switch");
  ASSERT_TRUE(first != nullptr && second != nullptr);
  struct Case {
    int deviceType, type, firstTab, secondTab;
  };
  // secondTab -1: the second layout is left as it was (set to 0 before each case).
  const Case cases[] = {
      {3, 4, 0, 2},  {1, 4, 3, -1}, {2, 4, 3, -1}, {1, 2, 0, 1}, {1, 6, 0, 1},  {1, 3, 1, -1},
      {1, 8, 1, -1}, {1, 7, 0, 2},  {1, 5, 2, -1}, {1, 1, 0, 0}, {1, 99, 0, 0},
  };
  for (const Case& c : cases) {
    page->SetDeviceType(c.deviceType, 0);
    first->SelectItem(1);
    second->SelectItem(0);
    page->SetFunctionSwitch(c.type);
    EXPECT_EQ(page->GetFunctionSwitch(), c.type);
    EXPECT_EQ(first->GetCurSel(), c.firstTab) << c.deviceType << "/" << c.type;
    EXPECT_EQ(second->GetCurSel(), c.secondTab < 0 ? 0 : c.secondTab)
        << c.deviceType << "/" << c.type;
  }
}

// A page built without a skin has no tab layouts, so only the stored type can be checked.
TEST(PageBase, FunctionSwitchWithoutTabLayoutsOnlyStoresTheType) {
  devices::CQuorvexUSBDevice page;
  page.SetFunctionSwitch(3);
  EXPECT_EQ(page.GetFunctionSwitch(), 3);
}

// Rows give up, n, v, s and the expected result. Stepping up to or past n lands on 0: 127+1 with n
// 128 gives 0, and 250+10 with n 255 also gives 0. Stepping down below 0 gives n−s: 0−1 with n 128
// gives 127, and 5−16 with n 192 gives 176.
TEST(PageBase, TriangularCounter) {
  struct Case {
    bool up;
    int n, v, s, expected;
  };
  const Case cases[] = {
      {true, 128, 10, 1, 11},   {true, 128, 127, 1, 0}, {true, 128, 126, 2, 0},
      {true, 255, 250, 10, 0},  {false, 128, 10, 1, 9}, {false, 128, 0, 1, 127},
      {false, 192, 5, 16, 176},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(devices::CQuorvexUSBDevice::StepTriangle(c.up, static_cast<std::uint8_t>(c.n),
                                                       static_cast<std::uint8_t>(c.v),
                                                       static_cast<std::uint8_t>(c.s)),
              c.expected)
        << c.up << " " << c.n << " " << c.v << " " << c.s;
  }
}

// Each field is one byte of one word. selectItem and light are bytes 0 and 1 of word 0, blue is
// byte 3 of word 1, and zzccLedMode is byte 3 of word 2. customGroup and oldLedMode are bytes 0
// and 1 of word 3. Reading the words back returns them unchanged.
TEST(PageBase, LightInfoTravelsAsFourWordsLowByteFirst) {
  devices::CQuorvexUSBDevice page;
  page.SetLightInfo(0x04030201, 0x08070605, 0x0C000000, 0x0E0D);
  const auto& info = page.GetLightInfoRecord();
  EXPECT_EQ(info.selectItem, 1);
  EXPECT_EQ(info.light, 2);
  EXPECT_EQ(info.blue, 8);
  EXPECT_EQ(info.zzccLedMode, 12);
  EXPECT_EQ(info.customGroup, 13);
  EXPECT_EQ(info.oldLedMode, 14);
  const auto words = page.GetLightInfo();
  EXPECT_EQ(words[0], 0x04030201u);
  EXPECT_EQ(words[3], 0x0E0Du);
}

// Each row sets key 7's level and decays it once under the given mode. The expected values come
// from the table, for example 200 to 160 under mode 0 and 144 to 99 under mode 29. The same level
// can fall differently by mode: 40 becomes 25, 5 or 30 under modes 0, 29 and 5.
TEST(PageBase, ReactiveLevelsDecayByModeRule) {
  struct Case {
    int mode, level, expected;
  };
  const Case cases[] = {
      {0, 200, 160}, {0, 64, 34}, {0, 40, 25}, {0, 20, 12}, {0, 5, 4},   {0, 0, 0},
      {29, 144, 99}, {29, 16, 0}, {29, 40, 5}, {29, 10, 9}, {5, 40, 30}, {5, 17, 9},
  };
  devices::CQuorvexUSBDevice page;
  for (const Case& c : cases) {
    page.SetKeyLevel(7, static_cast<std::uint8_t>(c.level));
    page.DecayKeyLevel(7, c.mode);
    EXPECT_EQ(page.KeyLevel(7), c.expected) << c.mode << "/" << c.level;
  }
  // Both -1 and 170 are expected to be ignored without touching key 7.
  page.DecayKeyLevel(-1, 0); // ignored
  page.DecayKeyLevel(170, 0);
  page.ClearReactiveBuffers();
  EXPECT_EQ(page.KeyLevel(7), 0);
}

// Three notifications are sent: a key inside the page, the option item that sits beside the page
// under root, and the page itself. Only the item's click is dropped, so the recorded list is click
// then timer.
TEST_F(PageTest, PumpForwardsOnlyNotificationsFromInsideThePage) {
  TestPage* page = BuildPage("XML/DeviceXml/keyboarddevice.xml", 170, 170);
  panels::CDeviceOptionUI* item = BuildItem();
  ASSERT_TRUE(page != nullptr && item != nullptr);
  page->RegisterNotifier();
  manager->SendNotify(manager->FindControl("key_3"), "click");
  manager->SendNotify(item, "click");
  manager->SendNotify(page, "timer");
  EXPECT_EQ(page->notified, (std::vector<std::string>{"click", "timer"}));
}

// The user folder is built from XDG_DATA_HOME, a fixed vendor folder and the model folder, and
// asking for it creates the directory. The defaults must exist on disk. A model folder that is
// empty, ".." or holds a slash makes every path empty.
TEST(PageBase, FileLocationsFollowTheModelFolder) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.path().c_str(), 1);
  devices::CQuorvexUSBDevice page;
  page.SetModelFolder("QX418W_Keyboard");
  const std::string folder = page.GetUserDataFolder();
  EXPECT_EQ(folder, dir.path() + "/TORVA QX-418W Device/QX418W_Keyboard/");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::exists(page.GetDefaultProfilePath()));
  EXPECT_TRUE(std::filesystem::exists(page.GetDefaultDataFolder() + "default_light.json"));
  for (const char* bad : {"", "..", "a/b"}) {
    page.SetModelFolder(bad);
    EXPECT_EQ(page.GetUserDataFolder(), "") << bad;
    EXPECT_EQ(page.GetDefaultProfilePath(), "") << bad;
  }
  ::unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace quorvex::test
