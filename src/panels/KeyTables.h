/*
 * Tables that tie each assignment type to the panel page that shows it and give, for each combo of
 * the panel and for the keyboard function, the rows a user can pick, with every combo row's code
 * equal to its position in its array. kAssignmentTypes is looked up by the first byte of an
 * assignment, while a KeyRow gives the type and parameter bytes a selected row stands for together
 * with its name key. kKeyboardRows is split into ranges by the position constants: modifiers, HID
 * usages, consumer keys, system keys and the keyboard's own keys. kEvdevKeys runs parallel to the
 * first 113 keyboard rows, so the order of both arrays must be kept in step whenever either
 * changes.
 */
#pragma once

// The rows the key assignment panel offers, each list in the order its combo shows it.
// A row is what a key would send: assignment type and its two parameters, the language
// key of its name, and a 16-bit code (the Windows virtual-key code for keyboard rows,
// 255 where a key has none and 0 for the keyboard's own keys; the position for the
// other lists). Keyboard rows also carry the set-1 scan code (E0-prefixed keys have the
// extended flag) that key capture looks them up by; rows without one have scan code 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <linux/input-event-codes.h>

namespace quorvex::panels {

// Assignment types: the first byte of an assignment.
inline constexpr std::uint8_t kTypeNone = 0x00;
// Parameter 1 is the button's bit as listed in kMouseButtonRows; the bits do not follow combo
// order, e.g. middle is 0x04 at row 1 and right is 0x02 at row 2.
inline constexpr std::uint8_t kTypeMouseButton = 0x10;
inline constexpr std::uint8_t kTypeMouseMove = 0x11;
// No KeyRow table covers this type or the mouse move type before it; their parameters come from
// the edits of pages 2 and 3, not from a combo row.
inline constexpr std::uint8_t kTypeWheel = 0x12;
// Parameter 1 picks the step from kResolutionRows: 0x01, 0x02 or 0x03, the third being the loop
// row.
inline constexpr std::uint8_t kTypeResolution = 0x13;
// Page 5; like the move and wheel types it has no KeyRow table in this file.
inline constexpr std::uint8_t kTypeRapidFire = 0x14;
// Has no page, so the panel can name it but not edit it; the same holds for 0x22, 0x23, 0xA0 and
// 0xD0 in kAssignmentTypes.
inline constexpr std::uint8_t kTypeResolutionShift = 0x16;
// Parameter 1 holds modifier bits in the order of keyboard rows 0-7 and parameter 2 a HID keyboard
// usage; the rows of kCombinationRows use this type too, with 0x01 (the left Ctrl bit) in
// parameter 1.
inline constexpr std::uint8_t kTypeKeyboard = 0x20;
// Parameter 1 is the shortcut's position in kEditShortcutRows, 0-8, and parameter 2 stays 0.
inline constexpr std::uint8_t kTypeEditShortcut = 0x22;
// No page and no row table here, so these tables can give it only its type name.
inline constexpr std::uint8_t kTypeShowWindow = 0x23;
// Parameters 1 and 2 carry a 16-bit consumer usage, low byte first, as keyrows::Consumer splits
// it.
inline constexpr std::uint8_t kTypeConsumer = 0x30;
// Parameter 1 is one bit per action, 0x01, 0x02 or 0x04, both in kSystemRows and in keyboard rows
// 132-134.
inline constexpr std::uint8_t kTypeSystem = 0x40;
// 0x70 and 0x71 both map to the macro page (9) in kAssignmentTypes, so the page alone cannot tell
// them apart.
inline constexpr std::uint8_t kTypeMacro = 0x70;
inline constexpr std::uint8_t kTypeMacroRepeat = 0x71;
// Page 10, which picks one of kRecoilPatternCount patterns rather than a KeyRow.
inline constexpr std::uint8_t kTypeRecoil = 0x72;
// Keyboard rows 140 and 141 send this type with 0x01 or 0x1B in parameter 1 and 0 in parameter 2.
inline constexpr std::uint8_t kTypeDeviceKey = 0xA0;
inline constexpr std::uint8_t kTypeCombination = 0xB0;
// Keyboard rows 135-139 send it with 0xA2 in parameter 1 and 1-5 in parameter 2.
inline constexpr std::uint8_t kTypeKeyboardMacroKey = 0xD0;

// The panel's functions: the user data of the "keyset_function_combo" items and the
// pages of "function_switch_tablayout".
inline constexpr int kFunctionNone = -1; // the type has no page: the panel body is hidden
// Pages 0-11 follow without gaps, so a function value is a page index as it stands and
// kFunctionNone lies outside every page.
inline constexpr int kFunctionDefault = 0;
// Pages 1, 4, 7 and 8 pick a row of kMouseButtonRows, kResolutionRows, kConsumerRows and
// kSystemRows, the tables named after their combos.
inline constexpr int kFunctionMouseButton = 1;
inline constexpr int kFunctionMouseMove = 2;
inline constexpr int kFunctionWheel = 3;
inline constexpr int kFunctionResolution = 4;
inline constexpr int kFunctionRapidFire = 5;
inline constexpr int kFunctionKeyboard = 6;
inline constexpr int kFunctionConsumer = 7;
inline constexpr int kFunctionSystem = 8;
inline constexpr int kFunctionMacro = 9;
inline constexpr int kFunctionRecoil = 10;
// The highest page, which makes twelve pages counting the default page 0.
inline constexpr int kFunctionCombination = 11;

// One entry of kAssignmentTypes; each of the 18 type constants above appears there exactly once,
// while several types may share a page (0x70 and 0x71) or have none.
struct AssignmentTypeInfo {
  // The byte matched against an assignment's first byte.
  std::uint8_t type;
  int function;             // page that shows it, kFunctionNone when none
  std::string_view nameKey; // language key of the type's name
};

// Every type the device knows. A keyboard key whose modifier byte is above 128 is shown
// on the combination page instead (see ShowAssignment).
inline constexpr std::array<AssignmentTypeInfo, 18> kAssignmentTypes{{
    {kTypeNone, kFunctionDefault, "keyset_type_default_text"},
    {kTypeMouseButton, kFunctionMouseButton, "keyset_type_mouse_button_text"},
    {kTypeMouseMove, kFunctionMouseMove, "keyset_type_mouse_move_text"},
    {kTypeWheel, kFunctionWheel, "keyset_type_wheel_text"},
    {kTypeResolution, kFunctionResolution, "keyset_type_resolution_text"},
    {kTypeRapidFire, kFunctionRapidFire, "keyset_type_rapid_fire_text"},
    {kTypeResolutionShift, kFunctionNone, "keyset_type_resolution_shift_text"},
    {kTypeKeyboard, kFunctionKeyboard, "keyset_type_keyboard_text"},
    {kTypeEditShortcut, kFunctionNone, "keyset_type_edit_shortcut_text"},
    {kTypeShowWindow, kFunctionNone, "keyset_type_show_window_text"},
    {kTypeConsumer, kFunctionConsumer, "keyset_type_media_text"},
    {kTypeSystem, kFunctionSystem, "keyset_type_system_text"},
    {kTypeMacro, kFunctionMacro, "keyset_type_macro_text"},
    {kTypeMacroRepeat, kFunctionMacro, "keyset_type_macro_repeat_text"},
    {kTypeRecoil, kFunctionRecoil, "keyset_type_recoil_text"},
    {kTypeDeviceKey, kFunctionNone, "keyset_type_device_key_text"},
    {kTypeKeyboardMacroKey, kFunctionNone, "keyset_type_keyboard_macro_key_text"},
    {kTypeCombination, kFunctionCombination, "keyset_type_combination_text"},
}};

// The recoil patterns a key can select ("keyset_gunkey_combo").
inline constexpr int kRecoilPatternCount = 4;

// Shown for a part of an assignment that no table names.
inline constexpr std::string_view kUnknownKeyText = "keyset_unknown_key_text";
// Shown for a keyboard assignment that sends nothing.
inline constexpr std::string_view kNoKeyText = "close_text";

// One selectable row; the meaning of p1 and p2 follows the type: for keyboard rows p1 is modifier
// bits and p2 a usage, for consumer rows they are the usage's low and high byte.
struct KeyRow {
  // In the combo lists it equals the row's position, e.g. kResolutionRows[2].code is 2; in
  // kKeyboardRows it is the virtual-key code, 255 or 0.
  std::uint16_t code = 0;
  // Every modifier and usage row of kKeyboardRows (0-113) uses kTypeKeyboard; rows 114-141 use the
  // consumer, system, keyboard macro key and device key types.
  std::uint8_t type = 0;
  std::uint8_t p1 = 0;
  std::uint8_t p2 = 0;
  // Empty in kCombinationRows, whose texts come from the skin.
  std::string_view nameKey;
  std::uint8_t scanCode = 0; // set-1; 0 = the key cannot be captured
  // Needed because several keys share a set-1 scan code: 0x1D is left Ctrl without the flag and
  // right Ctrl with it, 0x1C Enter and keypad Enter, 0x45 Pause and Num Lock, 0x37 keypad * and
  // Print Scr.
  bool extended = false;
};

namespace keyrows {

// Passed as the last argument of Modifier and Usage so that table entries read with a trailing E.
inline constexpr bool E = true; // E0-prefixed scan code

// Builds a row with scan code 0, so key capture never yields it; used for the combo lists and,
// directly or through Consumer, for keyboard rows 114-141.
constexpr KeyRow Row(std::uint16_t code, std::uint8_t type, std::uint8_t p1, std::uint8_t p2,
                     std::string_view name) {
  return {code, type, p1, p2, name, 0, false};
}
// A modifier row puts only its own bit into parameter 1 and sends no usage, so left Shift gives
// type 0x20, p1 0x02, p2 0.
constexpr KeyRow Modifier(std::uint16_t vk, std::uint8_t bit, std::string_view name,
                          std::uint8_t scan, bool ext = false) {
  return {vk, kTypeKeyboard, bit, 0, name, scan, ext};
}
// A usage row sends its usage in parameter 2 with no modifier bits, e.g. the A row gives type
// 0x20, p1 0, p2 0x04.
constexpr KeyRow Usage(std::uint16_t vk, std::uint8_t usage, std::string_view name,
                       std::uint8_t scan, bool ext = false) {
  return {vk, kTypeKeyboard, 0, usage, name, scan, ext};
}
// Consumer usages travel low byte first.
constexpr KeyRow Consumer(std::uint16_t code, std::uint16_t usage, std::string_view name) {
  // For example usage 0x0183 becomes p1 0x83 and p2 0x01.
  return Row(code, kTypeConsumer, static_cast<std::uint8_t>(usage & 0xFF),
             static_cast<std::uint8_t>(usage >> 8), name);
}

} // namespace keyrows

// "keyset_mousekey_combo".
inline constexpr std::array<KeyRow, 5> kMouseButtonRows{{
    keyrows::Row(0, kTypeMouseButton, 0x01, 0, "mouse_key_left"),
    keyrows::Row(1, kTypeMouseButton, 0x04, 0, "mouse_key_middle"),
    keyrows::Row(2, kTypeMouseButton, 0x02, 0, "mouse_key_right"),
    keyrows::Row(3, kTypeMouseButton, 0x10, 0, "mouse_key_forward"),
    keyrows::Row(4, kTypeMouseButton, 0x08, 0, "mouse_key_back"),
}};

// "keyset_mousedpi_combo".
inline constexpr std::array<KeyRow, 3> kResolutionRows{{
    keyrows::Row(0, kTypeResolution, 0x01, 0, "mouse_key_DPI_add"),
    keyrows::Row(1, kTypeResolution, 0x02, 0, "mouse_key_DPI_sub"),
    keyrows::Row(2, kTypeResolution, 0x03, 0, "mouse_key_DPI_loop"),
}};

// "keyset_media_combo".
inline constexpr std::array<KeyRow, 18> kConsumerRows{{
    keyrows::Consumer(0, 0x0183, "media_text"),
    keyrows::Consumer(1, 0x00CD, "media_play"),
    keyrows::Consumer(2, 0x00B7, "media_stop"),
    keyrows::Consumer(3, 0x00B6, "media_prev"),
    keyrows::Consumer(4, 0x00B5, "media_next"),
    keyrows::Consumer(5, 0x00EA, "media_vol_sub"),
    keyrows::Consumer(6, 0x00E9, "media_vol_add"),
    keyrows::Consumer(7, 0x00E2, "media_mute"),
    keyrows::Consumer(8, 0x0223, "web_text"),
    keyrows::Consumer(9, 0x0227, "web_refresh"),
    keyrows::Consumer(10, 0x0226, "wed_stop"),
    keyrows::Consumer(11, 0x0224, "wed_back"),
    keyrows::Consumer(12, 0x0225, "wed_forward"),
    keyrows::Consumer(13, 0x022A, "wed_favorite"),
    keyrows::Consumer(14, 0x0221, "web_search"),
    keyrows::Consumer(15, 0x0194, "media_mypc"),
    keyrows::Consumer(16, 0x0192, "media_calc"),
    keyrows::Consumer(17, 0x018A, "media_mail"),
}};

// "keyset_system_combo".
inline constexpr std::array<KeyRow, 3> kSystemRows{{
    keyrows::Row(0, kTypeSystem, 0x01, 0, "system_power"),
    keyrows::Row(1, kTypeSystem, 0x02, 0, "system_sleep"),
    keyrows::Row(2, kTypeSystem, 0x04, 0, "system_wake_up"),
}};

// "keyset_combokey_combo": left Ctrl with a key. The combo's texts come from the skin.
inline constexpr std::array<KeyRow, 11> kCombinationRows{{
    keyrows::Row(0, kTypeKeyboard, 0x01, 0x12, ""),  // O
    keyrows::Row(1, kTypeKeyboard, 0x01, 0x11, ""),  // N
    keyrows::Row(2, kTypeKeyboard, 0x01, 0x1D, ""),  // Z
    keyrows::Row(3, kTypeKeyboard, 0x01, 0x16, ""),  // S
    keyrows::Row(4, kTypeKeyboard, 0x01, 0x06, ""),  // C
    keyrows::Row(5, kTypeKeyboard, 0x01, 0x1B, ""),  // X
    keyrows::Row(6, kTypeKeyboard, 0x01, 0x19, ""),  // V
    keyrows::Row(7, kTypeKeyboard, 0x01, 0x09, ""),  // F
    keyrows::Row(8, kTypeKeyboard, 0x01, 0x04, ""),  // A
    keyrows::Row(9, kTypeKeyboard, 0x01, 0x2D, ""),  // minus
    keyrows::Row(10, kTypeKeyboard, 0x01, 0x2E, ""), // equals
}};

// Editing shortcuts (type 0x22): no page of the panel offers them, but keys of the
// default profiles may carry them and their tooltips name them.
inline constexpr std::array<KeyRow, 9> kEditShortcutRows{{
    keyrows::Row(0, kTypeEditShortcut, 0, 0, "keyset_edit_cut_text"),
    keyrows::Row(1, kTypeEditShortcut, 1, 0, "keyset_edit_copy_text"),
    keyrows::Row(2, kTypeEditShortcut, 2, 0, "keyset_edit_paste_text"),
    keyrows::Row(3, kTypeEditShortcut, 3, 0, "keyset_edit_undo_text"),
    keyrows::Row(4, kTypeEditShortcut, 4, 0, "keyset_edit_select_all_text"),
    keyrows::Row(5, kTypeEditShortcut, 5, 0, "keyset_edit_find_text"),
    keyrows::Row(6, kTypeEditShortcut, 6, 0, "keyset_edit_new_text"),
    keyrows::Row(7, kTypeEditShortcut, 7, 0, "keyset_edit_save_text"),
    keyrows::Row(8, kTypeEditShortcut, 8, 0, "keyset_edit_open_text"),
}};

// Positions inside kKeyboardRows.
inline constexpr int kFirstModifierRow = 0;
// One row per bit of parameter 1: row r holds bit 1 << r, e.g. row 5 (right Shift) holds 0x20 and
// row 7 holds 0x80.
inline constexpr int kModifierRowCount = 8;
// Starts right where the modifiers end (0 + 8).
inline constexpr int kFirstUsageRow = 8;
// Exclusive end, like kCaptureRowEnd; row 113 sends a usage but stays out of capture because its
// scan code is 0.
inline constexpr int kUsageRowEnd = 114;   // rows 8-113 send a HID keyboard usage
// Matches the 113 entries of kEvdevKeys, whose index is the row.
inline constexpr int kCaptureRowEnd = 113; // rows 0-112 can be captured from the keyboard
// Consumer keys run to row 131; the system keys (132-134) and the keyboard's own keys (135-141)
// have no range constant of their own.
inline constexpr int kFirstConsumerKeyRow = 114;

// Every key the keyboard function and the key names know.
inline constexpr std::array<KeyRow, 142> kKeyboardRows{{
    // 0-7: modifiers, bit order of parameter 1
    keyrows::Modifier(162, 0x01, "keyboard_key_LCtrl", 0x1D),
    keyrows::Modifier(160, 0x02, "keyboard_key_LShift", 0x2A),
    keyrows::Modifier(164, 0x04, "keyboard_key_LAlt", 0x38),
    keyrows::Modifier(91, 0x08, "keyboard_key_LWin", 0x5B, keyrows::E),
    keyrows::Modifier(163, 0x10, "keyboard_key_RCtrl", 0x1D, keyrows::E),
    // The capture hook reports the right Shift with the extended flag.
    keyrows::Modifier(161, 0x20, "keyboard_key_RShift", 0x36, keyrows::E),
    keyrows::Modifier(165, 0x40, "keyboard_key_RAlt", 0x38, keyrows::E),
    keyrows::Modifier(92, 0x80, "keyboard_key_RWin", 0x5C, keyrows::E),
    // 8-33: letters
    keyrows::Usage('A', 0x04, "keyboard_key_A", 0x1E),
    keyrows::Usage('B', 0x05, "keyboard_key_B", 0x30),
    keyrows::Usage('C', 0x06, "keyboard_key_C", 0x2E),
    keyrows::Usage('D', 0x07, "keyboard_key_D", 0x20),
    keyrows::Usage('E', 0x08, "keyboard_key_E", 0x12),
    keyrows::Usage('F', 0x09, "keyboard_key_F", 0x21),
    keyrows::Usage('G', 0x0A, "keyboard_key_G", 0x22),
    keyrows::Usage('H', 0x0B, "keyboard_key_H", 0x23),
    keyrows::Usage('I', 0x0C, "keyboard_key_I", 0x17),
    keyrows::Usage('J', 0x0D, "keyboard_key_J", 0x24),
    keyrows::Usage('K', 0x0E, "keyboard_key_K", 0x25),
    keyrows::Usage('L', 0x0F, "keyboard_key_L", 0x26),
    keyrows::Usage('M', 0x10, "keyboard_key_M", 0x32),
    keyrows::Usage('N', 0x11, "keyboard_key_N", 0x31),
    keyrows::Usage('O', 0x12, "keyboard_key_O", 0x18),
    keyrows::Usage('P', 0x13, "keyboard_key_P", 0x19),
    keyrows::Usage('Q', 0x14, "keyboard_key_Q", 0x10),
    keyrows::Usage('R', 0x15, "keyboard_key_R", 0x13),
    keyrows::Usage('S', 0x16, "keyboard_key_S", 0x1F),
    keyrows::Usage('T', 0x17, "keyboard_key_T", 0x14),
    keyrows::Usage('U', 0x18, "keyboard_key_U", 0x16),
    keyrows::Usage('V', 0x19, "keyboard_key_V", 0x2F),
    keyrows::Usage('W', 0x1A, "keyboard_key_W", 0x11),
    keyrows::Usage('X', 0x1B, "keyboard_key_X", 0x2D),
    keyrows::Usage('Y', 0x1C, "keyboard_key_Y", 0x15),
    keyrows::Usage('Z', 0x1D, "keyboard_key_Z", 0x2C),
    // 34-43: digits
    keyrows::Usage('1', 0x1E, "keyboard_key_1", 0x02),
    keyrows::Usage('2', 0x1F, "keyboard_key_2", 0x03),
    keyrows::Usage('3', 0x20, "keyboard_key_3", 0x04),
    keyrows::Usage('4', 0x21, "keyboard_key_4", 0x05),
    keyrows::Usage('5', 0x22, "keyboard_key_5", 0x06),
    keyrows::Usage('6', 0x23, "keyboard_key_6", 0x07),
    keyrows::Usage('7', 0x24, "keyboard_key_7", 0x08),
    keyrows::Usage('8', 0x25, "keyboard_key_8", 0x09),
    keyrows::Usage('9', 0x26, "keyboard_key_9", 0x0A),
    keyrows::Usage('0', 0x27, "keyboard_key_0", 0x0B),
    // 44-60
    keyrows::Usage(0x0D, 0x28, "keyboard_key_Enter", 0x1C),
    keyrows::Usage(0x1B, 0x29, "keyboard_key_Esc", 0x01),
    keyrows::Usage(0x08, 0x2A, "keyboard_key_BackSpace", 0x0E),
    keyrows::Usage(0x09, 0x2B, "keyboard_key_Tab", 0x0F),
    keyrows::Usage(0x20, 0x2C, "keyboard_key_Space", 0x39),
    keyrows::Usage(0xBD, 0x2D, "keyboard_key_-", 0x0C),
    keyrows::Usage(0xBB, 0x2E, "keyboard_key_=", 0x0D),
    keyrows::Usage(0xDB, 0x2F, "keyboard_key_[", 0x1A),
    keyrows::Usage(0xDD, 0x30, "keyboard_key_]", 0x1B),
    keyrows::Usage(0xDC, 0x31, "keyboard_key_xiegang", 0x2B),
    keyrows::Usage(0xBA, 0x33, "keyboard_key_;", 0x27),
    keyrows::Usage(0xDE, 0x34, "keyboard_key_'", 0x28),
    keyrows::Usage(0xC0, 0x35, "keyboard_key_`", 0x29),
    keyrows::Usage(0xBC, 0x36, "keyboard_key_<", 0x33),
    keyrows::Usage(0xBE, 0x37, "keyboard_key_.", 0x34),
    keyrows::Usage(0xBF, 0x38, "keyboard_key_/", 0x35),
    keyrows::Usage(0x14, 0x39, "keyboard_key_Caplk", 0x3A),
    // 61-72: function keys
    keyrows::Usage(0x70, 0x3A, "keyboard_key_F1", 0x3B),
    keyrows::Usage(0x71, 0x3B, "keyboard_key_F2", 0x3C),
    keyrows::Usage(0x72, 0x3C, "keyboard_key_F3", 0x3D),
    keyrows::Usage(0x73, 0x3D, "keyboard_key_F4", 0x3E),
    keyrows::Usage(0x74, 0x3E, "keyboard_key_F5", 0x3F),
    keyrows::Usage(0x75, 0x3F, "keyboard_key_F6", 0x40),
    keyrows::Usage(0x76, 0x40, "keyboard_key_F7", 0x41),
    keyrows::Usage(0x77, 0x41, "keyboard_key_F8", 0x42),
    keyrows::Usage(0x78, 0x42, "keyboard_key_F9", 0x43),
    keyrows::Usage(0x79, 0x43, "keyboard_key_F10", 0x44),
    keyrows::Usage(0x7A, 0x44, "keyboard_key_F11", 0x57),
    keyrows::Usage(0x7B, 0x45, "keyboard_key_F12", 0x58),
    // 73-85: navigation block
    keyrows::Usage(0x2C, 0x46, "keyboard_key_Print Scr", 0x37, keyrows::E),
    keyrows::Usage(0x91, 0x47, "keyboard_key_Scroll Lock", 0x46),
    keyrows::Usage(0x13, 0x48, "keyboard_key_Pause", 0x45),
    keyrows::Usage(0x2D, 0x49, "keyboard_key_Insert", 0x52, keyrows::E),
    keyrows::Usage(0x24, 0x4A, "keyboard_key_Home", 0x47, keyrows::E),
    keyrows::Usage(0x21, 0x4B, "keyboard_key_Page Up", 0x49, keyrows::E),
    keyrows::Usage(0x2E, 0x4C, "keyboard_key_Delete", 0x53, keyrows::E),
    keyrows::Usage(0x23, 0x4D, "keyboard_key_End", 0x4F, keyrows::E),
    keyrows::Usage(0x22, 0x4E, "keyboard_key_Page Down", 0x51, keyrows::E),
    keyrows::Usage(0x27, 0x4F, "keyboard_key_Right", 0x4D, keyrows::E),
    keyrows::Usage(0x25, 0x50, "keyboard_key_Left", 0x4B, keyrows::E),
    keyrows::Usage(0x28, 0x51, "keyboard_key_Down", 0x50, keyrows::E),
    keyrows::Usage(0x26, 0x52, "keyboard_key_Up", 0x48, keyrows::E),
    // 86-102: numeric keypad
    keyrows::Usage(0x90, 0x53, "keyboard_key_Num Lock", 0x45, keyrows::E),
    keyrows::Usage(0x6F, 0x54, "keyboard_key_Num /", 0x35, keyrows::E),
    keyrows::Usage(0x6A, 0x55, "keyboard_key_Num *", 0x37),
    keyrows::Usage(0x6D, 0x56, "keyboard_key_Num -", 0x4A),
    keyrows::Usage(0x6B, 0x57, "keyboard_key_Num +", 0x4E),
    keyrows::Usage(0x0D, 0x58, "keyboard_key_Num Enter", 0x1C, keyrows::E),
    keyrows::Usage(0x61, 0x59, "keyboard_key_Num 1", 0x4F),
    keyrows::Usage(0x62, 0x5A, "keyboard_key_Num 2", 0x50),
    keyrows::Usage(0x63, 0x5B, "keyboard_key_Num 3", 0x51),
    keyrows::Usage(0x64, 0x5C, "keyboard_key_Num 4", 0x4B),
    keyrows::Usage(0x65, 0x5D, "keyboard_key_Num 5", 0x4C),
    keyrows::Usage(0x66, 0x5E, "keyboard_key_Num 6", 0x4D),
    keyrows::Usage(0x67, 0x5F, "keyboard_key_Num 7", 0x47),
    keyrows::Usage(0x68, 0x60, "keyboard_key_Num 8", 0x48),
    keyrows::Usage(0x69, 0x61, "keyboard_key_Num 9", 0x49),
    keyrows::Usage(0x60, 0x62, "keyboard_key_Num 0", 0x52),
    keyrows::Usage(0x6E, 0x63, "keyboard_key_Decimal", 0x53),
    // 103-113: menu key and the keys of international layouts (their virtual keys depend
    // on the layout, except those of the ISO extra key and the Japanese conversion keys)
    keyrows::Usage(0x5D, 0x65, "keyboard_key_App", 0x5D, keyrows::E),
    keyrows::Usage(0xE2, 0x64, "keyboard_key_K45", 0x56),
    keyrows::Usage(255, 0x87, "keyboard_key_K56", 0x73),
    keyrows::Usage(255, 0x89, "keyboard_key_K14", 0x7D),
    keyrows::Usage(255, 0x85, "keyboard_key_K107", 0x7E),
    keyrows::Usage(0x1D, 0x8B, "keyboard_key_K131", 0x7B),
    keyrows::Usage(0x1C, 0x8A, "keyboard_key_K132", 0x79),
    keyrows::Usage(255, 0x88, "keyboard_key_K133", 0x70),
    keyrows::Usage(255, 0x91, "keyboard_key_K150", 0x71),
    keyrows::Usage(255, 0x90, "keyboard_key_K151", 0x72),
    // Shares its scan code with the backslash key, so capture cannot tell it apart.
    keyrows::Usage(255, 0x32, "keyboard_key_K42", 0),
    // 114-131: consumer keys
    keyrows::Consumer(0xB7, 0x0192, "keyboard_key_Launch App2"),
    keyrows::Consumer(0xAC, 0x0223, "keyboard_key_Browaer Home"),
    keyrows::Consumer(0xB3, 0x00CD, "keyboard_key_Media Play Pause"),
    keyrows::Consumer(0xAA, 0x0221, "keyboard_key_Browser Search"),
    keyrows::Consumer(0xB4, 0x018A, "keyboard_key_Launch Mail"),
    keyrows::Consumer(0xAF, 0x00E9, "keyboard_key_Volume Up"),
    keyrows::Consumer(0xAD, 0x00E2, "keyboard_key_Volume Mute"),
    keyrows::Consumer(0xB2, 0x00B7, "keyboard_key_Media Stop"),
    keyrows::Consumer(0xAE, 0x00EA, "keyboard_key_Volume Down"),
    keyrows::Consumer(0xAB, 0x022A, "keyboard_key_Browser Favorites"),
    keyrows::Consumer(0xA7, 0x0225, "keyboard_key_Browser ForWard"),
    keyrows::Consumer(0xA6, 0x0224, "keyboard_key_Browser Back"),
    keyrows::Consumer(0xB1, 0x00B6, "keyboard_key_Media Prev Track"),
    keyrows::Consumer(0xB0, 0x00B5, "keyboard_key_Media Next Track"),
    keyrows::Consumer(0xB6, 0x0194, "keyboard_key_Computer"),
    keyrows::Consumer(0xA8, 0x0227, "keyboard_key_Browser Refresh"),
    keyrows::Consumer(0xA9, 0x0226, "wed_stop"),
    keyrows::Consumer(0xB5, 0x0183, "keyboard_key_Launch Media Select"),
    // 132-134: system keys
    keyrows::Row(255, kTypeSystem, 0x01, 0, "keyboard_key_Power"),
    keyrows::Row(0x5F, kTypeSystem, 0x02, 0, "keyboard_key_Sleep"),
    keyrows::Row(255, kTypeSystem, 0x04, 0, "keyboard_key_Wakeup"),
    // 135-141: the keyboard's own keys
    keyrows::Row(0, kTypeKeyboardMacroKey, 0xA2, 0x01, "keyboard_key_M1"),
    keyrows::Row(0, kTypeKeyboardMacroKey, 0xA2, 0x02, "keyboard_key_M2"),
    keyrows::Row(0, kTypeKeyboardMacroKey, 0xA2, 0x03, "keyboard_key_M3"),
    keyrows::Row(0, kTypeKeyboardMacroKey, 0xA2, 0x04, "keyboard_key_M4"),
    keyrows::Row(0, kTypeKeyboardMacroKey, 0xA2, 0x05, "keyboard_key_M5"),
    keyrows::Row(0, kTypeDeviceKey, 0x01, 0, "keyboard_key_FN"),
    keyrows::Row(0, kTypeDeviceKey, 0x1B, 0, "keyboard_key_GM"),
}};

// The Linux input key code of each capturable keyboard row, in row order (rows 0-112):
// key capture on this platform turns the code into the row's scan code.
struct EvdevKey {
  // A KEY_ code from linux/input-event-codes.h.
  std::uint16_t evdevCode;
  // Must equal the scan code of the keyboard row at the same index, since the index is the row;
  // e.g. entry 4 (KEY_RIGHTCTRL) and row 4 both hold 0x1D with the flag set.
  std::uint8_t scanCode;
  // Set for E0-prefixed keys; the right Shift entry has it set to agree with row 5, whose flag
  // follows the capture hook.
  bool extended;
};

// Each entry names a distinct key code, and entries 0-112 mirror rows 0-112, so adding a
// capturable row means adding its entry at the same position. Entries sharing a scan code differ
// only by the flag: KEY_ENTER gives 0x1C without it (row 44), KEY_KPENTER 0x1C with it (row 91).
inline constexpr std::array<EvdevKey, 113> kEvdevKeys{{
    {KEY_LEFTCTRL, 0x1D, false},
    {KEY_LEFTSHIFT, 0x2A, false},
    {KEY_LEFTALT, 0x38, false},
    {KEY_LEFTMETA, 0x5B, true},
    {KEY_RIGHTCTRL, 0x1D, true},
    {KEY_RIGHTSHIFT, 0x36, true},
    {KEY_RIGHTALT, 0x38, true},
    {KEY_RIGHTMETA, 0x5C, true},
    {KEY_A, 0x1E, false},
    {KEY_B, 0x30, false},
    {KEY_C, 0x2E, false},
    {KEY_D, 0x20, false},
    {KEY_E, 0x12, false},
    {KEY_F, 0x21, false},
    {KEY_G, 0x22, false},
    {KEY_H, 0x23, false},
    {KEY_I, 0x17, false},
    {KEY_J, 0x24, false},
    {KEY_K, 0x25, false},
    {KEY_L, 0x26, false},
    {KEY_M, 0x32, false},
    {KEY_N, 0x31, false},
    {KEY_O, 0x18, false},
    {KEY_P, 0x19, false},
    {KEY_Q, 0x10, false},
    {KEY_R, 0x13, false},
    {KEY_S, 0x1F, false},
    {KEY_T, 0x14, false},
    {KEY_U, 0x16, false},
    {KEY_V, 0x2F, false},
    {KEY_W, 0x11, false},
    {KEY_X, 0x2D, false},
    {KEY_Y, 0x15, false},
    {KEY_Z, 0x2C, false},
    {KEY_1, 0x02, false},
    {KEY_2, 0x03, false},
    {KEY_3, 0x04, false},
    {KEY_4, 0x05, false},
    {KEY_5, 0x06, false},
    {KEY_6, 0x07, false},
    {KEY_7, 0x08, false},
    {KEY_8, 0x09, false},
    {KEY_9, 0x0A, false},
    {KEY_0, 0x0B, false},
    {KEY_ENTER, 0x1C, false},
    {KEY_ESC, 0x01, false},
    {KEY_BACKSPACE, 0x0E, false},
    {KEY_TAB, 0x0F, false},
    {KEY_SPACE, 0x39, false},
    {KEY_MINUS, 0x0C, false},
    {KEY_EQUAL, 0x0D, false},
    {KEY_LEFTBRACE, 0x1A, false},
    {KEY_RIGHTBRACE, 0x1B, false},
    {KEY_BACKSLASH, 0x2B, false},
    {KEY_SEMICOLON, 0x27, false},
    {KEY_APOSTROPHE, 0x28, false},
    {KEY_GRAVE, 0x29, false},
    {KEY_COMMA, 0x33, false},
    {KEY_DOT, 0x34, false},
    {KEY_SLASH, 0x35, false},
    {KEY_CAPSLOCK, 0x3A, false},
    {KEY_F1, 0x3B, false},
    {KEY_F2, 0x3C, false},
    {KEY_F3, 0x3D, false},
    {KEY_F4, 0x3E, false},
    {KEY_F5, 0x3F, false},
    {KEY_F6, 0x40, false},
    {KEY_F7, 0x41, false},
    {KEY_F8, 0x42, false},
    {KEY_F9, 0x43, false},
    {KEY_F10, 0x44, false},
    {KEY_F11, 0x57, false},
    {KEY_F12, 0x58, false},
    {KEY_SYSRQ, 0x37, true},
    {KEY_SCROLLLOCK, 0x46, false},
    {KEY_PAUSE, 0x45, false},
    {KEY_INSERT, 0x52, true},
    {KEY_HOME, 0x47, true},
    {KEY_PAGEUP, 0x49, true},
    {KEY_DELETE, 0x53, true},
    {KEY_END, 0x4F, true},
    {KEY_PAGEDOWN, 0x51, true},
    {KEY_RIGHT, 0x4D, true},
    {KEY_LEFT, 0x4B, true},
    {KEY_DOWN, 0x50, true},
    {KEY_UP, 0x48, true},
    {KEY_NUMLOCK, 0x45, true},
    {KEY_KPSLASH, 0x35, true},
    {KEY_KPASTERISK, 0x37, false},
    {KEY_KPMINUS, 0x4A, false},
    {KEY_KPPLUS, 0x4E, false},
    {KEY_KPENTER, 0x1C, true},
    {KEY_KP1, 0x4F, false},
    {KEY_KP2, 0x50, false},
    {KEY_KP3, 0x51, false},
    {KEY_KP4, 0x4B, false},
    {KEY_KP5, 0x4C, false},
    {KEY_KP6, 0x4D, false},
    {KEY_KP7, 0x47, false},
    {KEY_KP8, 0x48, false},
    {KEY_KP9, 0x49, false},
    {KEY_KP0, 0x52, false},
    {KEY_KPDOT, 0x53, false},
    {KEY_COMPOSE, 0x5D, true},
    {KEY_102ND, 0x56, false},
    {KEY_RO, 0x73, false},
    {KEY_YEN, 0x7D, false},
    {KEY_KPCOMMA, 0x7E, false},
    {KEY_MUHENKAN, 0x7B, false},
    {KEY_HENKAN, 0x79, false},
    {KEY_KATAKANAHIRAGANA, 0x70, false},
    {KEY_HANJA, 0x71, false},
    {KEY_HANGEUL, 0x72, false},
}};

} // namespace quorvex::panels
