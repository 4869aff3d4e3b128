// The main window's part in the recoil patterns: giving each mouse page's pattern panel
// its folders, and the panel's buttons that need a file dialog or the device page
// (import, export, the write of all four patterns into the mouse).

#include "app/MainWnd.h"

#include "devices/CQuorvexMouseDevice.h"
#include "devices/RecoilPatterns.h"
#include "panels/CShootControlUI.h"
#include "platform/DebugOutput.h"
#include "ui/DesktopServices.h"
#include "ui/PaintManager.h"

namespace quorvex::app {
namespace {

const std::vector<ui::FileFilter> kPatternFilter = {{"Shoot Files(*.shoot)", "*.shoot"}};

panels::CShootControlUI* RecoilPanelOf(devices::CQuorvexUSBDevice* page) {
  if (dynamic_cast<devices::CQuorvexMouseDevice*>(page) == nullptr) {
    return nullptr;
  }
  return dynamic_cast<panels::CShootControlUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "ShootControlItem"));
}

} // namespace

void CMainWnd::ConnectRecoilPanel(devices::CQuorvexUSBDevice* page) {
  if (panels::CShootControlUI* panel = RecoilPanelOf(page)) {
    panel->SetFolders(page->GetUserDataFolder(), page->GetDefaultDataFolder());
    panel->SelectGun(0);
    panel->SelectShot(0);
  }
}

bool CMainWnd::OnRecoilCommand(const std::string& name) {
  if (name != "shootdate_import_btn" && name != "shootdate_export_btn" &&
      name != "shootdate_save_btn") {
    return false;
  }
  devices::CQuorvexUSBDevice* page = CurrentPage();
  panels::CShootControlUI* panel = RecoilPanelOf(page);
  if (panel == nullptr) {
    return true;
  }
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  if (name == "shootdate_import_btn") {
    if (desktop == nullptr) {
      return true;
    }
    const auto path =
        desktop->OpenFileDialog(GetHWND(), "", kPatternFilter, panel->GetFolders().user);
    if (path && !path->empty() && !panel->ImportGun(*path)) {
      platform::DebugPrintf("recoil pattern not imported: %s", path->c_str());
    }
  } else if (name == "shootdate_export_btn") {
    if (desktop == nullptr) {
      return true;
    }
    const auto path = desktop->SaveFileDialog(
        GetHWND(), "", kPatternFilter,
        devices::RecoilPatternPath(panel->GetFolders().user, panel->GetGun()));
    if (path && !path->empty() && !panel->ExportGun(*path)) {
      platform::DebugPrintf("recoil pattern not exported: %s", path->c_str());
    }
  } else {
    // The edit in hand counts even when it has not lost the focus yet.
    panel->SaveShot();
    const bool queued = devices::WriteRecoilPatterns(*page, panel->GetFolders(), [](int result) {
      if (result != 1) {
        platform::DebugPrintf("recoil patterns not written (%d)", result);
      }
    });
    if (!queued) {
      platform::DebugOutput("recoil patterns: no device to write to");
    }
  }
  return true;
}

} // namespace quorvex::app
