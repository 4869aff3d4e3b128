#pragma once

// CShootControlUI ("ShootControl", named "ShootControlItem" on the mouse page): the
// panel in which the user edits the mouse's four recoil patterns shot by shot. It is
// built from XML/CustomControlXML/ShootControl.xml and finds its controls by name.
//
// The pattern files are the state (devices/RecoilPatterns.h); the panel holds only the
// selected gun and shot. It hears its own controls' notifications (it registers with
// its paint manager): gun and shot choice, the direction checks, the edits (a shot is
// saved when an edit loses the focus or takes Return, and when a check changes) and
// the reset button. Import, export and the write to the mouse need a file dialog or
// the device page; the main window handles those buttons and calls ImportGun,
// ExportGun and SaveShot.
//
// UI thread only.

#include "devices/RecoilPatterns.h"
#include "ui/BoxLayout.h"
#include "ui/NotifierLink.h"
#include "ui/Notify.h"

#include <string>
#include <string_view>

namespace quorvex::panels {

class CShootControlUI : public ui::CVerticalLayoutUI, private ui::INotifyUI {
public:
  CShootControlUI();
  ~CShootControlUI() override;
  CShootControlUI(const CShootControlUI&) = delete;
  CShootControlUI& operator=(const CShootControlUI&) = delete;

  std::string_view GetClass() const override;
  void SetManager(ui::CPaintManagerUI* manager, ui::CControlUI* parent, bool init) override;

  // The model's user data folder and the shipped default data folder; creates the
  // user's pattern files that are missing.
  void SetFolders(const std::string& user, const std::string& defaults);
  const devices::RecoilFolders& GetFolders() const { return folders_; }
  // Both clamp to their range and show the selected shot.
  void SelectGun(int gun);
  void SelectShot(int shot);
  int GetGun() const { return gun_; }
  int GetShot() const { return shot_; }
  // Shows the current shot of the current gun's pattern.
  void ShowShot();
  // Stores what the controls show as the current shot. Distances are 0 to 255 and the
  // delay 0 to 65535 ms; a larger number is stored as the largest and shown so.
  bool SaveShot();
  // The shipped copy over the current gun's file, then the shot is shown again.
  bool ResetGun();
  bool ImportGun(const std::string& path);
  bool ExportGun(const std::string& path) const;

private:
  void Notify(ui::TNotifyUI& msg) override;
  void ShowDirection(std::string_view check, bool on);
  std::string EditText(std::string_view name) const;
  void SetNamedText(std::string_view name, const std::string& text);

  devices::RecoilFolders folders_;
  int gun_ = 0;
  int shot_ = 0;
  ui::NotifierLink notifier_{*this};
};

} // namespace quorvex::panels
