/*
 * Implements the profile selector: a combo of profile names kept in step with a CProfileStore that
 * owns the files. Child controls are looked up by name on every call, and an operation does
 * nothing when one is missing. Each changing operation asks the store first and touches the combo
 * only when the store succeeds, passing ShownNames so names are checked against what the combo
 * shows. SetFolders and SetDeviceType must come before LoadList, which reads the store and hides
 * tabs by type. ProfileCount must come before ProfilePathAt, which reads the snapshot that
 * ProfileCount takes.
 */
#include "profile/CDeviceProfileUI.h"

#include "ui/Combo.h"
#include "ui/Edit.h"
#include "ui/ListElements.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"

#include <algorithm>

namespace quorvex::profile {
namespace {

constexpr int kItemHeight = 30;
// Device type codes compared with deviceType_; any other code leaves every tab as it is.
constexpr int kDeviceKeyboard = 1;
constexpr int kDevicePad = 3;
constexpr int kDeviceHeadset = 4;
constexpr int kDeviceHub = 5;
constexpr int kDeviceHeadset6533 = 7;

} // namespace

std::string_view CDeviceProfileUI::GetClass() const {
  return "DeviceProfile";
}

void CDeviceProfileUI::SetFolders(std::string folder, std::string defaultPath) {
  store_.SetFolders(std::move(folder), std::move(defaultPath));
}

ui::CControlUI* CDeviceProfileUI::Find(std::string_view name) const {
  return ui::CPaintManagerUI::FindSubControlByName(const_cast<CDeviceProfileUI*>(this), name);
}

ui::CComboUI* CDeviceProfileUI::Combo() const {
  return dynamic_cast<ui::CComboUI*>(Find("device_profile_combo"));
}

// Reads each row's user data, which RenameProfile updates along with the text; a row that isn't a
// control gives an empty name, so positions stay aligned with the combo rows.
std::vector<std::string> CDeviceProfileUI::ShownNames() const {
  std::vector<std::string> names;
  if (const ui::CComboUI* combo = Combo()) {
    for (int i = 0; i < combo->GetRowCount(); ++i) {
      const auto* item = dynamic_cast<const ui::CControlUI*>(combo->GetRow(i));
      names.push_back(item != nullptr ? item->GetUserData() : std::string());
    }
  }
  return names;
}

void CDeviceProfileUI::AppendItem(const std::string& name) {
  if (ui::CComboUI* combo = Combo()) {
    if (ui::CListLabelElementUI* item = combo->AddItem(name, name)) {
      item->SetFixedHeight(kItemHeight);
    }
  }
}

// The store loads (and may rewrite) the list even when the combo is missing.
void CDeviceProfileUI::LoadList(const std::string& firstSource) {
  const std::vector<ProfileEntry> entries = store_.Load(firstSource);
  ui::CComboUI* combo = Combo();
  if (combo == nullptr) {
    return;
  }
  combo->RemoveAll();
  for (const ProfileEntry& entry : entries) {
    AppendItem(entry.name);
  }
  int selected = store_.StoredSelection();
  if (selected < 0 || selected >= static_cast<int>(entries.size())) {
    selected = 0; // a stored selection outside the list picks the first profile
  }
  // SelectProfile writes the index back through the store, so a stored selection that was
  // corrected to 0 is saved as 0.
  SelectProfile(selected, false);
  ShowTabsOfDeviceType();
}

// Only the listed tabs are touched: tabs hidden for an earlier type stay hidden, and the three
// extra headset tabs are shown only for the 6533 type.
void CDeviceProfileUI::ShowTabsOfDeviceType() {
  std::vector<const char*> hidden;
  std::vector<const char*> shown;
  switch (deviceType_) {
  case kDeviceKeyboard:
    hidden = {"cursor_Op_tab"};
    break;
  case kDevicePad:
  case kDeviceHub:
    hidden = {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"};
    break;
  case kDeviceHeadset:
    hidden = {"cursor_Op_tab", "macro_Op_tab", "key_Op_tab"};
    break;
  case kDeviceHeadset6533:
    hidden = {"cursor_Op_tab", "macro_Op_tab", "system_Op_tab", "key_Op_tab"};
    shown = {"6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab"};
    break;
  default:
    break;
  }
  for (const char* name : hidden) {
    if (ui::CControlUI* tab = Find(name)) {
      tab->SetVisible(false);
    }
  }
  for (const char* name : shown) {
    if (ui::CControlUI* tab = Find(name)) {
      tab->SetVisible(true);
    }
  }
}

// ShownNames yields one name per combo row, so the checked index is in range for it. identifier_
// becomes empty when the store has no such entry or its identifier is unusable.
void CDeviceProfileUI::SelectProfile(int index, bool notify) {
  ui::CComboUI* combo = Combo();
  if (combo == nullptr || index < 0 || index >= combo->GetRowCount()) {
    return;
  }
  combo->SelectItem(index, false, notify);
  const std::vector<std::string> names = ShownNames();
  SetEditedName(names[static_cast<std::size_t>(index)]);
  identifier_ = store_.Select(index);
}

int CDeviceProfileUI::CurrentIndex() const {
  const ui::CComboUI* combo = Combo();
  return combo != nullptr ? combo->GetCurSel() : -1;
}

std::string CDeviceProfileUI::GetEditedName() const {
  const ui::CControlUI* edit = Find("device_profile_name_edit");
  return edit != nullptr ? edit->GetRawText() : std::string();
}

void CDeviceProfileUI::SetEditedName(const std::string& name) {
  if (ui::CControlUI* edit = Find("device_profile_name_edit")) {
    edit->SetText(name);
  }
}

// The store stores the new profile as its selection, but the combo keeps its current row.
void CDeviceProfileUI::AddProfile() {
  if (Combo() == nullptr) {
    return;
  }
  if (const std::optional<ProfileEntry> added = store_.Add(ShownNames())) {
    AppendItem(added->name);
  }
}

void CDeviceProfileUI::CopyProfile() {
  const int s = CurrentIndex();
  if (s < 0) {
    return;
  }
  if (const std::optional<ProfileEntry> copy = store_.Copy(s, ShownNames())) {
    AppendItem(copy->name);
  }
}

void CDeviceProfileUI::DeleteProfile() {
  ui::CComboUI* combo = Combo();
  const int s = CurrentIndex();
  if (combo == nullptr || s < 0 || combo->GetRowCount() < 2 || !store_.Delete(s)) {
    return;
  }
  // Removed from the combo only after the store has written the shorter list; deleting index 2
  // makes the store select 1, and deleting index 0 keeps 0.
  combo->RemoveAt(s);
  // The neighbour the list now stores as selected, as if the user had chosen it.
  SelectProfile(store_.StoredSelection(), true);
}

void CDeviceProfileUI::ResetProfile() {
  const int s = CurrentIndex();
  if (s >= 0) {
    store_.Reset(s, deviceType_ == kDeviceHeadset6533);
  }
}

// Without a combo, or with no row selected (index -1), the result is kRenameTaken.
RenameResult CDeviceProfileUI::RenameProfile(const std::string& name) {
  ui::CComboUI* combo = Combo();
  if (combo == nullptr) {
    return kRenameTaken;
  }
  const int s = CurrentIndex();
  const RenameResult result = store_.Rename(s, name, ShownNames());
  if (result == kRenamed) {
    if (auto* item = dynamic_cast<ui::CControlUI*>(combo->GetRow(s))) {
      item->SetText(name);
      item->SetUserData(name);
    }
    SetEditedName(name);
    combo->Invalidate();
  }
  return result;
}

void CDeviceProfileUI::ImportProfile(const std::string& path) {
  if (Combo() == nullptr) {
    return;
  }
  if (const std::optional<ProfileEntry> imported = store_.Import(path, ShownNames())) {
    AppendItem(imported->name);
  }
}

void CDeviceProfileUI::ExportProfile(const std::string& path) {
  const int s = CurrentIndex();
  if (s >= 0) {
    store_.Export(s, path);
  }
}

// All eight options are found before any change, so one missing leaves them all untouched; tab 3
// selects options[2] and clears the rest.
void CDeviceProfileUI::SelectTab(int tab) {
  ui::COptionUI* options[8] = {};
  for (int i = 0; i < 8; ++i) {
    options[i] = dynamic_cast<ui::COptionUI*>(Find(kTabOptions[i]));
    if (options[i] == nullptr) {
      return;
    }
  }
  const bool known = tab >= 1 && tab <= 8;
  for (int i = 0; i < (known ? 8 : 7); ++i) {
    options[i]->Selected(known && i == tab - 1, false);
  }
}

bool CDeviceProfileUI::IsMenuShown() const {
  const ui::CControlUI* menu = Find("profile_menu_layout");
  return menu != nullptr && menu->IsVisible();
}

void CDeviceProfileUI::ShowMenu(bool show) {
  ui::CControlUI* menu = Find("profile_menu_layout");
  if (menu == nullptr) {
    return;
  }
  menu->SetVisible(show);
  if (ui::CComboUI* combo = Combo()) {
    combo->SetVisible(!show);
  }
}

// Re-reads the list from disk each call and keeps it in counted_.
int CDeviceProfileUI::ProfileCount() {
  counted_ = store_.Entries();
  return static_cast<int>(counted_.size());
}

// Reads counted_, so entries added since the last ProfileCount are out of reach.
std::string CDeviceProfileUI::ProfilePathAt(int index) const {
  if (index < 0 || index >= static_cast<int>(counted_.size())) {
    return {};
  }
  return store_.ProfilePath(counted_[static_cast<std::size_t>(index)].identifier);
}

} // namespace quorvex::profile
