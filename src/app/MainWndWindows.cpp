// The main window's secondary windows: the settings window (language and the update
// list), the skin frame under the title bar's skin button, and the backgrounds it
// announces.

#include "app/MainWnd.h"

#include "app/DeviceCatalog.h"
#include "ui/PaintManager.h"
#include "update/UpdateClient.h"
#include "windows/CColorSelectWnd.h"
#include "windows/CSetWnd.h"

namespace quorvex::app {

void CMainWnd::OpenSettings(bool centred) {
  if (windows::CSetWnd* open = windows::CSetWnd::Current()) {
    open->ShowWindow(true);
    return;
  }
  windows::SetWndOptions options;
  options.mainWindow = GetHWND();
  options.languageIndex = languageIndex_ < 0 ? 0 : languageIndex_;
  for (const LanguageEntry& e : LoadLanguageList(options_.defaultDataFolder + "Language.config")) {
    options.languages.push_back(e.text);
  }
  // Only what is present is offered: entries without a version are left out.
  for (const FirmwareIdentityEntry& e : BuildUpdateList()) {
    if (e.third == 0) {
      continue;
    }
    update::UpdateEntry entry;
    entry.versionIsHex = e.first;
    entry.entryNumber = e.second;
    entry.version = e.third;
    entry.brand = e.brand;
    entry.project = e.project;
    entry.kind = e.typeCode;
    entry.displayName = e.modelCode;
    entry.versionText = e.project == "ALL" ? "V" + update::BuildVersionText() : e.version;
    options.entries.push_back(std::move(entry));
  }
  options.service.baseUrl = settings_.ReadUpdateService();
  options.dpi = windowDpi_;
  windows::ShowSettingsWindow(GetContext(), std::move(options), centred);
}

int CMainWnd::Receive(windows::SkinChangedParam param) {
  return windows::ApplySkinChange(*GetPaintManager(), param);
}

} // namespace quorvex::app
