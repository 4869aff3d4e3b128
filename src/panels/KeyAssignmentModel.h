#pragma once

// What the key assignment panel shows for an assignment and what it builds from its
// controls, without the controls: the panel reads its combos and edits into a
// PanelInput, hands it to BuildAssignment, and sets its controls from the
// AssignmentView that ShowAssignment returns. Key names for tooltips and the mapping of
// captured keys to keyboard rows live here too, so the keyboard page and the panel agree.

#include "documents/Records.h"
#include "panels/KeyTables.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvex::panels {

using documents::KeyAssignment;

// Compares what a key sends; key index and reserved byte do not take part.
bool SameAction(const KeyAssignment& a, const KeyAssignment& b);

// The page of a type (kAssignmentTypes), kFunctionNone for unknown types.
int FunctionOfType(std::uint8_t type);
// The language key of a type's name, kUnknownKeyText for unknown types.
std::string_view TypeNameKey(std::uint8_t type);

// Whether the function combo offers a function on a page of the given device type: a
// keyboard has no resolution keys and no recoil patterns.
bool FunctionOffered(int deviceType, int function);

// What the panel's controls show. Rows are -1 when nothing is selected.
struct AssignmentView {
  int function = kFunctionNone;
  // Functions 1, 4, 7, 8, 11: the row of the function's combo; 9: the macro combo;
  // 10: "keyset_gunkey_combo".
  int row = -1;
  // Functions 2 and 3.
  int burstCount = 0;
  int burstDelay = 0;
  int direction = 0; // item of the direction combo
  int speed = 0;
  // Function 5.
  int fireInterval = 0;
  int fireCount = 0;
  // Function 6: the selected modifier option ("key_ComBox_check_" 0-4, -1 none) and the
  // keyboard row whose name "keyset_keyboard_text_edit" shows (-1: empty).
  int modifierOption = -1;
  int keyRow = -1;
  // Function 9: "keyset_macro_over_combo" item, the repeat layout and its edit.
  int runMode = -1;
  bool repeatShown = false;
  int repeatCount = 0;
  // The shown keyboard key names no key: the panel's stored current assignment keeps
  // its type but its parameters become 0.
  bool clearsParameters = false;
};

// The run mode item that turns a macro into a repeated macro.
inline constexpr int kRepeatRunMode = 4;

// macroCount: the entries of "keyset_macro_combo".
AssignmentView ShowAssignment(const KeyAssignment& shown, const KeyAssignment& factory,
                              int macroCount);

// The state of the panel's controls, as BuildAssignment needs it.
struct PanelInput {
  int function = kFunctionNone; // user data of the selected function item
  int row = -1;                 // selection of the current function's combo
  // Functions 2 and 3.
  int direction = 0;
  std::string_view countText = {};
  std::string_view delayText = {};
  std::string_view speedText = {};
  // Function 5.
  std::string_view intervalText = {};
  std::string_view fireCountText = {};
  // Function 6.
  int modifierOption = 0;
  bool keyTextEmpty = true;
  // Function 9.
  int runMode = -1;
  std::string_view repeatText = {};
};

// The new current assignment; key index and reserved byte stay those of current. An
// input the panel cannot build from (no selection, a row or macro outside its list, an
// unknown function) returns current unchanged.
KeyAssignment BuildAssignment(const PanelInput& input, const KeyAssignment& current,
                              const KeyAssignment& factory, int macroCount);

// A number typed into an edit: decimal digits with optional surrounding blanks; anything
// else reads as 0, and values beyond 65535 as 65535.
int ReadDecimal(std::string_view text);

// The name of an assignment for key tooltips. translate turns a language key into its
// text; macroNames are the names of the macro library in order.
std::string AssignmentName(const KeyAssignment& a,
                           const std::function<std::string(std::string_view)>& translate,
                           std::span<const std::string> macroNames);

// Key capture: the keyboard row (0-112) of a set-1 scan code, -1 when no row has it.
int KeyboardRowOfScanCode(std::uint32_t scanCode, bool extended);

struct ScanCode {
  std::uint8_t code = 0;
  bool extended = false;
  bool operator==(const ScanCode&) const = default;
};
// The set-1 scan code of a Linux input key code, for the keys of the keyboard rows.
std::optional<ScanCode> ScanCodeOfEvdevKey(std::uint16_t evdevCode);

// What a captured key changes in the panel. A modifier row selects its modifier option
// (the panel then builds the assignment anew); any other row becomes parameter 2 of the
// current assignment and its name is shown.
struct CapturedKey {
  int modifierOption = -1;
  int keyRow = -1;
};
// nullopt when the key is not one of the capturable rows.
std::optional<CapturedKey> CaptureKey(std::uint32_t scanCode, bool extended);
// The modifier option of modifier row r: left and right of a modifier share one.
int ModifierOptionOfRow(int row);

} // namespace quorvex::panels
