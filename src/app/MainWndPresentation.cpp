// The main window's presentation: bringing it to the front and hiding it to the tray,
// the tray icon and its menu, fitting the window to the screen, and the display
// language.

#include "app/MainWnd.h"

#include "devices/CQuorvexUSBDevice.h"
#include "platform/DebugOutput.h"
#include "ui/DesktopServices.h"
#include "ui/MenuWnd.h"
#include "ui/MessageLoop.h"
#include "ui/ResourceManager.h"
#include "windows/CAboutWnd.h"
#include "windows/CSetWnd.h"

namespace quorvex::app {

void CMainWnd::PresentWindow() {
  if (ui::CControlUI* none = FindControl("No_device_Link")) {
    none->SetVisible(ShownCount() == 0);
  }
  SetWindowActiveForPages(true);
  if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
    desktop->RestoreWindow(GetHWND());
    desktop->BringToFront(GetHWND());
  } else {
    ShowWindow(true);
  }
}

void CMainWnd::HideToTray() {
  CloseSecondaryWindows();
  ShowWindow(false);
  SetWindowActiveForPages(false);
}

void CMainWnd::OnTrayIcon(ui::LParam mouse) {
  if (mouse == ui::kTrayLeftButtonUp) {
    ui::IDesktopServices* desktop = ui::GetDesktopServices();
    const bool minimized = desktop != nullptr && desktop->IsMinimized(GetHWND());
    if (IsWindowVisible() && !minimized) {
      HideToTray();
    } else {
      FitDpi();
      PresentWindow();
      if (ui::CPaintManagerUI* pm = GetPaintManager()) {
        pm->InvalidateAll();
      }
    }
  } else if (mouse == ui::kTrayRightButtonUp) {
    SetTimer(kTimerTrayMenu, 10);
  }
}

void CMainWnd::OpenTrayMenu(const ui::CControlUI* anchor) {
  trayMenu_.reset();
  ui::UiPoint cursor = GetLoop()->GetCursorPos();
  ui::UiRect monitor = GetLoop()->GetWorkArea();
  ui::UiRect work = monitor;
  if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
    cursor = desktop->GetCursorPos();
    monitor = desktop->GetMonitorRect(GetHWND());
    work = desktop->GetMonitorWorkArea(GetHWND());
  }
  MenuPlacement placement = PlaceTrayMenu(monitor, work, cursor);
  if (anchor != nullptr) {
    // Opened from the title bar: under the button, its right edge on the button's.
    const ui::UiRect& window = GetWindowRect();
    const ui::UiRect& button = anchor->GetPos();
    placement.point = {window.left + button.right, window.top + button.bottom};
    placement.align = ui::kMenuAlignRight | ui::kMenuAlignTop;
  }
  trayMenu_ = std::make_unique<ui::CMenuWnd>();
  if (!trayMenu_->Init(GetContext(), GetHWND(), "XML_MENU", placement.point, placement.align)) {
    trayMenu_.reset();
    return;
  }
  // The settings window is not part of this build yet: its entry stays out of the menu.
  trayMenu_->HideItem("setwnd_menu");
}

ui::UiRect CMainWnd::MonitorWorkArea() const {
  if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
    return desktop->GetMonitorWorkArea(GetHWND());
  }
  return GetLoop()->GetWorkArea();
}

void CMainWnd::FitDpi() {
  ui::CPaintManagerUI* pm = GetPaintManager();
  if (pm == nullptr) {
    return;
  }
  ui::UiRect monitor = GetLoop()->GetWorkArea();
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  if (desktop != nullptr) {
    if (desktop->IsMaximized(GetHWND())) {
      return; // the user chose the size
    }
    monitor = desktop->GetMonitorRect(GetHWND());
  }
  int dpi = DpiForMonitor(monitor);
  if (!ui::CPaintManagerUI::IsAcceptedDPI(dpi)) {
    platform::DebugOutput("MAIN_WND DPI SET ERROR");
    dpi = 96;
  }
  windowDpi_ = dpi;
  if (pm->GetDPI() != dpi) {
    pm->SetDPI(dpi);
    pm->ResetDPIAssets();
  }
  const ui::UiSize size{pm->Scale(kMainWindowSize.cx), pm->Scale(kMainWindowSize.cy)};
  const ui::UiRect& r = GetWindowRect();
  if (r.Width() != size.cx || r.Height() != size.cy) {
    MoveWindow(PlaceOnWorkArea(size, MonitorWorkArea()));
  }
  pm->NeedUpdate();
}

void CMainWnd::OnDpiChanged(int dpi, const ui::UiRect* suggested) {
  ui::CPaintManagerUI* pm = GetPaintManager();
  if (pm == nullptr) {
    return;
  }
  // The paint manager would fall back to 96 on its own while the window kept its size:
  // a value the skin cannot be drawn at changes nothing instead.
  if (!ui::CPaintManagerUI::IsAcceptedDPI(dpi)) {
    platform::DebugPrintf("DPI change to %d ignored", dpi);
    return;
  }
  windowDpi_ = dpi;
  if (pm->GetDPI() != dpi) {
    pm->SetDPI(dpi);
    pm->ResetDPIAssets();
  }
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  if (desktop != nullptr && desktop->IsMaximized(GetHWND())) {
    pm->NeedUpdate(); // the platform keeps a maximised window filling its screen
    return;
  }
  if (suggested != nullptr && !suggested->IsEmpty()) {
    MoveWindow(*suggested);
  } else {
    const ui::UiSize size{pm->Scale(kMainWindowSize.cx), pm->Scale(kMainWindowSize.cy)};
    MoveWindow(PlaceOnWorkArea(size, MonitorWorkArea()));
  }
  pm->NeedUpdate();
}

void CMainWnd::ReplaceFonts(std::string_view face) {
  ui::CPaintManagerUI* pm = GetPaintManager();
  if (pm == nullptr) {
    return;
  }
  const ui::FontInfo* fallback = pm->GetDefaultFont();
  const int defaultId = fallback != nullptr ? fallback->id : -1;
  std::vector<ui::FontInfo> fonts = pm->GetFonts();
  pm->RemoveAllFonts();
  for (ui::FontInfo font : fonts) {
    font.face = std::string(face);
    pm->AddFont(font, font.id == defaultId);
  }
}

void CMainWnd::ApplyLanguage(int index) {
  if (index == languageIndex_) {
    return;
  }
  const auto list = LoadLanguageList(options_.defaultDataFolder + "Language.config");
  if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
    return; // no such entry: the texts stay as they are
  }
  const LanguageEntry& entry = list[static_cast<std::size_t>(index)];
  ui::CResourceManager& resources = *GetContext().resources;
  if (!resources.LoadLanguage(entry.file)) {
    platform::DebugPrintf("language file %s could not be loaded", entry.file.c_str());
    return;
  }
  // Entering or leaving one of the Latin-script languages at list positions 0, 2 and 15
  // (and the first language of all) replaces every font of the window: the face follows
  // the script, the sizes and styles stay the skin's.
  const auto latin = [](int i) { return i == 0 || i == 2 || i == 15; };
  if (latin(index) || latin(languageIndex_) || languageIndex_ == -1) {
    ReplaceFonts(latin(index) ? kLatinFace : kCjkFace);
  }
  resources.SetLanguageName(entry.name);
  languageIndex_ = index;
  if (settings_.ReadLanguage() != entry.id && settings_.WriteLanguage(entry.id)) {
    platform::DebugOutput("写成功！");
  }
  if (trayMenu_ != nullptr && trayMenu_->IsCreated()) {
    trayMenu_->Close(0);
  }
  if (windows::CSetWnd* settings = windows::CSetWnd::Current()) {
    settings->PostMessage(windows::kMsgSetLanguage, 0, 0);
  }
  if (windows::CAboutWnd* about = windows::CAboutWnd::Current()) {
    about->PostMessage(kMsgApplyLanguage, 0, 0);
  }
  if (ui::CPaintManagerUI* pm = GetPaintManager()) {
    pm->InvalidateAll();
    pm->NeedUpdate();
  }
}

} // namespace quorvex::app
