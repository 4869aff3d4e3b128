/*
 * Moves one key's assignment between the stored record and the panel's controls, each of which is
 * found by name under the panel. SetKey stores the record and shows its current assignment. Show
 * turns an assignment into a view through the key assignment model and fills the page of that
 * function. BuildAssignment reads the same controls back into a panel input and lets the model
 * build the new current assignment. Notify handles only notifications from the panel's own
 * controls, and while the key edit has the focus, typed keys go through OnCapturedInput to
 * CaptureKey. The buttons hand the record to onApply and onSaveToDevice.
 */
#include "panels/CKeySetControlUI.h"

#include "panels/KeyAssignmentModel.h"
#include "panels/KeyTables.h"
#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/ListElements.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "ui/TabLayout.h"

#include <charconv>

namespace quorvex::panels {
namespace {

// The options are named "key_ComBox_check_0" to "key_ComBox_check_4". SelectModifierOption and
// SelectedModifierOption walk exactly these five.
constexpr int kModifierOptionCount = 5;
// The device type whose default button also stores and writes the default at once (see OnButton).
constexpr int kKeyboardType = 1;
// The macro combo's rows, as the other combos' rows are sized by the skin.
constexpr int kMacroRowHeight = 30;

// The combo of the functions whose value is one row of a table.
std::string_view RowComboOf(int function) {
  // Any function not listed here gets an empty view, which makes Show and BuildAssignment skip the
  // row step.
  switch (function) {
  case kFunctionMouseButton:
    return "keyset_mousekey_combo";
  case kFunctionResolution:
    return "keyset_mousedpi_combo";
  case kFunctionConsumer:
    return "keyset_media_combo";
  case kFunctionSystem:
    return "keyset_system_combo";
  case kFunctionMacro:
    return "keyset_macro_combo";
  case kFunctionRecoil:
    return "keyset_gunkey_combo";
  case kFunctionCombination:
    return "keyset_combokey_combo";
  default:
    return {};
  }
}

// The control names of a burst function: its direction combo and its count, delay and speed edits.
struct BurstEdits {
  std::string_view direction;
  std::string_view count;
  std::string_view delay;
  std::string_view speed;
};

BurstEdits BurstOf(int function) {
  // The wheel gets its own controls, and every other function gets the swing controls. The callers
  // pass only the mouse move or the wheel.
  if (function == kFunctionWheel) {
    return {"keyset_mousewheel_combo", "keyset_mousewheel_num_edit", "keyset_mousewheel_delay_edit",
            "keyset_mousewheel_speed_edit"};
  }
  return {"keyset_mouseswing_combo", "keyset_mouseswing_num_edit", "keyset_mouseswing_delay_edit",
          "keyset_mouseswing_speed_edit"};
}

// User data read as a decimal number; -1 when it is none.
int FunctionOfItem(const ui::CControlUI* item) {
  if (item == nullptr) {
    return -1;
  }
  const std::string& data = item->GetUserData();
  int value = -1;
  // The whole text must parse, so "12" gives 12 and "12a" gives -1. An item without numeric user
  // data therefore never matches a function.
  const auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), value);
  return ec == std::errc() && end == data.data() + data.size() ? value : -1;
}

ui::CControlUI* ItemControl(const ui::CComboUI& combo, int index) {
  // Null when the row is not a control, which FunctionOfItem then reads as -1.
  return dynamic_cast<ui::CControlUI*>(combo.GetRow(index));
}

// A value from a device or a profile may name a row the combo does not have: the combo
// then shows nothing rather than keeping the previous key's row.
void SelectRow(ui::CComboUI* combo, int row) {
  // A false return means the row was not taken, for example row 7 in a five-row combo. The
  // selection is then cleared with -1.
  if (combo != nullptr && !combo->SelectItem(row, false, false)) {
    combo->SelectItem(-1, false, false);
  }
}

} // namespace

CKeySetControlUI::~CKeySetControlUI() = default;

std::string_view CKeySetControlUI::GetClass() const {
  return "KeySetControl";
}

void CKeySetControlUI::SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) {
  // Registers with the new manager through the notifier link, so Notify hears the panel's own
  // controls. The callback releases this panel's input capture on the manager it is handed.
  notifier_.Follow(manager, [this](ui::CPaintManagerUI& left) { left.ReleaseInputCapture(this); });
  CVerticalLayoutUI::SetManager(manager, parent, init);
}

// --- controls ---

ui::CComboUI* CKeySetControlUI::Combo(std::string_view name) const {
  // The lookup takes a non-const control, hence the const_cast. The dynamic_cast gives null for a
  // missing control or one of another class, and every caller checks for that.
  return dynamic_cast<ui::CComboUI*>(
      ui::CPaintManagerUI::FindSubControlByName(const_cast<CKeySetControlUI*>(this), name));
}

ui::CEditUI* CKeySetControlUI::Edit(std::string_view name) const {
  return dynamic_cast<ui::CEditUI*>(
      ui::CPaintManagerUI::FindSubControlByName(const_cast<CKeySetControlUI*>(this), name));
}

ui::COptionUI* CKeySetControlUI::ModifierOption(int option) const {
  // For example, option 2 is "key_ComBox_check_2".
  const std::string name = "key_ComBox_check_" + std::to_string(option);
  return dynamic_cast<ui::COptionUI*>(
      ui::CPaintManagerUI::FindSubControlByName(const_cast<CKeySetControlUI*>(this), name));
}

std::string CKeySetControlUI::EditText(std::string_view name) const {
  const ui::CEditUI* edit = Edit(name);
  return edit != nullptr ? edit->GetText() : std::string();
}

void CKeySetControlUI::SetEditNumber(std::string_view name, int value) {
  if (ui::CEditUI* edit = Edit(name)) {
    edit->SetText(std::to_string(value));
  }
}

void CKeySetControlUI::SelectModifierOption(int option) {
  for (int i = 0; i < kModifierOptionCount; ++i) {
    // At most one option ends up selected: none when option is -1 or outside 0..4.
    if (ui::COptionUI* box = ModifierOption(i)) {
      box->Selected(i == option, false);
    }
  }
}

int CKeySetControlUI::SelectedModifierOption() const {
  for (int i = 0; i < kModifierOptionCount; ++i) {
    // The first selected option wins, and -1 is returned when none is selected.
    if (const ui::COptionUI* box = ModifierOption(i); box != nullptr && box->IsSelected()) {
      return i;
    }
  }
  return -1;
}

int CKeySetControlUI::SelectedFunction() const {
  const ui::CComboUI* combo = Combo("keyset_function_combo");
  // A missing combo or an empty selection reads as kFunctionNone, not -1.
  if (combo == nullptr || combo->GetCurSel() < 0) {
    return kFunctionNone;
  }
  // The selected item's user data, or -1 when it is not a number.
  return FunctionOfItem(ItemControl(*combo, combo->GetCurSel()));
}

// Shows the page of a function and selects its item; false when the combo has no item
// for it (the panel body is then hidden).
bool CKeySetControlUI::SelectFunctionPage(int function) {
  ui::CComboUI* combo = Combo("keyset_function_combo");
  ui::CControlUI* body = ui::CPaintManagerUI::FindSubControlByName(this, "keyset_layout");
  int item = -1;
  // The item is matched by the function number in its user data, not by row index. A negative
  // function matches nothing, so the body is hidden and false is returned.
  if (combo != nullptr && function >= 0) {
    for (int i = 0; i < combo->GetRowCount(); ++i) {
      if (FunctionOfItem(ItemControl(*combo, i)) == function) {
        item = i;
        break;
      }
    }
  }
  if (body != nullptr) {
    body->SetVisible(item >= 0);
  }
  if (item < 0) {
    return false;
  }
  // The combo is not null here, because item is only set when it exists.
  combo->SelectItem(item, false, false);
  if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(
          ui::CPaintManagerUI::FindSubControlByName(this, "function_switch_tablayout"))) {
    // The tab layout is indexed by the function number itself, not by the combo row.
    tabs->SelectItem(function);
  }
  return true;
}

// --- operations ---

void CKeySetControlUI::SetDeviceType(int type) {
  deviceType_ = type;
  ui::CComboUI* combo = Combo("keyset_function_combo");
  if (combo == nullptr) {
    return;
  }
  for (int i = 0; i < combo->GetRowCount(); ++i) {
    if (ui::CControlUI* item = ItemControl(*combo, i)) {
      // Rows are hidden, not removed, so every row keeps its index and its function number
      // whatever the type.
      item->SetVisible(FunctionOffered(type, FunctionOfItem(item)));
    }
  }
}

void CKeySetControlUI::SetMacroNames(const std::vector<std::string>& names) {
  ui::CComboUI* combo = Combo("keyset_macro_combo");
  // The count is kept even without a combo, because Show and BuildAssignment pass it to the model.
  macroCount_ = static_cast<int>(names.size());
  if (combo == nullptr) {
    return;
  }
  combo->RemoveAll();
  for (const std::string& name : names) {
    if (ui::CListLabelElementUI* item = combo->AddItem(name)) {
      item->SetFixedHeight(kMacroRowHeight);
    }
  }
  // After the rebuild no macro is selected until a shown assignment selects one.
  combo->SelectItem(-1, false, false);
}

void CKeySetControlUI::SetKey(const documents::KeyRecord& record) {
  record_ = record;
  // From now on hasKey_ keeps Apply enabled through SetEditing.
  hasKey_ = true;
  if (ui::CControlUI* apply = ui::CPaintManagerUI::FindSubControlByName(this, "key_butt_keysave")) {
    apply->SetEnabled(true);
  }
  // The hint that asks for a key gives way to the panel.
  if (ui::CControlUI* hint = ui::CPaintManagerUI::FindSubControlByName(this, "keyset_pick_hint")) {
    hint->SetVisible(false);
  }
  if (ui::CControlUI* buttons = ui::CPaintManagerUI::FindSubControlByName(this, "keyset_buttons")) {
    buttons->SetVisible(true);
  }
  ShowCurrent();
}

void CKeySetControlUI::ShowDefault() {
  Show(record_.factory);
}

void CKeySetControlUI::ShowCurrent() {
  Show(record_.current);
}

void CKeySetControlUI::Show(const documents::KeyAssignment& shown) {
  const AssignmentView view = ShowAssignment(shown, record_.factory, macroCount_);
  if (view.clearsParameters) {
    // Only the stored current assignment loses its parameters, and only when it is
    // what is shown; the default stays as the profile has it.
    if (&shown == &record_.current) {
      record_.current.p1 = 0;
      record_.current.p2 = 0;
    }
  }
  const std::string_view rowCombo = RowComboOf(view.function);
  if (!rowCombo.empty()) {
    SelectRow(Combo(rowCombo), view.row);
  }
  switch (view.function) {
  case kFunctionMouseMove:
  // The mouse move and the wheel fill the same four kinds of control, each under its own names.
  case kFunctionWheel: {
    const BurstEdits edits = BurstOf(view.function);
    SetEditNumber(edits.count, view.burstCount);
    SetEditNumber(edits.delay, view.burstDelay);
    SetEditNumber(edits.speed, view.speed);
    SelectRow(Combo(edits.direction), view.direction);
    break;
  }
  case kFunctionRapidFire:
    SetEditNumber("keyset_mousefire_interval_edit", view.fireInterval);
    SetEditNumber("keyset_mousefire_num_edit", view.fireCount);
    break;
  case kFunctionKeyboard:
    SelectModifierOption(view.modifierOption);
    if (ui::CEditUI* edit = Edit("keyset_keyboard_text_edit")) {
      // keyRow indexes kKeyboardRows, and -1 leaves the edit empty.
      edit->SetText(view.keyRow >= 0 ? std::string(kKeyboardRows[view.keyRow].nameKey)
                                     : std::string());
    }
    break;
  case kFunctionMacro:
    SelectRow(Combo("keyset_macro_over_combo"), view.runMode);
    if (ui::CControlUI* layout =
            ui::CPaintManagerUI::FindSubControlByName(this, "keyset_macro_cycle_layout")) {
      layout->SetVisible(view.repeatShown);
    }
    SetEditNumber("keyset_macro_cycle_edit", view.repeatCount);
    break;
  default:
    break;
  }
  // This runs last, after the page's controls are filled. When the combo has no item for the
  // function, the panel body is hidden.
  SelectFunctionPage(view.function);
}

documents::KeyRecord CKeySetControlUI::BuildAssignment() {
  PanelInput input;
  input.function = SelectedFunction();
  const std::string_view rowCombo = RowComboOf(input.function);
  if (!rowCombo.empty()) {
    const ui::CComboUI* combo = Combo(rowCombo);
    input.row = combo != nullptr ? combo->GetCurSel() : -1;
  }
  // The texts must outlive the input, which only views them.
  std::string count;
  std::string delay;
  std::string speed;
  std::string interval;
  std::string fireCount;
  std::string repeat;
  if (input.function == kFunctionMouseMove || input.function == kFunctionWheel) {
    const BurstEdits edits = BurstOf(input.function);
    const ui::CComboUI* direction = Combo(edits.direction);
    // The direction is 1 only when row 1 is selected; any other row, or no selection, gives 0.
    input.direction = direction != nullptr && direction->GetCurSel() == 1 ? 1 : 0;
    count = EditText(edits.count);
    delay = EditText(edits.delay);
    speed = EditText(edits.speed);
    input.countText = count;
    input.delayText = delay;
    input.speedText = speed;
  }
  // The fire texts are read whatever the function. The model decides what it uses.
  interval = EditText("keyset_mousefire_interval_edit");
  fireCount = EditText("keyset_mousefire_num_edit");
  input.intervalText = interval;
  input.fireCountText = fireCount;
  input.modifierOption = SelectedModifierOption();
  // Only whether the edit is empty is passed on. The chosen key is already in record_.current.p2,
  // set by CaptureKey.
  input.keyTextEmpty = EditText("keyset_keyboard_text_edit").empty();
  if (const ui::CComboUI* runMode = Combo("keyset_macro_over_combo")) {
    input.runMode = runMode->GetCurSel();
  }
  repeat = EditText("keyset_macro_cycle_edit");
  input.repeatText = repeat;
  // The model gets the previous current and factory assignments and the macro count. Its result
  // replaces the current assignment, and the whole record is returned by value.
  record_.current = panels::BuildAssignment(input, record_.current, record_.factory, macroCount_);
  return record_;
}

void CKeySetControlUI::SetEditing(bool editing) {
  // Apply stays offered while a key is shown: leaving the edit must not lock the user
  // out of changing the next key. Cancel and Save have something to act on only while
  // an edit is open.
  if (ui::CControlUI* apply = ui::CPaintManagerUI::FindSubControlByName(this, "key_butt_keysave")) {
    apply->SetEnabled(hasKey_);
  }
  // Cancel and Save.
  for (std::string_view name : {"key_butt_keycancel", "key_butt_prosave"}) {
    if (ui::CControlUI* button = ui::CPaintManagerUI::FindSubControlByName(this, name)) {
      button->SetEnabled(editing);
    }
  }
}

bool CKeySetControlUI::CaptureKey(std::uint32_t scanCode, bool extended) {
  // A key is taken only while the keyboard function is selected and the panel is visible.
  if (SelectedFunction() != kFunctionKeyboard || !IsVisible()) {
    return false;
  }
  const std::optional<CapturedKey> key = panels::CaptureKey(scanCode, extended);
  if (!key) {
    return false;
  }
  // A modifier key only moves the modifier option and rebuilds the assignment at once; the edit
  // keeps its text.
  if (key->modifierOption >= 0) {
    SelectModifierOption(key->modifierOption);
    BuildAssignment();
    return true;
  }
  // For any other key, its row's p2 goes straight into the current assignment and its name key
  // fills the edit.
  const KeyRow& row = kKeyboardRows[static_cast<std::size_t>(key->keyRow)];
  record_.current.p2 = row.p2;
  if (ui::CEditUI* edit = Edit("keyset_keyboard_text_edit")) {
    edit->SetText(std::string(row.nameKey));
  }
  return true;
}

bool CKeySetControlUI::OnCapturedInput(const ui::CapturedInput& input) {
  ui::CEditUI* edit = Edit("keyset_keyboard_text_edit");
  if (edit == nullptr || notifier_.Manager() == nullptr ||
      notifier_.Manager()->GetFocus() != edit || !edit->IsShown()) {
    // The edit lost the focus without telling (it was hidden or removed).
    if (notifier_.Manager() != nullptr) {
      notifier_.Manager()->ReleaseInputCapture(this);
    }
    return false;
  }
  // Non-key input is passed on rather than swallowed.
  if (input.kind != ui::CapturedInput::Kind::kKey) {
    return false; // a click still moves the focus away
  }
  // Only presses are captured. Releases, and keys without a scan code, are still swallowed without
  // any change.
  if (input.down) {
    if (const std::optional<ScanCode> code = ScanCodeOfEvdevKey(input.evdevCode)) {
      CaptureKey(code->code, code->extended);
    }
  }
  // Every key is kept from the edit, so what it shows is always a key's name.
  return true;
}

// --- notifications ---

void CKeySetControlUI::Notify(ui::TNotifyUI& msg) {
  ui::CControlUI* sender = msg.sender;
  if (sender == nullptr) {
    return;
  }
  bool mine = false;
  // Walks up from the sender. A notification whose sender lies outside this panel is ignored.
  for (ui::CControlUI* c = sender; c != nullptr; c = c->GetParent()) {
    if (c == this) {
      mine = true;
      break;
    }
  }
  if (!mine) {
    return;
  }
  const std::string& name = sender->GetName();
  if (name == "keyset_keyboard_text_edit" && notifier_.Manager() != nullptr) {
    // While the key edit has the focus, the keys typed are the key to assign.
    if (msg.type == ui::notify::kSetFocus) {
      notifier_.Manager()->SetInputCapture(
          this, [this](const ui::CapturedInput& input) { return OnCapturedInput(input); });
    } else if (msg.type == ui::notify::kKillFocus) {
      notifier_.Manager()->ReleaseInputCapture(this);
    }
  }
  // The key edit's focus messages also reach this point, but only item selections and clicks act
  // here.
  if (msg.type == ui::notify::kItemSelect) {
    if (name == "keyset_function_combo") {
      OnFunctionSelected();
    } else if (name == "keyset_macro_over_combo") {
      OnRunModeSelected();
    }
  } else if (msg.type == ui::notify::kClick) {
    OnButton(name);
  }
}

void CKeySetControlUI::OnFunctionSelected() {
  const int function = SelectedFunction();
  if (auto* tabs = dynamic_cast<ui::CTabLayoutUI*>(
          ui::CPaintManagerUI::FindSubControlByName(this, "function_switch_tablayout"))) {
    // The tab is chosen by the function number, as in SelectFunctionPage.
    tabs->SelectItem(function);
  }
  if (function == kFunctionKeyboard) {
    // Switching to the keyboard starts from a blank key: an empty edit and no modifier (-1 clears
    // all five options).
    if (ui::CEditUI* edit = Edit("keyset_keyboard_text_edit")) {
      edit->SetText({});
    }
    SelectModifierOption(-1);
  }
}

void CKeySetControlUI::OnRunModeSelected() {
  const ui::CComboUI* runMode = Combo("keyset_macro_over_combo");
  if (ui::CControlUI* layout =
          ui::CPaintManagerUI::FindSubControlByName(this, "keyset_macro_cycle_layout")) {
    // The repeat layout shows only for kRepeatRunMode. The count edit keeps its text while it is
    // hidden.
    layout->SetVisible(runMode != nullptr && runMode->GetCurSel() == kRepeatRunMode);
  }
}

void CKeySetControlUI::OnButton(std::string_view name) {
  if (name == "key_butt_keysave") {
    // Builds the record, hands it to onApply, then marks the edit open so Cancel and Save are
    // enabled.
    BuildAssignment();
    if (onApply) {
      onApply(record_);
    }
    SetEditing(true);
  } else if (name == "key_butt_keydefalut") {
    // Shows the factory assignment. Only a keyboard also builds, stores and writes it in the same
    // click.
    ShowDefault();
    if (deviceType_ == kKeyboardType) {
      // A keyboard takes its default at once: stored and written in one go.
      BuildAssignment();
      if (onApply) {
        onApply(record_);
      }
      if (onSaveToDevice) {
        onSaveToDevice();
      }
    }
    SetEditing(true);
  } else if (name == "key_butt_keycancel") {
    // record_.current holds whatever the last build produced, so after an Apply, Cancel shows what
    // that Apply built.
    ShowCurrent();
    SetEditing(false);
  } else if (name == "key_butt_prosave") {
    // Editing ends only when the save reports success. A callback that is not connected leaves
    // editing on.
    if (onSaveToDevice && onSaveToDevice()) {
      SetEditing(false);
    }
  }
}

} // namespace quorvex::panels
