// The macro editor on its shipped skin: recording rules fed through the recorder's
// entry points on a virtual clock, the row operations, and the files they write.

#include "../devices/PageFixture.h"

#include "documents/JsonHelpers.h"
#include "macros/CMacroControlUI.h"
#include "ui/Edit.h"
#include "ui/List.h"
#include "ui/Option.h"
#include "ui/UiDriver.h"

#include <string>
#include <vector>

namespace quorvex::test {
namespace {

using macros::CMacroControlUI;
using macros::KeyHookRecord;
using macros::MouseHookRecord;

constexpr std::uint32_t kDown = macros::kMsgKeyDown;
constexpr std::uint32_t kUp = macros::kMsgKeyUp;

KeyHookRecord Key(std::uint32_t scan, bool extended = false) {
  KeyHookRecord r;
  r.scanCode = scan;
  r.flags = extended ? 1U : 0U;
  return r;
}

class MacroEditorTest : public PageTest {
protected:
  MacroEditorTest() {
    editor = dynamic_cast<CMacroControlUI*>(BuildInto("XML/CustomControlXML/MacroControl.xml"));
    if (editor != nullptr) {
      folder = dataHome + "/macros/";
      WriteMacroLibrary(folder, 2);
      WriteMacro(folder, 0, 5);
      editor->SetFolder(folder);
      editor->OpenMacroLibrary();
      editor->SetClock([this] { return now; });
      manager->UpdateLayout();
    }
  }

  macros::CMacroActionListUI* List() { return editor->ActionList(); }
  // Selects macro `number` as a user does (the editor shows its events).
  void Show(int number) {
    auto* names = manager->FindControlAs<ui::CListUI>("macro_name_list");
    ASSERT_NE(names, nullptr);
    names->SelectItem(number);
  }
  // Name key, action ("down"/"up") and delay of every row, as "name action delay".
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    for (int i = 0; i < List()->GetRowCount(); ++i) {
      const macros::MacroActionRow& row = List()->Row(i);
      const Json::Value event = documents::ParseJsonText(row.event);
      out.push_back(row.nameKey + " " + event["Action"].asString() + " " + row.delay);
    }
    return out;
  }
  // The delays the events themselves carry (what a save writes).
  std::vector<std::string> EventDelays() {
    std::vector<std::string> out;
    for (int i = 0; i < List()->GetRowCount(); ++i) {
      const Json::Value event = documents::ParseJsonText(List()->Row(i).event);
      out.push_back(event["Delay"].isString() ? event["Delay"].asString()
                                              : std::to_string(event["Delay"].asInt()));
    }
    return out;
  }
  void Press(std::uint32_t scan, int hookMode = macros::kHookAppend, bool extended = false) {
    editor->OnHookKey(hookMode, kDown, Key(scan, extended));
  }
  void Release(std::uint32_t scan, int hookMode = macros::kHookAppend, bool extended = false) {
    editor->OnHookKey(hookMode, kUp, Key(scan, extended));
  }
  Json::Value SavedEvents(int number) {
    return documents::ReadJsonDocument(folder + "m" + std::to_string(number) + ".mac")["Events"];
  }

  CMacroControlUI* editor = nullptr;
  std::string folder;
  std::uint32_t now = 1000;
  ui::UiDriver driver{*manager};
};

TEST_F(MacroEditorTest, HoldingAKeyGivesOneDownAndOneUpWithTheMeasuredPause) {
  ASSERT_NE(editor, nullptr);
  Show(0);
  List()->RemoveAllRows();
  editor->StartRecording(macros::kRecordMeasured);
  Press(0x1E); // A, then its repeats while held
  for (int i = 0; i < 5; ++i) {
    now += 30;
    Press(0x1E);
  }
  now = 1300;
  Release(0x1E);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"keyboard_key_A down 300", "keyboard_key_A up 0"}));
  EXPECT_EQ(EventDelays(), (std::vector<std::string>{"300", "0"}));
  EXPECT_EQ(List()->GetCurSel(), 1);
  // A key pressed again after its release is a new press.
  now = 1350;
  Press(0x1E);
  EXPECT_EQ(List()->GetRowCount(), 3);
  EXPECT_EQ(List()->Row(1).delay, "50");
}

TEST_F(MacroEditorTest, DelaysOfTheThreeModes) {
  ASSERT_NE(editor, nullptr);
  struct Case {
    int mode;
    const char* fixedEdit;
    std::vector<std::string> delays; // the existing row, then A down, A up
    const char* editAfter;
  };
  const std::vector<Case> cases = {
      {macros::kRecordFixed, "70000", {"65535", "65535", "65535"}, "65535"},
      {macros::kRecordFixed, "120", {"120", "120", "120"}, "120"},
      {macros::kRecordNoDelay, "70000", {"0", "0", "0"}, "70000"},
      {macros::kRecordMeasured, "5", {"40", "25", "0"}, "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Show(1); // a macro with rows: the row before the first recorded one takes a delay too
    List()->RemoveAllRows();
    editor->InsertMouseRow(macros::kMsgLeftDown, 0);
    ASSERT_TRUE(driver.ReplaceText("macro_fixed_time_edit", c.fixedEdit));
    now = 2000;
    editor->StartRecording(c.mode);
    now = 2040;
    Press(0x1E);
    now = 2065;
    Release(0x1E);
    editor->StopRecording();
    EXPECT_EQ(EventDelays(), c.delays);
    EXPECT_EQ(driver.Text("macro_fixed_time_edit"), c.editAfter);
  }
}

TEST_F(MacroEditorTest, KeysOutsideTheTableAndTheStopClickAreNotRecorded) {
  ASSERT_NE(editor, nullptr);
  Show(0);
  List()->RemoveAllRows();
  editor->StartRecording(macros::kRecordNoDelay);
  Press(0x36); // right Shift reported without the extended flag
  Release(0x36);
  Press(0x6F); // no such key
  Press(0x36, macros::kHookAppend, true);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"keyboard_key_RShift down 0"}));

  // A click on the stop button, in desktop coordinates, is not recorded; one elsewhere is.
  const ui::UiRect stop = driver.Rect("macro_btn_stopredio");
  const ui::UiRect window =
      manager->GetWindow() != nullptr ? manager->GetWindow()->GetWindowRect() : ui::UiRect{};
  MouseHookRecord on;
  on.x = window.left + (stop.left + stop.right) / 2;
  on.y = window.top + (stop.top + stop.bottom) / 2;
  editor->OnHookMouse(macros::kHookAppend, macros::kMsgLeftDown, on);
  editor->OnHookMouse(macros::kHookAppend, macros::kMsgLeftUp, on);
  EXPECT_EQ(List()->GetRowCount(), 1);
  MouseHookRecord off;
  off.x = window.left + stop.left - 40;
  off.y = on.y;
  editor->OnHookMouse(macros::kHookAppend, macros::kMsgRightDown, off);
  // The extra buttons are told apart by the word at byte 20: 1 back, 2 forward. A
  // forward press right after the back press shares its message and is dropped.
  MouseHookRecord back = off;
  back.mouseData = 1U << 16;
  editor->OnHookMouse(macros::kHookAppend, macros::kMsgExtraDown, back);
  MouseHookRecord forward = off;
  forward.mouseData = 2U << 16;
  editor->OnHookMouse(macros::kHookAppend, macros::kMsgExtraDown, forward);
  editor->OnHookMouse(macros::kHookAppend, macros::kMsgExtraUp, forward);
  EXPECT_EQ(Rows(),
            (std::vector<std::string>{"keyboard_key_RShift down 0", "mouse_key_right down 0",
                                      "mouse_key_back down 0", "mouse_key_forward up 0"}));
}

TEST_F(MacroEditorTest, InsertBeforeAfterAndReplaceWorkOnTheSelectedRow) {
  ASSERT_NE(editor, nullptr);
  Show(0);
  List()->RemoveAllRows();
  editor->StartRecording(macros::kRecordFixed); // fixed delay 50
  Press(0x30);                                  // B
  Release(0x30);
  // Before row 0: the new row is the first, no row before it changes, and row 0 (now 1)
  // stays selected.
  List()->SelectItem(0, false, false);
  Press(0x1E, macros::kHookInsertBefore);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"keyboard_key_A down 0", "keyboard_key_B down 50",
                                              "keyboard_key_B up 50"}));
  EXPECT_EQ(List()->GetCurSel(), 1);
  // After row 1: the new row follows it, row 1 takes the delay, the new row is selected.
  Release(0x1E, macros::kHookInsertAfter);
  EXPECT_EQ(Rows()[2], "keyboard_key_A up 50");
  EXPECT_EQ(List()->GetCurSel(), 2);
  // Replace: the selected row takes the key's name and code, keeps action and delay.
  Press(0x2E, macros::kHookReplace); // C
  const Json::Value replaced = documents::ParseJsonText(List()->Row(2).event);
  EXPECT_EQ(List()->Row(2).nameKey, "keyboard_key_C");
  EXPECT_EQ(replaced["Button"].asInt(), 0x06);
  EXPECT_EQ(replaced["Action"].asString(), "up");
  EXPECT_EQ(List()->GetRowCount(), 4);
  // Without a selection the insert and replace handlers do nothing.
  List()->SelectItem(-1, false, false);
  Press(0x12, macros::kHookInsertAfter);
  Press(0x13, macros::kHookReplace);
  EXPECT_EQ(List()->GetRowCount(), 4);
}

TEST_F(MacroEditorTest, RecordingStopsAddingAtTheRowLimit) {
  ASSERT_NE(editor, nullptr);
  Show(0);
  List()->RemoveAllRows();
  editor->StartRecording(macros::kRecordNoDelay);
  for (int i = 0; i < macros::kMaxMacroRows / 2 + 5; ++i) {
    Press(0x1E);
    Release(0x1E);
  }
  EXPECT_EQ(List()->GetRowCount(), macros::kMaxMacroRows);
  // Only the row controls that fit exist, whatever the number of rows.
  const ui::UiRect& shown = List()->GetPos();
  EXPECT_LE(List()->GetShownRowControls(),
            (shown.bottom - shown.top) / macros::CMacroActionListUI::kRowHeight + 2);
  List()->EnsureVisible(macros::kMaxMacroRows - 1);
  ASSERT_NE(List()->DelayEditOf(macros::kMaxMacroRows - 1), nullptr);
  EXPECT_EQ(List()->DelayEditOf(0), nullptr);
}

TEST_F(MacroEditorTest, RowButtonsMoveInsertAndSave) {
  ASSERT_NE(editor, nullptr);
  Show(0); // five events: names by row, delays 10..50
  ASSERT_EQ(List()->GetRowCount(), 5);
  auto order = [this] {
    std::vector<int> delays;
    for (int i = 0; i < List()->GetRowCount(); ++i) {
      delays.push_back(std::stoi(List()->Row(i).delay));
    }
    return delays;
  };
  // Row 0 cannot move up; the file is still written.
  ::remove((folder + "m0.mac").c_str());
  List()->SelectItem(0, false, false);
  ASSERT_TRUE(driver.Click("macro_btn_up")) << driver.LastError();
  EXPECT_EQ(order(), (std::vector<int>{10, 20, 30, 40, 50}));
  EXPECT_EQ(SavedEvents(0).size(), 5u);
  // Row 2 to the bottom: 0, 1, 3, 4, 2 with the last row selected.
  List()->SelectItem(2, false, false);
  ASSERT_TRUE(driver.Click("macro_btn_downbottom"));
  EXPECT_EQ(order(), (std::vector<int>{10, 20, 40, 50, 30}));
  EXPECT_EQ(List()->GetCurSel(), 4);
  EXPECT_EQ(SavedEvents(0)[4]["Delay"].asString(), "30");
  // A delay typed into a row goes with it when it moves, and into the file.
  ui::CEditUI* edit = List()->DelayEditOf(4);
  ASSERT_NE(edit, nullptr);
  edit->SetText("777");
  ASSERT_TRUE(driver.Click("macro_btn_uptop"));
  EXPECT_EQ(List()->Row(0).delay, "777");
  EXPECT_EQ(SavedEvents(0)[0]["Delay"].asString(), "777");
  // Delete one, then all.
  ASSERT_TRUE(driver.Click("macro_btn_delete"));
  EXPECT_EQ(List()->GetRowCount(), 4);
  ASSERT_TRUE(driver.Click("macro_btn_deleteall"));
  EXPECT_EQ(List()->GetRowCount(), 0);
  EXPECT_EQ(SavedEvents(0).size(), 0u);
}

TEST_F(MacroEditorTest, InsertedMouseEventsTakeTheirPlaceAndTheFixedDelay) {
  ASSERT_NE(editor, nullptr);
  Show(1);
  List()->RemoveAllRows();
  // A click into an empty list: press then release, the second selected, delay 50.
  editor->InsertMouseRow(macros::kMsgLeftDown, 0);
  editor->InsertMouseRow(macros::kMsgLeftUp, 0);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"mouse_key_left down 50", "mouse_key_left up 50"}));
  EXPECT_EQ(List()->GetCurSel(), 1);
  // With row 1 of three selected, a click lands at rows 2 and 3.
  editor->InsertMouseRow(macros::kMsgRightDown, 0);
  List()->SelectItem(1, false, false);
  editor->InsertMouseRow(macros::kMsgMiddleDown, 0);
  editor->InsertMouseRow(macros::kMsgMiddleUp, 0);
  EXPECT_EQ(Rows()[2], "mouse_key_middle down 50");
  EXPECT_EQ(Rows()[3], "mouse_key_middle up 50");
  EXPECT_EQ(List()->GetCurSel(), 3);
  // A pointer move takes the low byte of its distance: 300 gives 44.
  ASSERT_TRUE(driver.ReplaceText("mouse_x_left_edit", "300"));
  ASSERT_TRUE(driver.Click("macro_inset_moveleftkey_btn"));
  const Json::Value move = documents::ParseJsonText(List()->Row(4).event);
  EXPECT_EQ(move["Action"].asString(), "down");
  EXPECT_EQ(move["Button"].asInt(), 44);
  EXPECT_EQ(move["Type"].asInt(), 4);
  EXPECT_EQ(List()->Row(4).actionText, "44");
  EXPECT_EQ(SavedEvents(1).size(), 6u);
}

TEST_F(MacroEditorTest, StoredEventsShowTheirNameAndACappedDelay) {
  struct Case {
    const char* event;
    const char* nameKey;
    const char* delay;
  };
  const std::vector<Case> cases = {
      {R"({"Action":"down","Button":16,"Type":1,"Delay":"5"})", "mouse_key_forward", "5"},
      {R"({"Action":"down","Button":3,"Type":1,"Delay":"5"})", "", "5"},
      {R"({"Action":"up","Button":4,"Type":10,"Delay":"70000"})", "keyboard_key_A", "65535"},
      {R"({"Action":"down","Button":32,"Type":9,"Delay":7})", "keyboard_key_RShift", "7"},
      {R"({"Action":"up","Button":9,"Type":5,"Delay":"1"})", "mouse_move_to_down_text", "1"},
      {R"({"Action":"up","Button":1,"Type":77})", "", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    const macros::MacroActionRow row =
        CMacroControlUI::RowOfStoredEvent(documents::ParseJsonText(c.event));
    EXPECT_EQ(row.nameKey, c.nameKey);
    EXPECT_EQ(row.delay, c.delay);
  }
}

TEST_F(MacroEditorTest, AddingAndDeletingMacrosFollowTheLibrary) {
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetSelectedMacro(), -1);
  EXPECT_FALSE(driver.Enabled("macro_btn_name_sub"));
  EXPECT_EQ(editor->AddMacro(), "macro_2");
  EXPECT_EQ(editor->GetSelectedMacro(), 2);
  EXPECT_TRUE(driver.Enabled("macro_btn_name_sub"));
  EXPECT_EQ(List()->GetRowCount(), 0); // never saved: no events
  ASSERT_TRUE(driver.ReplaceText("macro_edit_macroname", "MACRO_1"));
  EXPECT_EQ(editor->RenameMacro().text, ""); // taken, whatever the case
  ASSERT_TRUE(driver.ReplaceText("macro_edit_macroname", "jump"));
  EXPECT_EQ(editor->RenameMacro().text, "jump");
  EXPECT_EQ(editor->GetMacroNames(), (std::vector<std::string>{"macro_0", "macro_1", "jump"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(editor->DeleteMacro(), 0);
  }
  EXPECT_EQ(editor->GetSelectedMacro(), -1);
  EXPECT_FALSE(driver.Enabled("macro_btn_name_sub"));
  EXPECT_FALSE(driver.Enabled("macro_action_layout"));
}

TEST_F(MacroEditorTest, TheRecordingLookBlocksTheNamesAndSwapsTheButtons) {
  ASSERT_NE(editor, nullptr);
  Show(0);
  EXPECT_TRUE(driver.Shown("macro_btn_starredio"));
  editor->StartRecording(macros::kRecordMeasured);
  EXPECT_FALSE(driver.Shown("macro_btn_starredio"));
  EXPECT_TRUE(driver.Shown("macro_btn_stopredio"));
  EXPECT_FALSE(driver.Enabled("macro_tab_macroaction_edit"));
  EXPECT_FALSE(driver.Find("macro_name_list")->IsMouseEnabled());
  editor->StopRecording();
  EXPECT_TRUE(driver.Shown("macro_btn_starredio"));
  EXPECT_TRUE(driver.Enabled("macro_tab_macroaction_edit"));
  EXPECT_TRUE(driver.Find("macro_name_list")->IsMouseEnabled());
}

} // namespace
} // namespace quorvex::test
