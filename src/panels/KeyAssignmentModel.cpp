/*
 * Translates between a key's stored action, a type byte with two parameter bytes, and the
 * assignment panel. ShowAssignment decodes an action into an AssignmentView of function, row and
 * fields; BuildAssignment encodes a PanelInput back, changing only the three action bytes of the
 * current assignment. AssignmentName builds the display text through a translate callback, and the
 * capture functions map a scan code or evdev key to a keyboard row. Every table lookup is a linear
 * search in which the first matching row wins.
 */
#include "panels/KeyAssignmentModel.h"

#include <algorithm>
#include <cstddef>

namespace quorvex::panels {

namespace {

std::uint8_t Byte(int v) {
  // Keeps the low eight bits: 300 becomes 44.
  return static_cast<std::uint8_t>(v & 0xFF);
}

// The first row of a list that sends (type, p1, p2); -1 when none does.
template <std::size_t N>
int FindRow(const std::array<KeyRow, N>& rows, std::uint8_t type, std::uint8_t p1,
            std::uint8_t p2) {
  for (std::size_t i = 0; i < N; ++i) {
    if (rows[i].type == type && rows[i].p1 == p1 && rows[i].p2 == p2) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The keyboard row that sends a bare HID usage (rows 8-113 only: the later rows carry
// other types whose parameter 2 is no usage).
int FindUsageRow(std::uint8_t usage) {
  // Only parameter 2 is compared; the row's type and parameter 1 are ignored.
  for (int r = kFirstUsageRow; r < kUsageRowEnd; ++r) {
    if (kKeyboardRows[r].p2 == usage) {
      return r;
    }
  }
  return -1;
}

int FindModifierRow(std::uint8_t bits) {
  for (int r = kFirstModifierRow; r < kFirstModifierRow + kModifierRowCount; ++r) {
    // Only an exact match finds a row, so a p1 with two modifier bits set finds none and gives -1.
    if (kKeyboardRows[r].p1 == bits) {
      return r;
    }
  }
  return -1;
}

// Copies what a row sends into an assignment that keeps its key index.
KeyAssignment WithAction(KeyAssignment a, std::uint8_t type, std::uint8_t p1, std::uint8_t p2) {
  a.type = type;
  a.p1 = p1;
  a.p2 = p2;
  return a;
}

template <std::size_t N>
KeyAssignment FromRow(const std::array<KeyRow, N>& rows, int row, const KeyAssignment& current) {
  // A row outside the list, such as -1 for nothing chosen, leaves the assignment unchanged.
  if (row < 0 || row >= static_cast<int>(N)) {
    return current;
  }
  const KeyRow& r = rows[static_cast<std::size_t>(row)];
  return WithAction(current, r.type, r.p1, r.p2);
}

void ShowKeyboard(const KeyAssignment& a, AssignmentView& v) {
  v.function = kFunctionKeyboard;
  // No modifier: the key row must match all three bytes, and the view asks for the parameter
  // fields to be cleared when none does.
  if (a.p1 == 0) {
    v.modifierOption = -1;
    v.keyRow = FindRow(kKeyboardRows, kTypeKeyboard, a.p1, a.p2);
    v.clearsParameters = v.keyRow < 0;
    return;
  }
  // A p1 from 129 to 255 is shown as a key combination, not as modifiers.
  if (a.p1 > 128) {
    v.function = kFunctionCombination;
    v.row = FindRow(kCombinationRows, a.type, a.p1, a.p2);
    return;
  }
  // Several modifiers at once have no option of their own.
  const int modifierRow = FindModifierRow(a.p1);
  v.modifierOption = modifierRow < 0 ? 0 : ModifierOptionOfRow(modifierRow);
  v.keyRow = a.p2 == 0 ? -1 : FindUsageRow(a.p2);
}

void ShowMacro(const KeyAssignment& a, int macroCount, AssignmentView& v) {
  v.function = kFunctionMacro;
  // Macro numbers count from 0, so the number of macros is already outside the list.
  const bool known = a.p1 < macroCount;
  // A plain macro carries its run mode in p2, and a mode at or above the repeat mode shows none;
  // with 3 macros, p1 3 shows no row.
  if (a.type == kTypeMacro) {
    v.row = known ? a.p1 : -1;
    v.runMode = known && a.p2 < kRepeatRunMode ? a.p2 : -1;
    v.repeatShown = false;
    return;
  }
  v.row = known ? a.p1 : -1;
  v.runMode = kRepeatRunMode;
  v.repeatShown = known;
  v.repeatCount = a.p2;
}

} // namespace

bool SameAction(const KeyAssignment& a, const KeyAssignment& b) {
  return a.type == b.type && a.p1 == b.p1 && a.p2 == b.p2;
}

int FunctionOfType(std::uint8_t type) {
  for (const AssignmentTypeInfo& t : kAssignmentTypes) {
    if (t.type == type) {
      return t.function;
    }
  }
  return kFunctionNone;
}

std::string_view TypeNameKey(std::uint8_t type) {
  for (const AssignmentTypeInfo& t : kAssignmentTypes) {
    if (t.type == type) {
      return t.nameKey;
    }
  }
  return kUnknownKeyText;
}

bool FunctionOffered(int deviceType, int function) {
  constexpr int kKeyboardDevice = 1;
  // Numbers outside Default to Combination are never offered; device type 1 is offered the rest
  // except resolution and recoil.
  if (function < kFunctionDefault || function > kFunctionCombination) {
    return false;
  }
  return deviceType != kKeyboardDevice ||
         (function != kFunctionResolution && function != kFunctionRecoil);
}

// (row + 1) % 5 + (row + 1) / 5: row 0 gives 1, row 3 gives 4, row 4 gives 0 + 1 = 1 and row 7
// gives 3 + 1 = 4.
int ModifierOptionOfRow(int row) {
  return (row + 1) % 5 + (row + 1) / 5;
}

AssignmentView ShowAssignment(const KeyAssignment& shown, const KeyAssignment& factory,
                              int macroCount) {
  AssignmentView v;
  // An action equal to the factory one is shown as the default even when it is stored explicitly.
  if (shown.type == kTypeNone || SameAction(shown, factory)) {
    v.function = kFunctionDefault;
    return v;
  }
  switch (shown.type) {
  case kTypeMouseButton:
    v.function = kFunctionMouseButton;
    v.row = FindRow(kMouseButtonRows, shown.type, shown.p1, shown.p2);
    break;
  case kTypeResolution:
    v.function = kFunctionResolution;
    v.row = FindRow(kResolutionRows, shown.type, shown.p1, shown.p2);
    break;
  case kTypeConsumer:
    v.function = kFunctionConsumer;
    v.row = FindRow(kConsumerRows, shown.type, shown.p1, shown.p2);
    break;
  case kTypeSystem:
    v.function = kFunctionSystem;
    v.row = FindRow(kSystemRows, shown.type, shown.p1, shown.p2);
    break;
  case kTypeMouseMove:
  case kTypeWheel: {
    v.function = shown.type == kTypeMouseMove ? kFunctionMouseMove : kFunctionWheel;
    // p1 packs the burst count in the high nibble and the delay in the low one: 0x35 gives count
    // 3, delay 5.
    v.burstCount = shown.p1 >> 4;
    v.burstDelay = shown.p1 & 0x0F;
    const bool second = (shown.p2 & 0x80) != 0;
    v.direction = second ? 1 : 0;
    const int low = shown.p2 & 0x7F;
    // The wheel stores its second direction as 128 - speed.
    v.speed = !second ? shown.p2 : (shown.type == kTypeWheel ? 128 - low : low);
    break;
  }
  case kTypeRapidFire:
    v.function = kFunctionRapidFire;
    v.fireInterval = shown.p1;
    v.fireCount = shown.p2;
    break;
  case kTypeKeyboard:
    ShowKeyboard(shown, v);
    break;
  case kTypeMacro:
  case kTypeMacroRepeat:
    ShowMacro(shown, macroCount, v);
    break;
  case kTypeRecoil:
    v.function = kFunctionRecoil;
    // p1 names the pattern when it is below the pattern count.
    v.row = shown.p1 < kRecoilPatternCount ? shown.p1 : -1;
    break;
  case kTypeCombination:
    v.function = kFunctionCombination;
    v.row = FindRow(kCombinationRows, shown.type, shown.p1, shown.p2);
    break;
  default:
    v.function = kFunctionNone;
    break;
  }
  return v;
}

int ReadDecimal(std::string_view text) {
  // Spaces and tabs are trimmed at both ends; any other non-digit, a sign or an inner blank, makes
  // the text 0: " 12 " gives 12, "1 2" and "-3" give 0.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  if (text.empty()) {
    return 0;
  }
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return 0;
    }
    // Held at 65535 at each digit so the int never overflows: "70000" gives 65535.
    value = std::min(value * 10 + (c - '0'), 65535);
  }
  return value;
}

KeyAssignment BuildAssignment(const PanelInput& in, const KeyAssignment& current,
                              const KeyAssignment& factory, int macroCount) {
  // Values wider than their field would spill into the direction bit or wrap around,
  // so they are held at the largest value the field takes.
  const auto byteOf = [](std::string_view text) { return std::min(ReadDecimal(text), 255); };
  switch (in.function) {
  case kFunctionDefault:
    return WithAction(current, factory.type, factory.p1, factory.p2);
  case kFunctionMouseButton:
    return FromRow(kMouseButtonRows, in.row, current);
  case kFunctionResolution:
    return FromRow(kResolutionRows, in.row, current);
  case kFunctionConsumer:
    return FromRow(kConsumerRows, in.row, current);
  case kFunctionSystem:
    return FromRow(kSystemRows, in.row, current);
  case kFunctionCombination:
    return FromRow(kCombinationRows, in.row, current);
  case kFunctionMouseMove:
  case kFunctionWheel: {
    // Count and delay each keep their value modulo 16 and are packed as ShowAssignment splits
    // them: count 3, delay 20 gives 3 * 16 + 4 = 52 (0x34).
    const int p1 = (ReadDecimal(in.countText) % 16) * 16 + ReadDecimal(in.delayText) % 16;
    const int speed = ReadDecimal(in.speedText);
    int p2 = 0;
    if (in.direction == 1 && in.function == kFunctionWheel) {
      // The wheel's second direction stores 128 - speed with bit 7, speed held at 1 to 128: speed
      // 5 gives 123 | 0x80 = 251, and speed 0 counts as 1 and gives 255.
      p2 = (128 - std::clamp(speed, 1, 128)) | 0x80;
    } else if (in.direction == 1) {
      // Mouse movement keeps the speed in the low seven bits, at most 127, and marks the second
      // direction with bit 7.
      p2 = std::min(speed, 127) | 0x80;
    } else {
      p2 = std::min(speed, 127);
    }
    const std::uint8_t type = in.function == kFunctionMouseMove ? kTypeMouseMove : kTypeWheel;
    return WithAction(current, type, Byte(p1), Byte(p2));
  }
  case kFunctionRapidFire:
    return WithAction(current, kTypeRapidFire, Byte(byteOf(in.intervalText)),
                      Byte(byteOf(in.fireCountText)));
  case kFunctionKeyboard: {
    const int option = in.modifierOption;
    // Options 1 to 4 set one modifier bit, 1, 2, 4 or 8, and any other option sets none: option 3
    // gives 4.
    const int p1 = option >= 1 && option <= 4 ? 1 << (option - 1) : 0;
    // The input carries no key, so the key already in current is kept unless the key text is
    // empty, which clears it.
    const std::uint8_t p2 = in.keyTextEmpty ? 0 : current.p2;
    return WithAction(current, kTypeKeyboard, Byte(p1), p2);
  }
  case kFunctionMacro: {
    // A row that names no macro or does not fit a byte leaves the assignment unchanged.
    if (in.row < 0 || in.row >= macroCount || in.row > 255) {
      return current;
    }
    if (in.runMode == kRepeatRunMode) {
      return WithAction(current, kTypeMacroRepeat, Byte(in.row), Byte(byteOf(in.repeatText)));
    }
    // A run mode outside the plain modes falls back to 0.
    const int mode = in.runMode >= 0 && in.runMode < kRepeatRunMode ? in.runMode : 0;
    return WithAction(current, kTypeMacro, Byte(in.row), Byte(mode));
  }
  case kFunctionRecoil:
    if (in.row < 0 || in.row >= kRecoilPatternCount) {
      return current;
    }
    return WithAction(current, kTypeRecoil, Byte(in.row), 0);
  default:
    return current;
  }
}

std::string AssignmentName(const KeyAssignment& a,
                           const std::function<std::string(std::string_view)>& translate,
                           std::span<const std::string> macroNames) {
  const auto nameOf = [&](std::string_view key) {
    // An empty name key is translated as the unknown-key text.
    return translate(key.empty() ? kUnknownKeyText : key);
  };
  const auto rowName = [&](int row, const auto& rows) {
    return row < 0 ? nameOf(kUnknownKeyText) : nameOf(rows[static_cast<std::size_t>(row)].nameKey);
  };
  // A type 0 action with a non-zero byte is named as a keyboard key.
  const bool keyboard = a.type == kTypeKeyboard || (a.type == kTypeNone && (a.p1 | a.p2) != 0);
  if (keyboard) {
    if (a.p1 == 0 && a.p2 == 0) {
      return nameOf(kNoKeyText);
    }
    // A row sending exactly these bytes names the whole action; otherwise the name is built from
    // parts.
    const int row = FindRow(kKeyboardRows, kTypeKeyboard, a.p1, a.p2);
    if (row >= 0) {
      return nameOf(kKeyboardRows[static_cast<std::size_t>(row)].nameKey);
    }
    std::string text;
    const auto append = [&text](const std::string& part) {
      if (!text.empty()) {
        text += '+';
      }
      text += part;
    };
    // Each modifier row whose p1 bit is set in a.p1 adds its name in row order, then the key's
    // name follows, all joined with '+'.
    for (int r = kFirstModifierRow; r < kFirstModifierRow + kModifierRowCount; ++r) {
      if ((a.p1 & kKeyboardRows[static_cast<std::size_t>(r)].p1) != 0) {
        append(nameOf(kKeyboardRows[static_cast<std::size_t>(r)].nameKey));
      }
    }
    if (a.p2 != 0) {
      const int usageRow = FindUsageRow(a.p2);
      append(usageRow < 0 ? nameOf(kUnknownKeyText) : rowName(usageRow, kKeyboardRows));
    }
    return text;
  }
  switch (a.type) {
  case kTypeNone:
    // Reached only with both parameters 0, since type 0 with a non-zero byte took the keyboard
    // branch.
    return nameOf(kNoKeyText);
  case kTypeMouseButton:
    return rowName(FindRow(kMouseButtonRows, a.type, a.p1, a.p2), kMouseButtonRows);
  case kTypeResolution:
    return rowName(FindRow(kResolutionRows, a.type, a.p1, a.p2), kResolutionRows);
  case kTypeConsumer:
    return rowName(FindRow(kConsumerRows, a.type, a.p1, a.p2), kConsumerRows);
  case kTypeSystem:
    return rowName(FindRow(kSystemRows, a.type, a.p1, a.p2), kSystemRows);
  case kTypeEditShortcut:
    return rowName(FindRow(kEditShortcutRows, a.type, a.p1, a.p2), kEditShortcutRows);
  case kTypeDeviceKey:
  case kTypeKeyboardMacroKey:
    return rowName(FindRow(kKeyboardRows, a.type, a.p1, a.p2), kKeyboardRows);
  case kTypeMacro:
  case kTypeMacroRepeat:
    // A macro is named by its entry in macroNames at index p1; a number past the list is unknown.
    if (a.p1 < macroNames.size()) {
      return macroNames[a.p1];
    }
    return nameOf(kUnknownKeyText);
  default:
    // Types without a table of their own are named by what they do.
    return nameOf(TypeNameKey(a.type));
  }
}

int KeyboardRowOfScanCode(std::uint32_t scanCode, bool extended) {
  // Only rows before kCaptureRowEnd are searched, and the extended flag must match as well as the
  // scan code.
  for (int r = 0; r < kCaptureRowEnd; ++r) {
    const KeyRow& row = kKeyboardRows[static_cast<std::size_t>(r)];
    if (row.scanCode == scanCode && row.extended == extended) {
      return r;
    }
  }
  return -1;
}

std::optional<ScanCode> ScanCodeOfEvdevKey(std::uint16_t evdevCode) {
  for (const EvdevKey& k : kEvdevKeys) {
    if (k.evdevCode == evdevCode) {
      return ScanCode{k.scanCode, k.extended};
    }
  }
  return std::nullopt;
}

std::optional<CapturedKey> CaptureKey(std::uint32_t scanCode, bool extended) {
  const int row = KeyboardRowOfScanCode(scanCode, extended);
  if (row < 0) {
    return std::nullopt;
  }
  CapturedKey key;
  // A row before the end of the modifier rows comes back as a modifier option, and any later row
  // as the key row.
  if (row < kFirstModifierRow + kModifierRowCount) {
    key.modifierOption = ModifierOptionOfRow(row);
  } else {
    key.keyRow = row;
  }
  return key;
}

} // namespace quorvex::panels
