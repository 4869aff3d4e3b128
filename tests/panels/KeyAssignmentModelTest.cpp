/*
 * Tests the key assignment model: the tables of key rows and assignment types, how a stored
 * assignment of type, p1 and p2 bytes is shown as a function page, a row and control values, and
 * how BuildAssignment turns the panel's control input back into bytes. ShowAssignment and
 * BuildAssignment are checked as a round trip through ReadBack, which copies a view into
 * PanelInput the way untouched controls would. Further tests cover decimal parsing, display names,
 * scan-code and evdev capture, and that each name key has a text in both language files.
 */
#include "panels/KeyAssignmentModel.h"

#include "support/TestSupport.h"
#include "ui/LanguageFile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace quorvex::panels {
namespace {

// Builds an assignment from ints, truncating each to its field width; keyIndex defaults to 0.
KeyAssignment Make(int type, int p1, int p2, int keyIndex = 0) {
  KeyAssignment a;
  a.SetKeyIndex(static_cast<std::uint16_t>(keyIndex));
  a.type = static_cast<std::uint8_t>(type);
  a.p1 = static_cast<std::uint8_t>(p1);
  a.p2 = static_cast<std::uint8_t>(p2);
  return a;
}

// Reduces an assignment or a table row to its type, p1 and p2 so the two can be compared.
std::tuple<int, int, int> Bytes(const KeyAssignment& a) {
  return {a.type, a.p1, a.p2};
}
std::tuple<int, int, int> Bytes(const KeyRow& r) {
  return {r.type, r.p1, r.p2};
}

// --- tables ---

TEST(KeyTablesTest, ValueListsHaveTheirRowsInComboOrder) {
  // The sizes are asserted first so the indexed loops below stay inside each table.
  ASSERT_EQ(kMouseButtonRows.size(), 5u);
  ASSERT_EQ(kResolutionRows.size(), 3u);
  ASSERT_EQ(kConsumerRows.size(), 18u);
  ASSERT_EQ(kSystemRows.size(), 3u);
  ASSERT_EQ(kCombinationRows.size(), 11u);
  ASSERT_EQ(kKeyboardRows.size(), 142u);
  ASSERT_EQ(kEditShortcutRows.size(), 9u);
  // Edit shortcut rows are type 0x22 with p1 counting 0 to 8 in row order.
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(Bytes(kEditShortcutRows[i]), Bytes(Make(0x22, static_cast<int>(i), 0)));
  }
  EXPECT_EQ(kEditShortcutRows[4].nameKey, "keyset_edit_select_all_text");

  // Mouse rows are type 0x10 with one bit each in p1, not in bit order: row 1 is 0x04 and row 2 is
  // 0x02.
  const int mouseBits[] = {0x01, 0x04, 0x02, 0x10, 0x08};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Bytes(kMouseButtonRows[i]), Bytes(Make(0x10, mouseBits[i], 0))) << i;
  }
  EXPECT_EQ(kMouseButtonRows[1].nameKey, "mouse_key_middle");
  // Resolution rows carry p1 values 1 to 3; system rows carry the single bits 1, 2 and 4.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(kResolutionRows[i].type, 0x13);
    EXPECT_EQ(kResolutionRows[i].p1, i + 1);
    EXPECT_EQ(kSystemRows[i].type, 0x40);
    EXPECT_EQ(kSystemRows[i].p1, 1 << i);
  }
  const int consumer[] = {0x0183, 0x00CD, 0x00B7, 0x00B6, 0x00B5, 0x00EA, 0x00E9, 0x00E2, 0x0223,
                          0x0227, 0x0226, 0x0224, 0x0225, 0x022A, 0x0221, 0x0194, 0x0192, 0x018A};
  // A consumer row's 16-bit code is split, with p1 as its low byte and p2 as its high byte. 0x0183
  // is stored as p1 0x83, p2 0x01, the bytes the build test expects for media row 0.
  for (std::size_t i = 0; i < 18; ++i) {
    EXPECT_EQ(kConsumerRows[i].type, 0x30);
    EXPECT_EQ(kConsumerRows[i].p1 | (kConsumerRows[i].p2 << 8), consumer[i]) << i;
  }
  EXPECT_EQ(kConsumerRows[10].nameKey, "wed_stop");
  EXPECT_EQ(kConsumerRows[17].nameKey, "media_mail");
  const int combination[] = {0x12, 0x11, 0x1D, 0x16, 0x06, 0x1B, 0x19, 0x09, 0x04, 0x2D, 0x2E};
  // Combination rows are type 0x20 with p1 0x01 and a key in p2, and each row's code equals its
  // index.
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(kCombinationRows[i].code, i);
    EXPECT_EQ(Bytes(kCombinationRows[i]), Bytes(Make(0x20, 0x01, combination[i]))) << i;
  }
}

TEST(KeyTablesTest, KeyboardRowsFollowTheirBlocks) {
  const int modifierVk[] = {162, 160, 164, 91, 163, 161, 165, 92};
  // Rows 0 to 7 are the modifiers: type 0x20 with p1 holding bit r and p2 0.
  for (std::size_t r = 0; r < 8; ++r) {
    EXPECT_EQ(kKeyboardRows[r].code, modifierVk[r]);
    EXPECT_EQ(Bytes(kKeyboardRows[r]), Bytes(Make(0x20, 1 << r, 0))) << r;
  }
  // Rows 8 to 113 are plain keys: type 0x20 with no modifier bits.
  for (std::size_t r = 8; r < 114; ++r) {
    EXPECT_EQ(kKeyboardRows[r].type, 0x20) << r;
    EXPECT_EQ(kKeyboardRows[r].p1, 0) << r;
  }
  // Anchors: first letter, last digit, the key named after its shape, the last usage rows.
  EXPECT_EQ(kKeyboardRows[8].nameKey, "keyboard_key_A");
  EXPECT_EQ(kKeyboardRows[8].p2, 0x04);
  EXPECT_EQ(kKeyboardRows[43].nameKey, "keyboard_key_0");
  EXPECT_EQ(kKeyboardRows[43].p2, 0x27);
  EXPECT_EQ(kKeyboardRows[53].nameKey, "keyboard_key_xiegang");
  EXPECT_EQ(kKeyboardRows[72].nameKey, "keyboard_key_F12");
  EXPECT_EQ(kKeyboardRows[103].nameKey, "keyboard_key_App");
  const int lastUsages[] = {0x64, 0x87, 0x89, 0x85, 0x8B, 0x8A, 0x88, 0x91, 0x90, 0x32};
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_EQ(kKeyboardRows[104 + i].p2, lastUsages[i]) << i;
  }
  // Rows 114 to 131 hold the same 18 consumer codes as kConsumerRows but in another order, so a
  // consumer row's index on the keyboard list is not its media list index.
  const int consumer[] = {0x0192, 0x0223, 0x00CD, 0x0221, 0x018A, 0x00E9, 0x00E2, 0x00B7, 0x00EA,
                          0x022A, 0x0225, 0x0224, 0x00B6, 0x00B5, 0x0194, 0x0227, 0x0226, 0x0183};
  for (std::size_t i = 0; i < 18; ++i) {
    const KeyRow& row = kKeyboardRows[114 + i];
    EXPECT_EQ(row.type, 0x30);
    EXPECT_EQ(row.p1 | (row.p2 << 8), consumer[i]) << i;
  }
  EXPECT_EQ(kKeyboardRows[130].nameKey, "wed_stop");
  // Then come three system rows at 132, five 0xD0 rows at 135 with p1 0xA2, p2 1 to 5 and code 0,
  // and two 0xA0 rows at 140 and 141 closing the 142.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Bytes(kKeyboardRows[132 + i]), Bytes(Make(0x40, 1 << i, 0)));
  }
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(Bytes(kKeyboardRows[135 + i]), Bytes(Make(0xD0, 0xA2, 1 + i)));
    EXPECT_EQ(kKeyboardRows[135 + i].code, 0);
  }
  EXPECT_EQ(Bytes(kKeyboardRows[140]), Bytes(Make(0xA0, 0x01, 0)));
  EXPECT_EQ(kKeyboardRows[140].nameKey, "keyboard_key_FN");
  EXPECT_EQ(Bytes(kKeyboardRows[141]), Bytes(Make(0xA0, 0x1B, 0)));
  EXPECT_EQ(kKeyboardRows[141].nameKey, "keyboard_key_GM");
}

TEST(KeyTablesTest, RowsAreUniqueWhereTheyAreLookedUp) {
  // No two keyboard rows may share bytes or a name key, since a lookup by either would find only
  // the first.
  std::set<std::tuple<int, int, int>> actions;
  std::set<std::string_view> names;
  for (const KeyRow& row : kKeyboardRows) {
    EXPECT_TRUE(actions.insert(Bytes(row)).second) << row.nameKey;
    EXPECT_TRUE(names.insert(row.nameKey).second) << row.nameKey;
  }
  // Capture finds a row by its scan code: every capturable row has its own, the others none.
  std::set<std::pair<int, bool>> scans;
  // Rows below kCaptureRowEnd each need a nonzero scan code that is unique together with its
  // extended flag, so one code may appear twice only when the flag differs. Rows from
  // kCaptureRowEnd on must have scan code 0.
  for (std::size_t r = 0; r < kKeyboardRows.size(); ++r) {
    const KeyRow& row = kKeyboardRows[r];
    if (r < static_cast<std::size_t>(kCaptureRowEnd)) {
      EXPECT_NE(row.scanCode, 0) << r;
      EXPECT_TRUE(scans.insert({row.scanCode, row.extended}).second) << row.nameKey;
    } else {
      EXPECT_EQ(row.scanCode, 0) << r;
    }
  }
  std::set<int> types;
  std::set<int> functions;
  // Assignment types must be unique, and every function from kFunctionDefault to
  // kFunctionCombination must be reached by at least one type.
  for (const AssignmentTypeInfo& t : kAssignmentTypes) {
    EXPECT_TRUE(types.insert(t.type).second) << t.type;
    functions.insert(t.function);
  }
  for (int f = kFunctionDefault; f <= kFunctionCombination; ++f) {
    EXPECT_TRUE(functions.count(f)) << f;
  }
}

TEST(KeyTablesTest, EveryEvdevKeyLeadsToItsKeyboardRow) {
  std::set<int> codes;
  // kEvdevKeys is in keyboard row order. Entry i's evdev code must map to a scan code whose row
  // lookup returns i, and no code may repeat.
  for (std::size_t i = 0; i < kEvdevKeys.size(); ++i) {
    EXPECT_TRUE(codes.insert(kEvdevKeys[i].evdevCode).second) << i;
    const auto scan = ScanCodeOfEvdevKey(kEvdevKeys[i].evdevCode);
    ASSERT_TRUE(scan) << i;
    EXPECT_EQ(KeyboardRowOfScanCode(scan->code, scan->extended), static_cast<int>(i))
        << kKeyboardRows[i].nameKey;
  }
  EXPECT_EQ(ScanCodeOfEvdevKey(KEY_KPENTER), (ScanCode{0x1C, true}));
  EXPECT_EQ(ScanCodeOfEvdevKey(KEY_PAUSE), (ScanCode{0x45, false}));
  // Codes missing from the table, such as volume up or 0xFFFF, give no scan code.
  EXPECT_FALSE(ScanCodeOfEvdevKey(KEY_VOLUMEUP));
  EXPECT_FALSE(ScanCodeOfEvdevKey(0xFFFF));
}

// --- showing and building ---

// What the panel reads back from its controls after showing a view, untouched.
struct Controls {
  // Every numeric control holds text, as typed input does; ReadBack fills these strings from the
  // view.
  PanelInput input;
  std::string count, delay, speed, interval, fireCount, repeat;
};

// Copies a view into PanelInput as if the user changed nothing. Numbers go through their decimal
// text, and the key text counts as empty only when the view found no key row.
void ReadBack(const AssignmentView& v, Controls& c) {
  c.count = std::to_string(v.burstCount);
  c.delay = std::to_string(v.burstDelay);
  c.speed = std::to_string(v.speed);
  c.interval = std::to_string(v.fireInterval);
  c.fireCount = std::to_string(v.fireCount);
  c.repeat = std::to_string(v.repeatCount);
  c.input.function = v.function;
  c.input.row = v.row;
  c.input.direction = v.direction;
  c.input.countText = c.count;
  c.input.delayText = c.delay;
  c.input.speedText = c.speed;
  c.input.intervalText = c.interval;
  c.input.fireCountText = c.fireCount;
  c.input.modifierOption = v.modifierOption;
  c.input.keyTextEmpty = v.keyRow < 0;
  c.input.runMode = v.runMode;
  c.input.repeatText = c.repeat;
}

// One round-trip case: the bytes shown, the function and row expected (row -1 meaning none
// selected) and the bytes built back.
struct ShowCase {
  const char* what;
  KeyAssignment shown;
  int function;
  int row;
  std::tuple<int, int, int> rebuilt;
};

// The macro list length passed to show and build: indexes 0 to 2 exist, so 3 is one past the list.
constexpr int kMacros = 3;

TEST(KeyAssignmentModelTest, ShowThenBuildUntouched) {
  const KeyAssignment factory = Make(0x20, 0x00, 0x29); // Esc
  // Where the view cannot represent the bytes, such as row -1 on a list page, build keeps the
  // current bytes, so the rebuild matches. Where it normalises them, as with a right-hand
  // modifier, two modifiers or an unknown macro run mode, the rebuild differs. An all-zero
  // assignment and one equal to the factory both show function 0, which builds the factory bytes.
  const ShowCase cases[] = {
      {"right button", Make(0x10, 0x02, 0), 1, 2, {0x10, 0x02, 0}},
      {"unlisted button bit", Make(0x10, 0x20, 0), 1, -1, {0x10, 0x20, 0}},
      {"resolution cycle", Make(0x13, 0x03, 0), 4, 2, {0x13, 0x03, 0}},
      {"volume up", Make(0x30, 0xE9, 0x00), 7, 6, {0x30, 0xE9, 0}},
      {"calculator", Make(0x30, 0x92, 0x01), 7, 16, {0x30, 0x92, 0x01}},
      {"wake up", Make(0x40, 0x04, 0), 8, 2, {0x40, 0x04, 0}},
      {"movement, second direction", Make(0x11, 0x00, 0x85), 2, -1, {0x11, 0x00, 0x85}},
      {"wheel, second direction", Make(0x12, 0x35, 0x83), 3, -1, {0x12, 0x35, 0x83}},
      {"wheel, first direction", Make(0x12, 0xF0, 0x05), 3, -1, {0x12, 0xF0, 0x05}},
      {"wheel, speed 128", Make(0x12, 0x11, 0x80), 3, -1, {0x12, 0x11, 0x80}},
      {"rapid fire", Make(0x14, 0x78, 0x02), 5, -1, {0x14, 0x78, 0x02}},
      {"key A", Make(0x20, 0x00, 0x04), 6, -1, {0x20, 0x00, 0x04}},
      {"right Ctrl + A becomes left Ctrl", Make(0x20, 0x10, 0x04), 6, -1, {0x20, 0x01, 0x04}},
      {"right Win alone becomes left Win", Make(0x20, 0x80, 0x00), 6, -1, {0x20, 0x08, 0x00}},
      {"two modifiers drop both", Make(0x20, 0x03, 0x04), 6, -1, {0x20, 0x00, 0x04}},
      {"unknown usage sends nothing", Make(0x20, 0x00, 0xE8), 6, -1, {0x20, 0x00, 0x00}},
      {"modifier byte above 128", Make(0x20, 0x81, 0x04), 11, -1, {0x20, 0x81, 0x04}},
      {"combination type", Make(0xB0, 0x00, 0x00), 11, -1, {0xB0, 0, 0}},
      {"macro", Make(0x70, 0x02, 0x01), 9, 2, {0x70, 0x02, 0x01}},
      {"macro one past the list", Make(0x70, 0x03, 0x01), 9, -1, {0x70, 0x03, 0x01}},
      {"macro with unknown run mode", Make(0x70, 0x01, 0x09), 9, 1, {0x70, 0x01, 0x00}},
      {"repeated macro", Make(0x71, 0x01, 0x0A), 9, 1, {0x71, 0x01, 0x0A}},
      {"repeated macro past the list", Make(0x71, 0x05, 0x0A), 9, -1, {0x71, 0x05, 0x0A}},
      {"recoil pattern", Make(0x72, 0x02, 0), 10, 2, {0x72, 0x02, 0}},
      {"recoil pattern past the four", Make(0x72, 0x04, 0), 10, -1, {0x72, 0x04, 0}},
      {"resolution shift", Make(0x16, 0x90, 0x01), kFunctionNone, -1, {0x16, 0x90, 0x01}},
      {"game mode key", Make(0xA0, 0x1B, 0), kFunctionNone, -1, {0xA0, 0x1B, 0}},
      {"unknown type", Make(0xEE, 0x12, 0x34), kFunctionNone, -1, {0xEE, 0x12, 0x34}},
      {"nothing", Make(0x00, 0x00, 0x00), 0, -1, {0x20, 0x00, 0x29}},
      {"same as the default", Make(0x20, 0x00, 0x29), 0, -1, {0x20, 0x00, 0x29}},
  };
  for (const ShowCase& c : cases) {
    SCOPED_TRACE(c.what);
    const AssignmentView v = ShowAssignment(c.shown, factory, kMacros);
    EXPECT_EQ(v.function, c.function);
    EXPECT_EQ(v.row, c.row);
    KeyAssignment current = c.shown;
    // When the view marks the parameters cleared, the panel's current bytes have p1 and p2 zeroed
    // before the build; for the unknown usage 0xE8 this gives 0x20, 0, 0.
    if (v.clearsParameters) {
      current.p1 = current.p2 = 0;
    }
    Controls controls;
    ReadBack(v, controls);
    EXPECT_EQ(Bytes(BuildAssignment(controls.input, current, factory, kMacros)), c.rebuilt);
  }
}

TEST(KeyAssignmentModelTest, ShowFillsTheControlsOfEachFunction) {
  const KeyAssignment factory;
  // Wheel p1 0x35 splits into burst count 3 from the high nibble and delay 5 from the low nibble.
  // p2 0x83 is a negative byte, so direction 1 and speed 256 − 0x83 = 125.
  AssignmentView v = ShowAssignment(Make(0x12, 0x35, 0x83), factory, 0);
  EXPECT_EQ(std::tie(v.burstCount, v.burstDelay, v.direction, v.speed),
            std::make_tuple(3, 5, 1, 125));
  // Movement keeps the direction in bit 7 and the speed in the rest: 0x85 shows direction 1, speed
  // 5.
  v = ShowAssignment(Make(0x11, 0x00, 0x85), factory, 0);
  EXPECT_EQ(std::tie(v.burstCount, v.burstDelay, v.direction, v.speed),
            std::make_tuple(0, 0, 1, 5));
  v = ShowAssignment(Make(0x14, 0x78, 0x02), factory, 0);
  EXPECT_EQ(std::tie(v.fireInterval, v.fireCount), std::make_tuple(0x78, 2));

  // A right-hand modifier bit maps to the same option as its left one: 0x10 shows option 1, and
  // usage 0x04 finds row 8.
  v = ShowAssignment(Make(0x20, 0x10, 0x04), factory, 0);
  EXPECT_EQ(std::tie(v.modifierOption, v.keyRow), std::make_tuple(1, 8));
  EXPECT_FALSE(v.clearsParameters);
  // Two modifier bits at once show option 0; no bits show -1.
  v = ShowAssignment(Make(0x20, 0x03, 0x04), factory, 0);
  EXPECT_EQ(v.modifierOption, 0);
  v = ShowAssignment(Make(0x20, 0x00, 0x04), factory, 0);
  EXPECT_EQ(std::tie(v.modifierOption, v.keyRow), std::make_tuple(-1, 8));
  v = ShowAssignment(Make(0x20, 0x00, 0xE8), factory, 0);
  EXPECT_EQ(v.keyRow, -1);
  EXPECT_TRUE(v.clearsParameters);
  // A parameter 2 that is only a consumer row's high byte is no key.
  v = ShowAssignment(Make(0x20, 0x02, 0x01), factory, 0);
  EXPECT_EQ(std::tie(v.modifierOption, v.keyRow), std::make_tuple(2, -1));

  // Type 0x70 takes its run mode from p2. Type 0x71 shows run mode 4 with p2 as the repeat count,
  // but only when the macro index is inside the list.
  v = ShowAssignment(Make(0x70, 0x02, 0x01), factory, kMacros);
  EXPECT_EQ(std::tie(v.row, v.runMode, v.repeatShown), std::make_tuple(2, 1, false));
  v = ShowAssignment(Make(0x70, 0x03, 0x01), factory, kMacros);
  EXPECT_EQ(std::tie(v.row, v.runMode), std::make_tuple(-1, -1));
  v = ShowAssignment(Make(0x71, 0x01, 0x0A), factory, kMacros);
  EXPECT_EQ(std::tie(v.row, v.runMode, v.repeatShown, v.repeatCount),
            std::make_tuple(1, 4, true, 10));
  v = ShowAssignment(Make(0x71, 0x00, 0x0A), factory, 0);
  EXPECT_EQ(std::tie(v.row, v.repeatShown), std::make_tuple(-1, false));
}

TEST(KeyAssignmentModelTest, EachTypeIsShownOnTheFunctionItsTableNames) {
  const KeyAssignment factory = Make(0x10, 0x01, 0x00);
  for (const AssignmentTypeInfo& t : kAssignmentTypes) {
    // FunctionOfType and ShowAssignment must agree with the table for every type, whatever the
    // parameter bytes.
    EXPECT_EQ(FunctionOfType(t.type), t.function) << int{t.type};
    EXPECT_EQ(ShowAssignment(Make(t.type, 0x02, 0x03), factory, 4).function, t.function)
        << int{t.type};
  }
  // A type missing from the table has no function and the unknown name key.
  EXPECT_EQ(FunctionOfType(0x99), kFunctionNone);
  EXPECT_EQ(TypeNameKey(0x99), kUnknownKeyText);
}

TEST(KeyAssignmentModelTest, ModifierRowsShareOptionsLeftAndRight) {
  // Rows 0–3 and 4–7 are the left and right modifiers in the same order, so both halves map to
  // options 1 to 4.
  const int options[] = {1, 2, 3, 4, 1, 2, 3, 4};
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(ModifierOptionOfRow(r), options[r]) << r;
  }
}

TEST(KeyAssignmentModelTest, KeyboardPagesOfferNeitherResolutionNorRecoil) {
  // Function indexes run 0 to 11; -1 and 12 are offered on no device. Device type 1 drops
  // functions 4 and 10, the resolution and recoil pages by the test's name.
  for (int f = -1; f <= 12; ++f) {
    const bool exists = f >= 0 && f <= 11;
    EXPECT_EQ(FunctionOffered(2, f), exists) << f;
    EXPECT_EQ(FunctionOffered(1, f), exists && f != 4 && f != 10) << f;
  }
}

struct BuildCase {
  const char* what;
  PanelInput input;
  int macroCount;
  std::tuple<int, int, int> built;
};

TEST(KeyAssignmentModelTest, BuildFromEditedControls) {
  // Both carry key index 7 but differ in bytes, so keep marks each case where build returns
  // current unchanged. The index check then shows that the index is carried into every result.
  const KeyAssignment current = Make(0x20, 0x00, 0x04, 7);
  const KeyAssignment factory = Make(0x10, 0x01, 0x00, 7);
  const auto keep = Bytes(current);
  // Movement count 3 and delay 5 pack into p1 0x35, and 17 and 18 wrap to 1 and 2, giving 0x12.
  // Movement speed 200 is held at 0x7F under the direction bit, giving 0xFF. The wheel's second
  // direction stores the negated speed as a byte: 3 gives 0xFD, and an empty speed also gives
  // 0xFF. Rapid fire bytes are held at 255, and unreadable text reads 0. Key options 1 to 4 set
  // the left bits 0x01, 0x02, 0x04 and 0x08 over the current key in p2.
  const BuildCase cases[] = {
      {"default", {.function = 0}, 0, {0x10, 0x01, 0}},
      {"mouse row", {.function = 1, .row = 4}, 0, {0x10, 0x08, 0}},
      {"mouse, nothing selected", {.function = 1, .row = -1}, 0, keep},
      {"mouse row past the list", {.function = 1, .row = 5}, 0, keep},
      {"resolution row", {.function = 4, .row = 0}, 0, {0x13, 0x01, 0}},
      {"media row", {.function = 7, .row = 0}, 0, {0x30, 0x83, 0x01}},
      {"media past the list", {.function = 7, .row = 18}, 0, keep},
      {"system row", {.function = 8, .row = 1}, 0, {0x40, 0x02, 0}},
      {"combination row", {.function = 11, .row = 10}, 0, {0x20, 0x01, 0x2E}},
      {"combination, nothing selected", {.function = 11, .row = -1}, 0, keep},
      {"movement",
       {.function = 2, .direction = 0, .countText = "3", .delayText = "5", .speedText = "20"},
       0,
       {0x11, 0x35, 20}},
      {"count and delay wrap at 16",
       {.function = 2, .countText = "17", .delayText = "18", .speedText = "1"},
       0,
       {0x11, 0x12, 1}},
      {"movement speed held below the direction bit",
       {.function = 2, .direction = 1, .speedText = "200"},
       0,
       {0x11, 0x00, 0xFF}},
      {"wheel, second direction",
       {.function = 3, .direction = 1, .speedText = "3"},
       0,
       {0x12, 0x00, 0xFD}},
      {"wheel speed 0 in the second direction",
       {.function = 3, .direction = 1, .speedText = ""},
       0,
       {0x12, 0x00, 0xFF}},
      {"wheel speed held",
       {.function = 3, .direction = 0, .speedText = "300"},
       0,
       {0x12, 0x00, 0x7F}},
      {"rapid fire",
       {.function = 5, .intervalText = "120", .fireCountText = "2"},
       0,
       {0x14, 120, 2}},
      {"rapid fire held at a byte",
       {.function = 5, .intervalText = "300", .fireCountText = "x"},
       0,
       {0x14, 255, 0}},
      {"key with Shift",
       {.function = 6, .modifierOption = 2, .keyTextEmpty = false},
       0,
       {0x20, 0x02, 0x04}},
      {"key with Win",
       {.function = 6, .modifierOption = 4, .keyTextEmpty = false},
       0,
       {0x20, 0x08, 0x04}},
      {"no modifier option selected",
       {.function = 6, .modifierOption = -1, .keyTextEmpty = false},
       0,
       {0x20, 0x00, 0x04}},
      {"empty key text",
       {.function = 6, .modifierOption = 1, .keyTextEmpty = true},
       0,
       {0x20, 0x01, 0x00}},
      {"macro", {.function = 9, .row = 1, .runMode = 3}, 2, {0x70, 1, 3}},
      {"macro, no run mode", {.function = 9, .row = 1, .runMode = -1}, 2, {0x70, 1, 0}},
      {"repeated macro",
       {.function = 9, .row = 0, .runMode = 4, .repeatText = "12"},
       2,
       {0x71, 0, 12}},
      {"no macros", {.function = 9, .row = 0, .runMode = 0}, 0, keep},
      {"macro past the list", {.function = 9, .row = 2, .runMode = 0}, 2, keep},
      {"no macro selected", {.function = 9, .row = -1, .runMode = 0}, 2, keep},
      {"recoil", {.function = 10, .row = 3}, 0, {0x72, 3, 0}},
      {"recoil, nothing selected", {.function = 10, .row = -1}, 0, keep},
      {"recoil past the four", {.function = 10, .row = 4}, 0, keep},
      {"no function selected", {.function = -1}, 0, keep},
      {"unknown function", {.function = 12, .row = 0}, 0, keep},
  };
  // Every build must keep the current key index and leave the reserved field 0.
  for (const BuildCase& c : cases) {
    SCOPED_TRACE(c.what);
    const KeyAssignment built = BuildAssignment(c.input, current, factory, c.macroCount);
    EXPECT_EQ(Bytes(built), c.built);
    EXPECT_EQ(built.KeyIndex(), 7);
    EXPECT_EQ(built.reserved, 0);
  }
}

TEST(KeyAssignmentModelTest, ReadDecimalAcceptsOnlyNumbers) {
  // Surrounding spaces are trimmed. Text with a sign, an inner space or any non-digit reads 0, and
  // values above 65535 are held at 65535.
  const std::pair<const char*, int> cases[] = {
      {"", 0},
      {"0", 0},
      {"42", 42},
      {" 42 ", 42},
      {"4 2", 0},
      {"1a", 0},
      {"-5", 0},
      {"+3", 0},
      {"x", 0},
      {"65535", 65535},
      {"99999999999999", 65535},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(ReadDecimal(text), value) << '"' << text << '"';
  }
}

// --- names ---

TEST(KeyAssignmentModelTest, NamesJoinModifiersAndKey) {
  // Stands in for the language lookup: keyboard key names lose their prefix so results read as the
  // key, and other name keys stay as they are.
  const auto translate = [](std::string_view key) {
    return std::string(key.starts_with("keyboard_key_") ? key.substr(13) : key);
  };
  const std::vector<std::string> macros = {"Reload", "Build"};
  // Modifier names come in bit order before the key, joined by +, and type 0 with a key is named
  // as that key. Macros are named from the list by p1. Unknown rows, indexes past a list and
  // unknown types give the unknown text, while types without rows, such as rapid fire, are named
  // by their type's name key.
  const std::pair<KeyAssignment, const char*> cases[] = {
      {Make(0x20, 0x00, 0x04), "A"},
      {Make(0x20, 0x01, 0x00), "LCtrl"},
      {Make(0x20, 0x01, 0x04), "LCtrl+A"},
      {Make(0x20, 0x11, 0x2E), "LCtrl+RCtrl+="},
      {Make(0x20, 0xFF, 0x00), "LCtrl+LShift+LAlt+LWin+RCtrl+RShift+RAlt+RWin"},
      {Make(0x20, 0x00, 0x00), "close_text"},
      {Make(0x00, 0x00, 0x00), "close_text"},
      {Make(0x00, 0x00, 0x29), "Esc"},
      {Make(0x20, 0x00, 0xE8), "keyset_unknown_key_text"},
      {Make(0x20, 0x02, 0xE8), "LShift+keyset_unknown_key_text"},
      {Make(0x10, 0x04, 0x00), "mouse_key_middle"},
      {Make(0x10, 0x40, 0x00), "keyset_unknown_key_text"},
      {Make(0x13, 0x02, 0x00), "mouse_key_DPI_sub"},
      {Make(0x30, 0xE9, 0x00), "media_vol_add"},
      {Make(0x40, 0x02, 0x00), "system_sleep"},
      {Make(0xA0, 0x01, 0x00), "FN"},
      {Make(0xA0, 0x24, 0x00), "keyset_unknown_key_text"},
      {Make(0xD0, 0xA2, 0x03), "M3"},
      {Make(0x70, 0x01, 0x00), "Build"},
      {Make(0x71, 0x00, 0x05), "Reload"},
      {Make(0x70, 0x02, 0x00), "keyset_unknown_key_text"},
      {Make(0x22, 0x02, 0x00), "keyset_edit_paste_text"},
      {Make(0x22, 0x09, 0x00), "keyset_unknown_key_text"},
      {Make(0x14, 0x78, 0x02), "keyset_type_rapid_fire_text"},
      {Make(0x16, 0x90, 0x01), "keyset_type_resolution_shift_text"},
      {Make(0x99, 0x00, 0x00), "keyset_unknown_key_text"},
  };
  for (const auto& [assignment, name] : cases) {
    // The packed value is printed in hex to identify a failing case.
    EXPECT_EQ(AssignmentName(assignment, translate, macros), name)
        << std::hex << assignment.Packed();
  }
}

// --- key capture ---

TEST(KeyAssignmentModelTest, CapturedKeysFindTheirRows) {
  struct Case {
    std::uint32_t scan;
    bool extended;
    std::optional<std::pair<int, int>> captured; // modifier option, key row
  };
  // Modifiers give an option with row -1, and other keys give option -1 with a row. The extended
  // flag picks the row: 0x45 is Pause plain and Num Lock extended. 0x1E extended, 0x5B plain, 0
  // and values above a byte find nothing.
  const Case cases[] = {
      {0x1E, false, {{-1, 8}}},   // A
      {0x1D, false, {{1, -1}}},   // left Ctrl
      {0x1D, true, {{1, -1}}},    // right Ctrl
      {0x36, true, {{2, -1}}},    // right Shift
      {0x5C, true, {{4, -1}}},    // right Win
      {0x45, false, {{-1, 75}}},  // Pause
      {0x45, true, {{-1, 86}}},   // Num Lock
      {0x1C, true, {{-1, 91}}},   // keypad Enter
      {0x2B, false, {{-1, 53}}},  // backslash, never the key that shares its code
      {0x72, false, {{-1, 112}}}, // last capturable row
      {0x1E, true, std::nullopt},  {0x5B, false, std::nullopt},
      {0x00, false, std::nullopt}, {0x11E, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto key = CaptureKey(c.scan, c.extended);
    ASSERT_EQ(key.has_value(), c.captured.has_value()) << std::hex << c.scan;
    if (key) {
      EXPECT_EQ(std::make_pair(key->modifierOption, key->keyRow), *c.captured)
          << std::hex << c.scan;
    }
  }
}

// --- language texts ---

TEST(KeyAssignmentModelTest, EveryNameHasATextInEveryLanguage) {
  // Starts with the unknown and no-key texts, then adds every table's non-empty name key and each
  // type's name key.
  std::vector<std::string_view> keys = {kUnknownKeyText, kNoKeyText};
  const auto add = [&keys](const auto& rows) {
    for (const KeyRow& row : rows) {
      if (!row.nameKey.empty()) {
        keys.push_back(row.nameKey);
      }
    }
  };
  add(kMouseButtonRows);
  add(kResolutionRows);
  add(kConsumerRows);
  add(kSystemRows);
  add(kKeyboardRows);
  add(kEditShortcutRows);
  for (const AssignmentTypeInfo& t : kAssignmentTypes) {
    keys.push_back(t.nameKey);
  }
  for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
    const auto texts = ui::ReadLanguageFile(test::DataDir() + "/skin/" + file);
    ASSERT_TRUE(texts) << file;
    for (const std::string_view key : keys) {
      const auto it = texts->texts.find(std::string(key));
      // A missing key is reported and skipped, so every missing text is listed in one run.
      if (it == texts->texts.end()) {
        ADD_FAILURE() << file << ": no text for " << key;
        continue;
      }
      EXPECT_FALSE(it->second.empty()) << file << ": " << key;
      // English texts must be printable ASCII, bytes 0x20 to 0x7E.
      if (std::string_view(file) == "lan_en.xml") {
        for (const char ch : it->second) {
          EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << key << ": " << it->second;
        }
      }
    }
  }
}

} // namespace
} // namespace quorvex::panels
