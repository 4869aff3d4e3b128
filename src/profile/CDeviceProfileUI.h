#pragma once

// CDeviceProfileUI ("DeviceProfile", named "DeviceProfileItem" on the pages): a page's
// profile selector. The combo "device_profile_combo" shows the profile names in list
// order; the menu "profile_menu_layout" (shown by "profile_fun_spread_btn") holds the
// name edit and the buttons of the profile operations; the eight function tab options
// switch the page's function. The files behind it are the store's (ProfileStore.h).
//
// The main window turns the buttons into these operations on the page in front and
// runs the profile switch; this control only keeps the combo and the files in step.
//
// UI thread only.

#include "profile/ProfileStore.h"
#include "ui/BoxLayout.h"

#include <string>
#include <vector>

namespace quorvex::ui {
class CComboUI;
}

namespace quorvex::profile {

// The function tab options, by tab code 1 to 8.
inline constexpr const char* kTabOptions[8] = {
    "deng_Op_tab",   "key_Op_tab",        "macro_Op_tab", "system_Op_tab",
    "cursor_Op_tab", "6533_voice_Op_tab", "magic_Op_tab", "Virtual7.1_Op_tab",
};

class CDeviceProfileUI : public ui::CHorizontalLayoutUI {
public:
  std::string_view GetClass() const override;

  void SetDeviceType(int type) { deviceType_ = type; }
  int GetDeviceType() const { return deviceType_; }
  void SetFolders(std::string folder, std::string defaultPath);
  CProfileStore& Store() { return store_; }

  // Reads (and if needed repairs) the list, fills the combo, selects the stored
  // profile without a notification and shows the tabs of the device type.
  void LoadList(const std::string& firstSource = {});
  // The combo selects `index` ("itemselect" only with `notify`), the name edit shows
  // its name, and it becomes the stored selection and the current identifier.
  void SelectProfile(int index, bool notify);
  int CurrentIndex() const;
  const std::string& CurrentIdentifier() const { return identifier_; }
  std::string GetEditedName() const;
  void SetEditedName(const std::string& name);

  void AddProfile();
  void CopyProfile();
  // Removes the selected profile (never the last one); the combo then selects its
  // neighbour with a notification, so the page follows as after a user's choice.
  void DeleteProfile();
  void ResetProfile();
  RenameResult RenameProfile(const std::string& name);
  void ImportProfile(const std::string& path);
  void ExportProfile(const std::string& path);

  // Tab codes 1 to 8 select their option and clear the others; any other code clears
  // 1 to 7. Nothing happens while an option is missing.
  void SelectTab(int tab);
  // The rename row ("profile_menu_layout": the name edit and its save button) in the
  // combo's place, or the combo back.
  bool IsMenuShown() const;
  void ShowMenu(bool show);

  // The list's size now, and the profile file of entry `index` (empty when the index
  // is outside the list or its identifier is unusable).
  int ProfileCount();
  std::string ProfilePathAt(int index) const;

  // The names the combo shows, in order.
  std::vector<std::string> ShownNames() const;

private:
  ui::CComboUI* Combo() const;
  ui::CControlUI* Find(std::string_view name) const;
  void AppendItem(const std::string& name);
  void ShowTabsOfDeviceType();

  CProfileStore store_;
  std::vector<ProfileEntry> counted_;
  std::string identifier_;
  int deviceType_ = 0;
};

} // namespace quorvex::profile
