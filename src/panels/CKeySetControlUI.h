#pragma once

// CKeySetControlUI ("KeySetControl", named "KeySetControlItem" on the pages): the panel
// in which the user reassigns the selected key or mouse button. It is built from
// XML/CustomControlXML/KeySetControl.xml and finds its controls by name.
//
// The panel only shows and builds assignments (every conversion is the key assignment
// model's); it never talks to the device. The page or the main window connects
// onApply and onSaveToDevice to store the record and write the device.
//
// The panel hears its own controls' notifications itself (it registers with its paint
// manager), so nobody needs to forward them.
//
// UI thread only.

#include "documents/Records.h"
#include "ui/BoxLayout.h"
#include "ui/InputCapture.h"
#include "ui/NotifierLink.h"
#include "ui/Notify.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quorvex::ui {
class CComboUI;
class CEditUI;
class COptionUI;
class CTabLayoutUI;
} // namespace quorvex::ui

namespace quorvex::panels {

class CKeySetControlUI : public ui::CVerticalLayoutUI, private ui::INotifyUI {
public:
  CKeySetControlUI() = default;
  ~CKeySetControlUI() override;
  CKeySetControlUI(const CKeySetControlUI&) = delete;
  CKeySetControlUI& operator=(const CKeySetControlUI&) = delete;

  std::string_view GetClass() const override;
  void SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) override;

  // A keyboard (type 1) offers neither resolution keys nor recoil patterns.
  void SetDeviceType(int type);
  int GetDeviceType() const { return deviceType_; }
  void SetMacroNames(const std::vector<std::string>& names);
  void SetKey(const documents::KeyRecord& record);
  void ShowDefault();
  void ShowCurrent();
  // The record the controls describe; it becomes the current one.
  documents::KeyRecord BuildAssignment();
  // Cancel and Save follow the edit; Apply is offered whenever a key is shown.
  void SetEditing(bool editing);
  const documents::KeyRecord& GetRecord() const { return record_; }

  // A key reported by the keyboard hook while the keyboard function is shown. Returns
  // false when the key was not taken (another function shown, or no capturable key).
  bool CaptureKey(std::uint32_t scanCode, bool extended);
  // While "keyset_keyboard_text_edit" has the focus the panel captures its window's
  // input (ui/InputCapture.h): each key pressed goes to CaptureKey by its scan code.

  // "key_butt_keysave" (and "key_butt_keydefalut" on a keyboard): the record to store
  // at the page's current key.
  std::function<void(const documents::KeyRecord&)> onApply;
  // "key_butt_prosave" (and "key_butt_keydefalut" on a keyboard): write the key table
  // and save the profile. Returns true when that succeeded; editing then ends.
  std::function<bool()> onSaveToDevice;

private:
  void Notify(ui::TNotifyUI& msg) override;
  bool OnCapturedInput(const ui::CapturedInput& input);
  void OnButton(std::string_view name);
  void OnFunctionSelected();
  void OnRunModeSelected();
  void Show(const documents::KeyAssignment& shown);
  int SelectedFunction() const;
  bool SelectFunctionPage(int function);
  ui::CComboUI* Combo(std::string_view name) const;
  ui::CEditUI* Edit(std::string_view name) const;
  ui::COptionUI* ModifierOption(int option) const;
  void SelectModifierOption(int option);
  int SelectedModifierOption() const;
  std::string EditText(std::string_view name) const;
  void SetEditNumber(std::string_view name, int value);

  documents::KeyRecord record_;
  int deviceType_ = 0;
  int macroCount_ = 0;
  bool hasKey_ = false;
  ui::NotifierLink notifier_{*this};
};

} // namespace quorvex::panels
