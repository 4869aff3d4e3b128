/*
 * Holds the two lookup tables that link captured input to stored macro events, plus the searches
 * over them. Recording goes from a scan code and extended flag, or from a mouse message, to a
 * table row. That row's type and button fill a new event built by MakeMacroEvent. Showing a macro
 * goes the other way: LabelOfStoredEvent reads a stored event's "Type", "Button" and "Action" and
 * scans the same rows for the name key to display. Several searches use fixed index ranges instead
 * of checking a row's kind, so both directions depend on the row order the header describes.
 */
#include "macros/MacroTables.h"

#include "documents/JsonHelpers.h"

namespace quorvex::macros {

// clang-format off
const std::array<KeyRecorderRow, 113> kKeyRecorderRows{{
    {"keyboard_key_LCtrl", 0x1D, false, 9, 0x01},
    {"keyboard_key_LShift", 0x2A, false, 9, 0x02},
    {"keyboard_key_LAlt", 0x38, false, 9, 0x04},
    {"keyboard_key_LWin", 0x5B, true, 9, 0x08},
    {"keyboard_key_RCtrl", 0x1D, true, 9, 0x10},
    {"keyboard_key_RShift", 0x36, true, 9, 0x20},
    {"keyboard_key_RAlt", 0x38, true, 9, 0x40},
    {"keyboard_key_RWin", 0x5C, true, 9, 0x80},
    {"keyboard_key_A", 0x1E, false, 10, 0x04},
    {"keyboard_key_B", 0x30, false, 10, 0x05},
    {"keyboard_key_C", 0x2E, false, 10, 0x06},
    {"keyboard_key_D", 0x20, false, 10, 0x07},
    {"keyboard_key_E", 0x12, false, 10, 0x08},
    {"keyboard_key_F", 0x21, false, 10, 0x09},
    {"keyboard_key_G", 0x22, false, 10, 0x0A},
    {"keyboard_key_H", 0x23, false, 10, 0x0B},
    {"keyboard_key_I", 0x17, false, 10, 0x0C},
    {"keyboard_key_J", 0x24, false, 10, 0x0D},
    {"keyboard_key_K", 0x25, false, 10, 0x0E},
    {"keyboard_key_L", 0x26, false, 10, 0x0F},
    {"keyboard_key_M", 0x32, false, 10, 0x10},
    {"keyboard_key_N", 0x31, false, 10, 0x11},
    {"keyboard_key_O", 0x18, false, 10, 0x12},
    {"keyboard_key_P", 0x19, false, 10, 0x13},
    {"keyboard_key_Q", 0x10, false, 10, 0x14},
    {"keyboard_key_R", 0x13, false, 10, 0x15},
    {"keyboard_key_S", 0x1F, false, 10, 0x16},
    {"keyboard_key_T", 0x14, false, 10, 0x17},
    {"keyboard_key_U", 0x16, false, 10, 0x18},
    {"keyboard_key_V", 0x2F, false, 10, 0x19},
    {"keyboard_key_W", 0x11, false, 10, 0x1A},
    {"keyboard_key_X", 0x2D, false, 10, 0x1B},
    {"keyboard_key_Y", 0x15, false, 10, 0x1C},
    {"keyboard_key_Z", 0x2C, false, 10, 0x1D},
    {"keyboard_key_1", 0x02, false, 10, 0x1E},
    {"keyboard_key_2", 0x03, false, 10, 0x1F},
    {"keyboard_key_3", 0x04, false, 10, 0x20},
    {"keyboard_key_4", 0x05, false, 10, 0x21},
    {"keyboard_key_5", 0x06, false, 10, 0x22},
    {"keyboard_key_6", 0x07, false, 10, 0x23},
    {"keyboard_key_7", 0x08, false, 10, 0x24},
    {"keyboard_key_8", 0x09, false, 10, 0x25},
    {"keyboard_key_9", 0x0A, false, 10, 0x26},
    {"keyboard_key_0", 0x0B, false, 10, 0x27},
    {"keyboard_key_Enter", 0x1C, false, 10, 0x28},
    {"keyboard_key_Esc", 0x01, false, 10, 0x29},
    {"keyboard_key_BackSpace", 0x0E, false, 10, 0x2A},
    {"keyboard_key_Tab", 0x0F, false, 10, 0x2B},
    {"keyboard_key_Space", 0x39, false, 10, 0x2C},
    {"keyboard_key_-", 0x0C, false, 10, 0x2D},
    {"keyboard_key_=", 0x0D, false, 10, 0x2E},
    {"keyboard_key_[", 0x1A, false, 10, 0x2F},
    {"keyboard_key_]", 0x1B, false, 10, 0x30},
    {"keyboard_key_xiegang", 0x2B, false, 10, 0x31},
    {"keyboard_key_;", 0x27, false, 10, 0x33},
    {"keyboard_key_'", 0x28, false, 10, 0x34},
    {"keyboard_key_`", 0x29, false, 10, 0x35},
    {"keyboard_key_<", 0x33, false, 10, 0x36},
    {"keyboard_key_.", 0x34, false, 10, 0x37},
    {"keyboard_key_/", 0x35, false, 10, 0x38},
    {"keyboard_key_Caplk", 0x3A, false, 10, 0x39},
    {"keyboard_key_F1", 0x3B, false, 10, 0x3A},
    {"keyboard_key_F2", 0x3C, false, 10, 0x3B},
    {"keyboard_key_F3", 0x3D, false, 10, 0x3C},
    {"keyboard_key_F4", 0x3E, false, 10, 0x3D},
    {"keyboard_key_F5", 0x3F, false, 10, 0x3E},
    {"keyboard_key_F6", 0x40, false, 10, 0x3F},
    {"keyboard_key_F7", 0x41, false, 10, 0x40},
    {"keyboard_key_F8", 0x42, false, 10, 0x41},
    {"keyboard_key_F9", 0x43, false, 10, 0x42},
    {"keyboard_key_F10", 0x44, false, 10, 0x43},
    {"keyboard_key_F11", 0x57, false, 10, 0x44},
    {"keyboard_key_F12", 0x58, false, 10, 0x45},
    {"keyboard_key_Print Scr", 0x37, true, 10, 0x46},
    {"keyboard_key_Scroll Lock", 0x46, false, 10, 0x47},
    {"keyboard_key_Pause", 0x45, false, 10, 0x48},
    {"keyboard_key_Insert", 0x52, true, 10, 0x49},
    {"keyboard_key_Home", 0x47, true, 10, 0x4A},
    {"keyboard_key_Page Up", 0x49, true, 10, 0x4B},
    {"keyboard_key_Delete", 0x53, true, 10, 0x4C},
    {"keyboard_key_End", 0x4F, true, 10, 0x4D},
    {"keyboard_key_Page Down", 0x51, true, 10, 0x4E},
    {"keyboard_key_Right", 0x4D, true, 10, 0x4F},
    {"keyboard_key_Left", 0x4B, true, 10, 0x50},
    {"keyboard_key_Down", 0x50, true, 10, 0x51},
    {"keyboard_key_Up", 0x48, true, 10, 0x52},
    {"keyboard_key_Num Lock", 0x45, true, 10, 0x53},
    {"keyboard_key_Num /", 0x35, true, 10, 0x54},
    {"keyboard_key_Num *", 0x37, false, 10, 0x55},
    {"keyboard_key_Num -", 0x4A, false, 10, 0x56},
    {"keyboard_key_Num +", 0x4E, false, 10, 0x57},
    {"keyboard_key_Num Enter", 0x1C, true, 10, 0x58},
    {"keyboard_key_Num 1", 0x4F, false, 10, 0x59},
    {"keyboard_key_Num 2", 0x50, false, 10, 0x5A},
    {"keyboard_key_Num 3", 0x51, false, 10, 0x5B},
    {"keyboard_key_Num 4", 0x4B, false, 10, 0x5C},
    {"keyboard_key_Num 5", 0x4C, false, 10, 0x5D},
    {"keyboard_key_Num 6", 0x4D, false, 10, 0x5E},
    {"keyboard_key_Num 7", 0x47, false, 10, 0x5F},
    {"keyboard_key_Num 8", 0x48, false, 10, 0x60},
    {"keyboard_key_Num 9", 0x49, false, 10, 0x61},
    {"keyboard_key_Num 0", 0x52, false, 10, 0x62},
    {"keyboard_key_Decimal", 0x53, false, 10, 0x63},
    {"keyboard_key_App", 0x5D, true, 10, 0x65},
    {"keyboard_key_K45", 0x56, false, 10, 0x64},
    {"keyboard_key_K56", 0x73, false, 10, 0x87},
    {"keyboard_key_K14", 0x7D, false, 10, 0x89},
    {"keyboard_key_K107", 0x7E, false, 10, 0x85},
    {"keyboard_key_K131", 0x7B, false, 10, 0x8B},
    {"keyboard_key_K132", 0x79, false, 10, 0x8A},
    {"keyboard_key_K133", 0x70, false, 10, 0x88},
    {"keyboard_key_K150", 0x71, false, 10, 0x91},
    {"keyboard_key_K151", 0x72, false, 10, 0x90},
}};

// Each button has a down row followed by its up row, so an index plus 0 or 1 picks the action.
// Forward and back share the extra-button messages and differ only in button, so they cannot be
// told apart by message. For the moves, one Type covers two directions: Type 4 down is left, Type
// 4 up is right, Type 5 down is up and Type 5 up is down.
const std::array<MouseEventRow, 15> kMouseEventRows{{
    {kMsgLeftDown, 0x10, 1, 0x81, "mouse_key_left"},
    {kMsgLeftUp, 0x10, 1, 0x01, "mouse_key_left"},
    {kMsgRightDown, 0x10, 2, 0x81, "mouse_key_right"},
    {kMsgRightUp, 0x10, 2, 0x01, "mouse_key_right"},
    {kMsgMiddleDown, 0x10, 4, 0x81, "mouse_key_middle"},
    {kMsgMiddleUp, 0x10, 4, 0x01, "mouse_key_middle"},
    {kMsgExtraDown, 0x10, 16, 0x81, "mouse_key_forward"},
    {kMsgExtraUp, 0x10, 16, 0x01, "mouse_key_forward"},
    {kMsgExtraDown, 0x10, 8, 0x81, "mouse_key_back"},
    {kMsgExtraUp, 0x10, 8, 0x01, "mouse_key_back"},
    {4, 0x15, 0, 0x84, "mouse_move_to_left_text"},
    {4, 0x15, 0, 0x04, "mouse_move_to_right_text"},
    {5, 0x15, 0, 0x85, "mouse_move_to_up_text"},
    {5, 0x15, 0, 0x05, "mouse_move_to_down_text"},
    {kMsgWheel, 0x12, 0, 0x00, "mouse_cursor_text"},
}};
// clang-format on

const KeyRecorderRow* FindKeyRecorderRow(std::uint32_t scanCode, bool extended) {
  // A linear scan in which the first row matching both the scan code and the extended flag wins.
  // The flag matters because one code can name two keys: 0x1D is the left Ctrl without it and the
  // right Ctrl with it.
  for (const KeyRecorderRow& row : kKeyRecorderRows) {
    if (row.scanCode == scanCode && row.extended == extended) {
      return &row;
    }
  }
  return nullptr;
}

const MouseEventRow* FindRecordedMouseRow(std::uint32_t message, std::uint32_t extraData) {
  // Only the first six rows are matched by message, since left, right and middle each have their
  // own down and up message.
  for (std::size_t i = 0; i < 6; ++i) {
    if (kMouseEventRows[i].message == message) {
      return &kMouseEventRows[i];
    }
  }
  // Any other message, including the pointer move and the wheel, has no recorded row.
  if (message != kMsgExtraDown && message != kMsgExtraUp) {
    return nullptr;
  }
  // The offset within a forward or back pair: 0 selects the down row, 1 the up row.
  const std::size_t down = message == kMsgExtraDown ? 0 : 1;
  // The high 16 bits carry the extra button's number. Example: message 524 with extraData
  // 0x00010000 gives 1, so the result is row 8 + 1, the back button's up row.
  switch (extraData >> 16) {
  case 2:
    return &kMouseEventRows[6 + down];
  case 1:
    return &kMouseEventRows[8 + down];
  // Any other number, including 0, yields null.
  default:
    return nullptr;
  }
}

// Fields a case does not set keep their defaults. An unknown Type therefore gets NameStyle::kNone
// and an empty name key, but still a down or up action.
StoredEventLabel LabelOfStoredEvent(const Json::Value& event) {
  StoredEventLabel label;
  const int type = documents::JsonIntMember(event, "Type");
  const int button = documents::JsonIntMember(event, "Button");
  // Only the exact text "down" counts as down; any other value shows as up.
  const bool down = documents::JsonToText(documents::JsonMember(event, "Action")) == "down";
  label.actionStyle = down ? ActionStyle::kDown : ActionStyle::kUp;
  switch (type) {
  case kEventKey:
    label.nameStyle = NameStyle::kKeyboard;
    // The search starts after the eight modifier rows and also checks the row type, because key
    // usages and modifier bits overlap. Button 0x04 with Type 10 finds "keyboard_key_A", while
    // 0x04 among the modifiers is the left Alt bit.
    for (std::size_t i = kKeyRecorderModifierRows; i < kKeyRecorderRows.size(); ++i) {
      if (kKeyRecorderRows[i].type == kEventKey && kKeyRecorderRows[i].button == button) {
        label.nameKey = kKeyRecorderRows[i].nameKey;
        break;
      }
    }
    break;
  case kEventModifier:
    label.nameStyle = NameStyle::kKeyboard;
    // The Button is compared with the single-bit values of the first eight rows. A Button holding
    // two bits, e.g. 0x03, matches no row and leaves the name empty.
    for (std::size_t i = 0; i < kKeyRecorderModifierRows; ++i) {
      if (kKeyRecorderRows[i].button == button) {
        label.nameKey = kKeyRecorderRows[i].nameKey;
        break;
      }
    }
    break;
  case kEventMouseButton:
    label.nameStyle = NameStyle::kMouse;
    // The down and up rows carry the same name, so the first hit is enough. Example: Button 8
    // stops at row 8, "mouse_key_back".
    for (std::size_t i = 0; i < 10; ++i) {
      if (kMouseEventRows[i].button == button) {
        label.nameKey = kMouseEventRows[i].nameKey;
        break;
      }
    }
    break;
  case kEventMoveX:
  case kEventMoveY: {
    label.nameStyle = NameStyle::kMouse;
    label.actionStyle = ActionStyle::kText;
    label.actionShowsDistance = true;
    // Rebuilds the table's typeByte from the stored Type and Action. Type 5 with Action "up" gives
    // 5, which matches row 13, "mouse_move_to_down_text".
    const int typeByte = type + (down ? 0x80 : 0);
    for (std::size_t i = 10; i < 14; ++i) {
      if (kMouseEventRows[i].typeByte == typeByte) {
        label.nameKey = kMouseEventRows[i].nameKey;
        break;
      }
    }
    break;
  }
  // Types 2 and 3 show as mouse text actions but find no name key in either table.
  case 2:
  case 3:
    label.nameStyle = NameStyle::kMouse;
    label.actionStyle = ActionStyle::kText;
    break;
  default:
    break;
  }
  return label;
}

// The delay is moved in as given, so the caller decides its JSON type.
Json::Value MakeMacroEvent(bool down, int button, int type, Json::Value delay) {
  Json::Value event(Json::objectValue);
  event["Action"] = down ? "down" : "up";
  event["Button"] = button;
  event["Type"] = type;
  event["Delay"] = std::move(delay);
  return event;
}

} // namespace quorvex::macros
