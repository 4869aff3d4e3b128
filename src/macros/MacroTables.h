#pragma once

// The tables behind macro recording and the editor's rows: which keys and mouse
// buttons a recording takes, what event each becomes and which name key (language
// table) its row shows; and the reverse, the name a stored event shows.

#include <json/value.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvex::macros {

// "Type" values of macro events.
inline constexpr int kEventMouseButton = 1;
inline constexpr int kEventMoveX = 4;
inline constexpr int kEventMoveY = 5;
inline constexpr int kEventModifier = 9;
inline constexpr int kEventKey = 10;

// A key the recorder takes: its set-1 scan code and extended flag, and the event it
// becomes ("Type" 9 with a modifier bit, or "Type" 10 with a HID usage).
struct KeyRecorderRow {
  std::string_view nameKey;
  std::uint8_t scanCode;
  bool extended;
  std::uint8_t type;
  std::uint8_t button;
};

// The eight modifiers first, then the keys from "keyboard_key_A" on.
inline constexpr std::size_t kKeyRecorderModifierRows = 8;
extern const std::array<KeyRecorderRow, 113> kKeyRecorderRows;

// Mouse messages the recorder and the editor's insert buttons know.
inline constexpr std::uint32_t kMsgMouseMove = 512;
inline constexpr std::uint32_t kMsgLeftDown = 513;
inline constexpr std::uint32_t kMsgLeftUp = 514;
inline constexpr std::uint32_t kMsgRightDown = 516;
inline constexpr std::uint32_t kMsgRightUp = 517;
inline constexpr std::uint32_t kMsgMiddleDown = 519;
inline constexpr std::uint32_t kMsgMiddleUp = 520;
inline constexpr std::uint32_t kMsgWheel = 522;
inline constexpr std::uint32_t kMsgExtraDown = 523;
inline constexpr std::uint32_t kMsgExtraUp = 524;

// Key messages: down, up, and down/up of a key pressed with Alt ("system" keys).
inline constexpr std::uint32_t kMsgKeyDown = 256;
inline constexpr std::uint32_t kMsgKeyUp = 257;
inline constexpr std::uint32_t kMsgSysKeyDown = 260;
inline constexpr std::uint32_t kMsgSysKeyUp = 261;

// A mouse event the recorder or the editor makes. Bit 7 of `typeByte` means "down",
// bits 0-6 are the "Type".
struct MouseEventRow {
  std::uint32_t message;
  std::uint8_t eventClass;
  std::uint8_t button;
  std::uint8_t typeByte;
  std::string_view nameKey;
};

// Rows 0-5 left/right/middle down and up, 6-7 forward, 8-9 back, 10-13 pointer moves
// (left, right, up, down), 14 the wheel.
extern const std::array<MouseEventRow, 15> kMouseEventRows;

// The recorder's row for a key, or null when the key is not recorded.
const KeyRecorderRow* FindKeyRecorderRow(std::uint32_t scanCode, bool extended);

// The row of a recorded mouse message: rows 0-5 by message; for the extra buttons
// (523/524) the high word of `extraData` picks forward (2) or back (1). Null otherwise.
const MouseEventRow* FindRecordedMouseRow(std::uint32_t message, std::uint32_t extraData);

// How a row shows an event's name and action.
enum class NameStyle : std::uint8_t { kNone, kKeyboard, kMouse };
enum class ActionStyle : std::uint8_t { kDown, kUp, kText };

struct StoredEventLabel {
  NameStyle nameStyle = NameStyle::kNone;
  std::string_view nameKey; // empty when no table row matches
  ActionStyle actionStyle = ActionStyle::kUp;
  bool actionShowsDistance = false; // pointer moves show "Button" as the action text
};

// The name and action look of a stored event, from its "Type", "Button" and "Action".
StoredEventLabel LabelOfStoredEvent(const Json::Value& event);

// A new event: {"Action", "Button", "Type", "Delay"} with "Delay" as given.
Json::Value MakeMacroEvent(bool down, int button, int type, Json::Value delay);

} // namespace quorvex::macros
