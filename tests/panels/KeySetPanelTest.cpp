// The key assignment panel on its shipped skin, operated by name as a user would.

#include "../devices/PageFixture.h"

#include "panels/CKeySetControlUI.h"
#include "ui/Combo.h"
#include "ui/TabLayout.h"
#include "ui/UiDriver.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvex::test {
namespace {

using documents::KeyAssignment;
using documents::KeyRecord;
using panels::CKeySetControlUI;

// Builds an assignment for key index 7 unless told otherwise; BuildsTheRecordTheUserChose relies
// on that default when it checks that the built record keeps key 7.
KeyAssignment Make(std::uint8_t type, std::uint8_t p1, std::uint8_t p2, std::uint16_t key = 7) {
  KeyAssignment a;
  a.SetKeyIndex(key);
  a.type = type;
  a.p1 = p1;
  a.p2 = p2;
  return a;
}

std::string Hex(const KeyAssignment& a) {
  char text[32];
  // Formats each field as two hex digits, e.g. Make(0x20, 0x10, 0x04) gives "20.10.04 key 7", so a
  // failing case names the assignment it was given.
  std::snprintf(text, sizeof text, "%02X.%02X.%02X key %u", a.type, a.p1, a.p2, a.KeyIndex());
  return text;
}

// Fixture that loads the key assignment panel from its skin file and gives the panel device type 2
// and three macro names before any test body runs; the tests treat type 2 as a mouse and type 1 as
// a keyboard.
class KeySetPanelTest : public PageTest {
protected:
  KeySetPanelTest() {
    // The dynamic_cast yields null when the skin's root is not a CKeySetControlUI, so the setup is
    // skipped and every test stops at its ASSERT_NE on panel.
    panel = dynamic_cast<CKeySetControlUI*>(BuildInto("XML/CustomControlXML/KeySetControl.xml"));
    if (panel != nullptr) {
      panel->SetDeviceType(2);
      // With three names the macro combo has rows 0 to 2; a macro number of 5 therefore falls
      // outside it and selects nothing.
      panel->SetMacroNames({"one", "two", "three"});
    }
  }

  // The user data of the function combo's selected item (-1: none).
  int ShownFunction() {
    // The function number comes from the selected row's user data, parsed with std::stoi, not from
    // the row index, so rows hidden for a device type do not shift it.
    auto* combo = manager->FindControlAs<ui::CComboUI>("keyset_function_combo");
    if (combo == nullptr || combo->GetCurSel() < 0) {
      return -1;
    }
    return std::stoi(
        dynamic_cast<ui::CControlUI*>(combo->GetRow(combo->GetCurSel()))->GetUserData());
  }

  int ShownPage() {
    // The tests compare this tab index with the function number, so the skin must order its tab
    // pages by function number.
    auto* tabs = manager->FindControlAs<ui::CTabLayoutUI>("function_switch_tablayout");
    return tabs != nullptr ? tabs->GetCurSel() : -1;
  }

  CKeySetControlUI* panel = nullptr;
  // Base class members are initialized before derived ones, so the manager exists when the driver
  // binds to it, before the constructor body builds the panel.
  ui::UiDriver driver{*manager};
  // Packs to 0x100100 (type 0x10 << 16 | 0x01 << 8 | 0x00); that value is what choosing function 0
  // builds, and it is the default half of most records given to SetKey.
  const KeyAssignment factory = Make(0x10, 0x01, 0x00);
};

TEST_F(KeySetPanelTest, ShowsEachAssignmentOnItsFunctionPage) {
  ASSERT_NE(panel, nullptr);
  // What a control shows: a combo's row, an edit's text, or whether an option or a
  // layout is shown/selected.
  struct Expect {
    const char* name;
    std::optional<int> row = std::nullopt;
    std::optional<std::string> text = std::nullopt;
    std::optional<bool> on = std::nullopt;
  };
  struct Case {
    KeyAssignment shown;
    int function;
    std::vector<Expect> expect;
  };
  // Each case pairs an assignment with the function and page it should open on, and with what
  // named controls show. For example, p1 0x35 on the wheel shows count 3 and delay 5, and p1 0x0A
  // for rapid fire shows interval 10. Type 0x20 with p1 0x81 opens function 11 rather than 6.
  const std::vector<Case> cases = {
      {Make(0x10, 0x02, 0x00), 1, {{"keyset_mousekey_combo", 2}}},
      {Make(0x11, 0x00, 0x85),
       2,
       {{"keyset_mouseswing_combo", 1},
        {"keyset_mouseswing_num_edit", {}, "0"},
        {"keyset_mouseswing_delay_edit", {}, "0"},
        {"keyset_mouseswing_speed_edit", {}, "5"}}},
      {Make(0x12, 0x35, 0x83),
       3,
       {{"keyset_mousewheel_combo", 1},
        {"keyset_mousewheel_num_edit", {}, "3"},
        {"keyset_mousewheel_delay_edit", {}, "5"},
        {"keyset_mousewheel_speed_edit", {}, "125"}}},
      {Make(0x13, 0x03, 0x00), 4, {{"keyset_mousedpi_combo", 2}}},
      {Make(0x14, 0x0A, 0x03),
       5,
       {{"keyset_mousefire_interval_edit", {}, "10"}, {"keyset_mousefire_num_edit", {}, "3"}}},
      // Right Ctrl shares the Ctrl option with left Ctrl.
      {Make(0x20, 0x10, 0x04),
       6,
       {{"key_ComBox_check_1", {}, {}, true}, {"keyset_keyboard_text_edit", {}, "keyboard_key_A"}}},
      // Two modifiers at once have no option of their own.
      {Make(0x20, 0x03, 0x04), 6, {{"key_ComBox_check_0", {}, {}, true}}},
      {Make(0x20, 0x00, 0x04),
       6,
       {{"key_ComBox_check_0", {}, {}, false},
        {"key_ComBox_check_1", {}, {}, false},
        {"keyset_keyboard_text_edit", {}, "keyboard_key_A"}}},
      {Make(0x30, 0xE9, 0x00), 7, {{"keyset_media_combo", 6}}},
      {Make(0x40, 0x04, 0x00), 8, {{"keyset_system_combo", 2}}},
      {Make(0x70, 0x01, 0x02),
       9,
       {{"keyset_macro_combo", 1},
        {"keyset_macro_over_combo", 2},
        {"keyset_macro_cycle_layout", {}, {}, false}}},
      {Make(0x71, 0x02, 0x07),
       9,
       {{"keyset_macro_combo", 2},
        {"keyset_macro_over_combo", 4},
        {"keyset_macro_cycle_edit", {}, "7"},
        {"keyset_macro_cycle_layout", {}, {}, true}}},
      // A macro beyond the library selects nothing.
      {Make(0x70, 0x05, 0x01), 9, {{"keyset_macro_combo", -1}, {"keyset_macro_over_combo", -1}}},
      {Make(0x72, 0x02, 0x00), 10, {{"keyset_gunkey_combo", 2}}},
      // A pattern the combo does not list must not leave the previous key's row shown.
      {Make(0x72, 0x09, 0x00), 10, {{"keyset_gunkey_combo", -1}}},
      {Make(0x20, 0x81, 0x12), 11, {{"keyset_combokey_combo", -1}}},
      {Make(0x10, 0x01, 0x00), 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Hex(c.shown));
    // The panel keeps state between cases, so each case checks that SetKey fully replaces what the
    // previous one showed. The gun key case with pattern 9 follows the one with pattern 2 for this
    // reason.
    panel->SetKey({c.shown, factory});
    // Pumping processes the queued UI work, so visibility and selection are read after the panel
    // has updated.
    driver.Pump();
    EXPECT_TRUE(driver.Shown("keyset_layout"));
    EXPECT_EQ(ShownFunction(), c.function);
    EXPECT_EQ(ShownPage(), c.function);
    for (const Expect& e : c.expect) {
      SCOPED_TRACE(e.name);
      if (e.row) {
        EXPECT_EQ(driver.CurSel(e.name), *e.row);
      }
      if (e.text) {
        EXPECT_EQ(driver.Text(e.name), *e.text);
      }
      if (e.on) {
        // Modifier options are checked for selection; every other name with an on value is a
        // layout, checked for visibility.
        const std::string_view name = e.name;
        EXPECT_EQ(name.starts_with("key_ComBox") ? driver.Selected(name) : driver.Shown(name),
                  *e.on);
      }
    }
  }
}

TEST_F(KeySetPanelTest, KeysWithoutAFunctionHideThePanelBody) {
  ASSERT_NE(panel, nullptr);
  // Until a key is picked, only the hint that asks for one shows.
  driver.Pump();
  EXPECT_TRUE(driver.Shown("keyset_pick_hint"));
  EXPECT_FALSE(driver.Shown("keyset_layout"));
  EXPECT_FALSE(driver.Shown("key_butt_keydefalut"));
  // The record differs from its default only in key index, yet it counts as equal and opens
  // function 0, so the comparison ignores the key index.
  panel->SetKey({Make(0xA0, 0x01, 0x00), Make(0xA0, 0x01, 0x00, 9)});
  driver.Pump();
  EXPECT_TRUE(driver.Shown("keyset_layout")); // equal to its default: function 0
  // Type 0xA0 that does not match the factory assignment maps to no function: both the body and
  // the pick hint are hidden, leaving only the default button.
  panel->SetKey({Make(0xA0, 0x01, 0x00), factory});
  driver.Pump();
  EXPECT_FALSE(driver.Shown("keyset_layout"));
  EXPECT_FALSE(driver.Shown("keyset_pick_hint"));
  EXPECT_TRUE(driver.Shown("key_butt_keydefalut"));
  // An unknown keyboard key shows an empty text and stores no parameters.
  panel->SetKey({Make(0x20, 0x00, 0xEE), factory});
  driver.Pump();
  EXPECT_TRUE(driver.Shown("keyset_layout"));
  EXPECT_EQ(driver.Text("keyset_keyboard_text_edit"), "");
  // 0x200000 is type 0x20 with p1 and p2 both zero.
  EXPECT_EQ(panel->GetRecord().current.Packed(), 0x200000);
}

TEST_F(KeySetPanelTest, BuildsTheRecordTheUserChose) {
  ASSERT_NE(panel, nullptr);
  struct Case {
    const char* what;
    std::function<void(ui::UiDriver&, CKeySetControlUI&)> choose;
    // For example, rapid fire with interval 40 and count 3 packs to 0x14 << 16 | 0x28 << 8 | 0x03
    // = 0x142803.
    std::uint32_t packed; // type << 16 | p1 << 8 | p2
  };
  const std::vector<Case> cases = {
      {"movement burst",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 2);
         d.SelectItem("keyset_mouseswing_combo", 1);
         d.ReplaceText("keyset_mouseswing_num_edit", "3");
         d.ReplaceText("keyset_mouseswing_delay_edit", "5");
         d.ReplaceText("keyset_mouseswing_speed_edit", "5");
       },
       0x113585},
      {"wheel burst, second direction",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 3);
         d.SelectItem("keyset_mousewheel_combo", 1);
         d.ReplaceText("keyset_mousewheel_num_edit", "3");
         d.ReplaceText("keyset_mousewheel_delay_edit", "5");
         d.ReplaceText("keyset_mousewheel_speed_edit", "125");
       },
       0x123583},
      {"rapid fire",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 5);
         d.ReplaceText("keyset_mousefire_interval_edit", "40");
         d.ReplaceText("keyset_mousefire_num_edit", "3");
       },
       0x142803},
      {"captured key with Shift",
       [](ui::UiDriver& d, CKeySetControlUI& p) {
         d.SelectItem("keyset_function_combo", 6);
         EXPECT_TRUE(p.CaptureKey(0x1E, false)); // A
         d.Click("key_ComBox_check_2");
       },
       0x200204},
      {"captured left Alt alone",
       [](ui::UiDriver& d, CKeySetControlUI& p) {
         d.SelectItem("keyset_function_combo", 6);
         EXPECT_TRUE(p.CaptureKey(0x38, false));
       },
       0x200400},
      {"media key",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 7);
         d.SelectItem("keyset_media_combo", 1);
       },
       0x30CD00},
      {"repeated macro",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 9);
         d.SelectItem("keyset_macro_combo", 2);
         d.SelectItem("keyset_macro_over_combo", 4);
         d.ReplaceText("keyset_macro_cycle_edit", "9");
       },
       0x710209},
      {"recoil pattern",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 10);
         d.SelectItem("keyset_gunkey_combo", 3);
       },
       0x720300},
      {"combination",
       [](ui::UiDriver& d, CKeySetControlUI&) {
         d.SelectItem("keyset_function_combo", 11);
         d.SelectItem("keyset_combokey_combo", 4);
       },
       0x200106},
      {"default",
       [](ui::UiDriver& d, CKeySetControlUI&) { d.SelectItem("keyset_function_combo", 0); },
       0x100100},
      // Nothing chosen in the function's combo: the key keeps what it had.
      {"mouse button without a row",
       [](ui::UiDriver& d, CKeySetControlUI&) { d.SelectItem("keyset_function_combo", 1); },
       0x400200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from system key 0x40/0x02 and then clears the mouse button combo. That
    // makes the last case find no row and keep 0x400200, and stops a row chosen by an earlier case
    // from leaking in.
    panel->SetKey({Make(0x40, 0x02, 0x00), factory});
    if (auto* combo = manager->FindControlAs<ui::CComboUI>("keyset_mousekey_combo")) {
      combo->SelectItem(-1, false, false);
    }
    c.choose(driver, *panel);
    // Moves the focus off the last edit before building, so typed text is read as it would be
    // after the user leaves the field.
    driver.Blur();
    const KeyRecord built = panel->BuildAssignment();
    // Compared as unsigned against the literal; on failure the built assignment is printed in Hex
    // form.
    EXPECT_EQ(static_cast<std::uint32_t>(built.current.Packed()), c.packed) << Hex(built.current);
    EXPECT_EQ(built.current.KeyIndex(), 7);
    EXPECT_EQ(built.current.reserved, 0);
    // BuildAssignment also updates the panel's stored record, so GetRecord returns the same packed
    // value afterwards.
    EXPECT_EQ(panel->GetRecord().current.Packed(), built.current.Packed());
  }
}

TEST_F(KeySetPanelTest, ChoosingAFunctionShowsItsPage) {
  ASSERT_NE(panel, nullptr);
  panel->SetKey({Make(0x20, 0x01, 0x04), factory});
  // SelectItem returns whether the row could be chosen; here it switches the page without any
  // record being built.
  ASSERT_TRUE(driver.SelectItem("keyset_function_combo", 9));
  EXPECT_EQ(ShownPage(), 9);
  EXPECT_FALSE(driver.Shown("keyset_macro_cycle_layout"));
  ASSERT_TRUE(driver.SelectItem("keyset_macro_over_combo", 4));
  EXPECT_TRUE(driver.Shown("keyset_macro_cycle_layout"));
  ASSERT_TRUE(driver.SelectItem("keyset_macro_over_combo", 1));
  EXPECT_FALSE(driver.Shown("keyset_macro_cycle_layout"));
  // Back to the keyboard page: the earlier key and modifier are cleared.
  ASSERT_TRUE(driver.SelectItem("keyset_function_combo", 6));
  EXPECT_EQ(ShownPage(), 6);
  EXPECT_EQ(driver.Text("keyset_keyboard_text_edit"), "");
  for (int i = 0; i < 5; ++i) {
    EXPECT_FALSE(driver.Selected("key_ComBox_check_" + std::to_string(i))) << i;
  }
  // Keys are captured only while the keyboard page is shown.
  EXPECT_FALSE(panel->CaptureKey(0xFF, false));
  ASSERT_TRUE(driver.SelectItem("keyset_function_combo", 7));
  EXPECT_FALSE(panel->CaptureKey(0x1E, false));
}

TEST_F(KeySetPanelTest, KeyboardOffersNoResolutionOrRecoilKeys) {
  ASSERT_NE(panel, nullptr);
  panel->SetDeviceType(1);
  panel->SetKey({Make(0x20, 0x01, 0x04), factory});
  // With device type 1, selecting functions 4 and 10 fails while all the others from 0 to 11
  // succeed.
  for (int function = 0; function <= 11; ++function) {
    const bool offered = function != 4 && function != 10;
    EXPECT_EQ(driver.SelectItem("keyset_function_combo", function), offered) << function;
  }
  // Switching back to type 2 offers functions 4 and 10 again, so the function list follows the
  // current device type.
  panel->SetDeviceType(2);
  EXPECT_TRUE(driver.SelectItem("keyset_function_combo", 4));
  EXPECT_TRUE(driver.SelectItem("keyset_function_combo", 10));
}

TEST_F(KeySetPanelTest, EditingEnablesCancelAndSaveWhileApplyFollowsTheShownKey) {
  ASSERT_NE(panel, nullptr);
  // Apply stays disabled until SetKey has given the panel a key.
  EXPECT_FALSE(driver.Enabled("key_butt_keysave")); // no key to apply to yet
  const char* buttons[] = {"key_butt_keycancel", "key_butt_prosave"};
  // The true, false, true order checks that both buttons are disabled again and then re-enabled,
  // not just set once.
  for (bool editing : {true, false, true}) {
    panel->SetEditing(editing);
    for (const char* b : buttons) {
      EXPECT_EQ(driver.Enabled(b), editing) << b;
    }
    EXPECT_TRUE(driver.Enabled("key_butt_keydefalut"));
  }
  // Once a key is shown it can be applied, also after an edit has ended.
  panel->SetKey({Make(0x40, 0x01, 0x00), factory});
  panel->SetEditing(false);
  EXPECT_TRUE(driver.Enabled("key_butt_keysave"));
}

TEST_F(KeySetPanelTest, ButtonsStoreCancelAndSaveThroughTheHooks) {
  ASSERT_NE(panel, nullptr);
  std::vector<std::int32_t> applied;
  int saves = 0;
  bool saveSucceeds = true;
  panel->onApply = [&](const KeyRecord& r) { applied.push_back(r.current.Packed()); };
  panel->onSaveToDevice = [&] {
    ++saves;
    return saveSucceeds;
  };
  const KeyAssignment current = Make(0x40, 0x01, 0x00);
  panel->SetKey({current, factory});
  ASSERT_TRUE(driver.SelectItem("keyset_system_combo", 1));
  // With the mouse type, the default button only switches the shown function to 0; the hooks are
  // not called.
  ASSERT_TRUE(driver.Click("key_butt_keydefalut")); // mouse: shows the default only
  EXPECT_TRUE(applied.empty());
  EXPECT_EQ(ShownFunction(), 0);
  // Cancel restores the current half of the last SetKey: system p1 0x01 shows row 0 of function 8.
  ASSERT_TRUE(driver.Click("key_butt_keycancel"));
  EXPECT_EQ(ShownFunction(), 8);
  EXPECT_EQ(driver.CurSel("keyset_system_combo"), 0);
  EXPECT_FALSE(driver.Enabled("key_butt_prosave"));
  EXPECT_TRUE(driver.Enabled("key_butt_keysave")); // the next change can be applied

  panel->SetEditing(true);
  ASSERT_TRUE(driver.SelectItem("keyset_system_combo", 2));
  ASSERT_TRUE(driver.Click("key_butt_keysave"));
  // Row 2 of the system combo packs as p1 0x04, giving 0x400400; applying also enables the save to
  // device button.
  EXPECT_EQ(applied, std::vector<std::int32_t>{0x400400});
  EXPECT_TRUE(driver.Enabled("key_butt_prosave"));
  // A save the page could not complete leaves the edit open to try again.
  saveSucceeds = false;
  ASSERT_TRUE(driver.Click("key_butt_prosave"));
  // onSaveToDevice returning false keeps the save button enabled; the second click succeeds and
  // disables it, making two calls in total.
  EXPECT_EQ(saves, 1);
  EXPECT_TRUE(driver.Enabled("key_butt_prosave"));
  saveSucceeds = true;
  ASSERT_TRUE(driver.Click("key_butt_prosave"));
  EXPECT_FALSE(driver.Enabled("key_butt_prosave"));

  // A keyboard stores and writes its default at once.
  panel->SetDeviceType(1);
  // With the keyboard type, the default button applies the factory assignment through onApply and
  // calls onSaveToDevice immediately, which is the third call counted by saves.
  ASSERT_TRUE(driver.Click("key_butt_keydefalut"));
  EXPECT_EQ(applied.back(), factory.Packed());
  EXPECT_EQ(saves, 3);
  EXPECT_TRUE(driver.Enabled("key_butt_keysave"));
}

TEST_F(KeySetPanelTest, KeysTypedIntoTheKeyEditAreCapturedWhileItHasTheFocus) {
  ASSERT_NE(panel, nullptr);
  panel->SetDeviceType(1);
  // The current assignment is A (p2 0x04) on a key whose default is B (0x05); the modifier byte
  // starts at zero.
  panel->SetKey({Make(0x20, 0x00, 0x04), Make(0x20, 0x00, 0x05)}); // A on the B key
  // Before the key edit has the focus, a pressed key is not captured and the call returns false.
  EXPECT_FALSE(driver.PressCapturedKey(63));                       // nothing captures yet
  ASSERT_TRUE(driver.Focus("keyset_keyboard_text_edit")) << driver.LastError();
  ASSERT_TRUE(manager->IsCapturingInput());

  struct Case {
    std::uint16_t evdev;
    const char* shown; // the edit's text afterwards
    std::uint8_t p1;   // the built assignment
    std::uint8_t p2;
  };
  // Cases build on each other's state, in this order. F5 sets p2 0x3E with no modifier. Right Ctrl
  // then adds the Ctrl bit 0x01 and keeps F5. Mute is consumed but changes nothing. A then
  // replaces the key and keeps Ctrl.
  const Case cases[] = {
      {63, "keyboard_key_F5", 0x00, 0x3E},  // F5
      {97, "keyboard_key_F5", 0x01, 0x3E},  // right Ctrl: the Ctrl option, key kept
      {113, "keyboard_key_F5", 0x01, 0x3E}, // mute: no keyboard row, taken and ignored
      {30, "keyboard_key_A", 0x01, 0x04},   // A
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.evdev);
    EXPECT_TRUE(driver.PressCapturedKey(c.evdev)) << driver.LastError();
    EXPECT_EQ(manager->FindControl("keyset_keyboard_text_edit")->GetText(), c.shown);
    const KeyAssignment built = panel->BuildAssignment().current;
    EXPECT_EQ(Hex(built), Hex(Make(0x20, c.p1, c.p2)));
  }

  // Moving the focus away ends the capture; keys reach the controls again.
  ASSERT_TRUE(driver.Focus("keyset_function_combo")) << driver.LastError();
  // Capturing stops as soon as another control takes the focus.
  EXPECT_FALSE(manager->IsCapturingInput());
}

} // namespace
} // namespace quorvex::test
