/*
 * Runs the main window: it builds device pages from skin tags, routes control notifications and
 * window messages to their handlers, and stops workers in a fixed order at shutdown. Notify passes
 * each notification through the macro, headset, audio, lighting and performance handlers before
 * its own dispatch, stopping at the first that takes it. Detector arrivals and removals come in as
 * messages carrying a slot row in wParam, and SlotTable gives the slot view that reports and pages
 * read. Small free functions place the tray menu and size the window for a monitor's DPI.
 */
#include "app/MainWnd.h"

#include "app/AudioLighting.h"

#include "app/DeviceReport.h"
#include "app/HeadsetAudioHost.h"
#include "devices/CQuorvexKeyboardDevice.h"
#include "devices/CQuorvexMouseDevice.h"
#include "devices/CQuorvexMousePadDevice.h"
#include "devices/CQuorvexUSBDevice.h"
#include "documents/TextHelpers.h"
#include "headset/HeadsetControls.h"
#include "panels/CDeviceOptionUI.h"
#include "platform/DebugOutput.h"
#include "ui/DesktopServices.h"
#include "ui/DialogBuilder.h"
#include "ui/Label.h"
#include "ui/MenuWnd.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/RegisteredMessages.h"
#include "ui/ResourceManager.h"
#include "update/UpdateClient.h"
#include "windows/CAboutWnd.h"
#include "windows/CColorSelectWnd.h"
#include "windows/CSetWnd.h"
#include "windows/MusicWnd.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quorvex::app {
namespace {

// Prefix test without regard to ASCII case, so a name like "KEY_3" also counts.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         documents::EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

// The index after a name prefix ("key_12" -> 12), or -1.
int IndexAfter(std::string_view name, std::string_view prefix) {
  // At most six digits are allowed, so the value stays below one million and fits an int. "key_12"
  // gives 12, while "key_" and "key_1a" give -1.
  if (!StartsWithNoCase(name, prefix) || name.size() == prefix.size() ||
      name.size() - prefix.size() > 6) {
    return -1;
  }
  int value = 0;
  for (char c : name.substr(prefix.size())) {
    if (c < '0' || c > '9') {
      return -1;
    }
    value = value * 10 + (c - '0');
  }
  return value;
}

// Title-bar buttons of features that other windows provide; hidden until those exist.
constexpr std::array<std::string_view, 3> kPendingTitleButtons = {"gamemodebtn", "cloudbtn",
                                                                  "smarteyesbtn"};

// Panel subtrees the skins place by tag; each is built from its own skin file.
struct SubtreeTag {
  std::string_view tag;
  std::string_view file;
};
constexpr std::array<SubtreeTag, 8> kSubtreeTags = {{
    {"DeviceProfileUI", "XML/CustomControlXML/DeviceProfile.xml"},
    {"LightSetControlUI", "XML/CustomControlXML/LightControl.xml"},
    {"Voice6533SetControlUI", "XML/CustomControlXML/Voice6533Control.xml"},
    {"MagicSetControlUI", "XML/CustomControlXML/MagicControl.xml"},
    {"KeySetControlUI", "XML/CustomControlXML/KeySetControl.xml"},
    {"MacroSetControlUI", "XML/CustomControlXML/MacroControl.xml"},
    {"ShootKeySetControlUI", "XML/CustomControlXML/ShootControl.xml"},
    {"VirtualSetControlUI", "XML/CustomControlXML/VirtualSet.xml"},
}};

// CreateControl checks the mouse, keyboard and mouse pad classes and the headset factory first. A
// tag here gets the common page only when none of those produced a control.
constexpr std::array<std::string_view, 4> kPageTags = {
    "QuorvexMousePadDevice", "QuorvexHS6533Device", "QuorvexMouseDevice", "QuorvexKeyboardDevice"};

// Text keys of "control_light_status": what a click on it will do.
constexpr std::string_view kTakeLightText = "控制灯光";
constexpr std::string_view kReleaseLightText = "不控制灯光";

} // namespace

// Receivers fall into the family of the device they carry; an unknown kind gives nullopt.
std::optional<Family> FamilyOfKind(std::uint16_t kind) {
  switch (kind) {
  case KIND_KEYBOARD:
  case KIND_KEYBOARD_RECEIVER:
    return Family::kKeyboard;
  case KIND_MOUSE:
  case KIND_MOUSE_RECEIVER:
    return Family::kMouse;
  case KIND_MOUSEPAD:
    return Family::kMousePad;
  case KIND_HEADSET:
    return Family::kHeadset;
  default:
    return std::nullopt;
  }
}

// The final return is reached only for a value outside the four enumerators.
std::string_view ModelNameOf(Family family) {
  switch (family) {
  case Family::kMouse:
    return "QX418W_Mouse";
  case Family::kKeyboard:
    return "QX418W_Keyboard";
  case Family::kMousePad:
    return "QX418W_MousePad";
  case Family::kHeadset:
    return "QX418W_Headset";
  }
  return {};
}

// Infers the taskbar edge from which side the work area is inset, testing top, left, bottom and
// right in that order; with no inset the cursor is kept with left-top alignment. Example: a
// monitor 1080 high with work area bottom 1040 gives y = 1020 and right-bottom alignment, so the
// menu opens above the bar.
MenuPlacement PlaceTrayMenu(const ui::UiRect& monitor, const ui::UiRect& work, ui::UiPoint cursor) {
  MenuPlacement p{cursor, ui::kMenuAlignLeft | ui::kMenuAlignTop};
  if (work.top > monitor.top) { // bar along the top edge
    // This equals work.top + 1, just below a bar along the top.
    p.point.y = monitor.top + (work.top - monitor.top) + 1;
    p.align = ui::kMenuAlignTop | ui::kMenuAlignRight;
  } else if (work.left > monitor.left) { // left edge
    p.point.x = monitor.left + (work.left - monitor.left) + 1;
    p.align = ui::kMenuAlignLeft | ui::kMenuAlignBottom;
  } else if (work.bottom < monitor.bottom) { // bottom edge: open above the bar
    p.point.y = work.bottom - 20;
    p.align = ui::kMenuAlignRight | ui::kMenuAlignBottom;
  } else if (work.right < monitor.right) { // right edge
    p.point.x = work.right - 1;
    p.align = ui::kMenuAlignRight | ui::kMenuAlignBottom;
  }
  return p;
}

int DpiForMonitor(const ui::UiRect& monitor) {
  // The comparisons are strict: 1920×1080 gives 144, while 1920×960 and 1366×768 give 96.
  return monitor.Width() > 1500 && monitor.Height() > 960 ? 144 : 96;
}

ui::UiRect PlaceOnWorkArea(ui::UiSize size, const ui::UiRect& work) {
  // Centres the size in the work area but never left of or above it. Size 1000×700 in
  // 0,0–1920,1040 gives 460,170, and a size wider than the area starts at work.left.
  const int left = std::max(work.left, work.left + (work.Width() - size.cx) / 2);
  const int top = std::max(work.top, work.top + (work.Height() - size.cy) / 2);
  return {left, top, left + size.cx, top + size.cy};
}

ui::UiRect RectForDpi(const ui::UiRect& window, int oldDpi, int newDpi, const ui::UiRect& work) {
  const auto scale = [&](int v) {
    // Rounds to the nearest value in 64-bit arithmetic: 800 px going from 96 to 144 DPI is
    // (800·144+48)/96 = 1200.
    return static_cast<int>((static_cast<long long>(v) * newDpi + oldDpi / 2) / oldDpi);
  };
  // An oldDpi of 0 or less keeps the size unscaled instead of dividing by it.
  const int cx = oldDpi > 0 ? scale(window.Width()) : window.Width();
  const int cy = oldDpi > 0 ? scale(window.Height()) : window.Height();
  // Pulled back from the right and bottom first, so that a window larger than the area
  // ends with its top-left corner on it.
  const int left = std::max(work.left, std::min(window.left, work.right - cx));
  const int top = std::max(work.top, std::min(window.top, work.bottom - cy));
  return {left, top, left + cx, top + cy};
}

// The settings store takes its path through the member options_, not the moved-from parameter. The
// messages are registered by name, so other processes using the same names get the same numbers.
CMainWnd::CMainWnd(MainWndOptions options)
    : options_(std::move(options)), settings_(options_.settingsPath) {
  msgSettingsRelay_ = ui::RegisterWindowMessage(kMsgNameSettingsRelay);
  msgLightAnnounce_ = ui::RegisterWindowMessage(kMsgNameLightAnnounce);
  msgLightRequest_ = ui::RegisterWindowMessage(kMsgNameLightRequest);
  msgDeviceReport_ = ui::RegisterWindowMessage(kMsgNameDeviceReport);
  for (std::size_t i = 0; i < kGameMessages.size(); ++i) {
    msgGame_[i] = ui::RegisterWindowMessage(kGameMessages[i]);
  }
}

// Shutdown returns at once when it has already run, for instance on the destroy message.
CMainWnd::~CMainWnd() {
  Shutdown();
  DestroyNow();
}

// --- window set-up ---

void CMainWnd::InitWindow() {
  platform::DebugOutput("InitWindow");
  // Baseline texts, so that a damaged language list still shows words, not keys.
  GetContext().resources->LoadLanguage("lan_en.xml");
  SetIcon(107);
  if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
    // trayShown_ stays false without desktop services or when the icon cannot be shown. That value
    // decides both the menu button's visibility and what the close button does.
    trayShown_ =
        desktop->ShowTrayIcon(GetHWND(), kMsgTrayIcon, "common/icon/app.svg", kInstanceName);
  }
  // Without a notification area the tray menu's entries live behind a title-bar button.
  if (ui::CControlUI* menu = FindControl("menubtn")) {
    menu->SetVisible(!trayShown_);
  }
  // Fitted before anything can show the window, so that it first appears at its working
  // size and DPI rather than at the size it was created with.
  FitDpi();
}

void CMainWnd::OnWindowInit() {
  windows::GetSkinChangeObserver().AddReceiver(this);
  AudioLightingOptions audioOptions;
  audioOptions.peers = options_.peers;
  audioOptions.defaultFolder = options_.defaultDataFolder;
  audio_ = std::make_unique<AudioLighting>(std::move(audioOptions));
  audio_->Load();
  for (std::string_view name : kPendingTitleButtons) {
    if (ui::CControlUI* button = FindControl(name)) {
      button->SetVisible(false);
    }
  }
  // Other programs learn that this one drives the lights now.
  if (options_.peers != nullptr) {
    options_.peers->Broadcast(kMsgNameLightAnnounce, 1, 1);
  }
  // Uses the stored id first, else the locale guess; FindLanguageIndex falls back to entry 0 when
  // neither is in the list.
  const auto list = LoadLanguageList(options_.defaultDataFolder + "Language.config");
  std::optional<std::int32_t> stored = settings_.ReadLanguage();
  ApplyLanguage(FindLanguageIndex(list, stored ? stored : LanguageIdFromLocale()));
  SetLightControlText();

  // Created before the pages but started only after they exist and the window is hidden, so
  // arrival messages find their pages.
  detector_ = std::make_unique<CDeviceDetector>(*GetLoop(), GetHWND(), options_.instanceMessage);
  // Keyboard and mouse pages exist from the start; the others come with their device.
  const auto& types = DeviceTypeTable();
  for (int t : {0, 1}) {
    // With the shown tables, the mouse resolves to catalogue row 4 and the keyboard to row 0; a
    // type without a primary row gets no page.
    const int row =
        FindCatalogRow(types[t].vendorId, types[t].productId, types[t].kind, ROLE_PRIMARY);
    if (row >= 0) {
      CreatePage(t == 0 ? Family::kMouse : Family::kKeyboard, row);
    }
  }
  ShowItem(nullptr, false, false);
  if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
    screenSize_ = desktop->GetScreenSize();
  } else {
    screenSize_ = {GetLoop()->GetWorkArea().Width(), GetLoop()->GetWorkArea().Height()};
  }
  ShowWindow(false);
  if (options_.startDetector) {
    detector_->Start();
  }
  // A delayed fit after start-up; OnTimer kills this timer after its first run.
  SetTimer(kTimerDpiFit, 100);
}

// Tags are matched without regard to case, with the specific page classes tried first; a tag that
// none of the branches knows yields nullptr.
std::unique_ptr<ui::CControlUI> CMainWnd::CreateControl(std::string_view className) {
  if (documents::EqualsNoCaseAscii(className, "QuorvexMouseDevice")) {
    return std::make_unique<devices::CQuorvexMouseDevice>();
  }
  if (documents::EqualsNoCaseAscii(className, "QuorvexKeyboardDevice")) {
    return std::make_unique<devices::CQuorvexKeyboardDevice>();
  }
  if (documents::EqualsNoCaseAscii(className, "QuorvexMousePadDevice")) {
    return std::make_unique<devices::CQuorvexMousePadDevice>();
  }
  if (auto headsetControl = headset::CreateHeadsetControl(className)) {
    return headsetControl;
  }
  for (std::string_view tag : kPageTags) {
    if (documents::EqualsNoCaseAscii(className, tag)) {
      // Families without a page class of their own yet run on the common page.
      return std::make_unique<devices::CQuorvexUSBDevice>();
    }
  }
  for (const SubtreeTag& subtree : kSubtreeTags) {
    if (documents::EqualsNoCaseAscii(className, subtree.tag)) {
      ui::CDialogBuilder builder;
      return builder.Create(std::string(subtree.file), this, GetPaintManager());
    }
  }
  return nullptr;
}

// --- notifications ---

void CMainWnd::Notify(ui::TNotifyUI& msg) {
  const std::string_view type = msg.type;
  // Timer notifications are left out of the debug log.
  if (type != ui::notify::kTimer) {
    platform::DebugPrintf("%s %s", msg.type.c_str(),
                          msg.sender != nullptr ? msg.sender->GetName().c_str() : "");
  }
  const std::string_view name =
      msg.sender != nullptr ? std::string_view(msg.sender->GetName()) : std::string_view();
  // The order of handlers matters: the first that returns true ends the dispatch, so the macro
  // handler sees clicks and menu events before the headset, audio, lighting and performance
  // handlers.
  if ((type == ui::notify::kClick || type == ui::notify::kMenu) && msg.sender != nullptr &&
      OnMacroNotify(msg)) {
    return;
  }
  if (OnHeadsetNotify(msg)) {
    return;
  }
  if (type != ui::notify::kTimer && msg.sender != nullptr && OnAudioNotify(msg)) {
    return;
  }
  if (type != ui::notify::kTimer && OnLightingNotify(msg)) {
    UpdateAudioCapture(); // music lighting starts or ends the capture program
    return;
  }
  if ((type == ui::notify::kValueChanged || type == ui::notify::kSelectChanged ||
       type == ui::notify::kReturn || type == ui::notify::kKillFocus ||
       type == ui::notify::kClick) &&
      OnPerformanceNotify(msg)) {
    return;
  }
  if (type == ui::notify::kWindowInit) {
    OnWindowInit();
  } else if (type == ui::notify::kWindowSize) {
    FitDpi();
  } else if (type == ui::notify::kClick) {
    OnClick(msg);
  } else if (type == ui::notify::kSelectChanged) {
    OnSelectChanged(msg);
  } else if (type == ui::notify::kReturn && name == "device_profile_name_edit") {
    RenameProfile();
  } else if (type == ui::notify::kItemSelect) {
    if (documents::EqualsNoCaseAscii(name, "device_profile_combo")) {
      // Quick successive choices end in one switch.
      SetTimer(kTimerProfileSwitch, 400);
    }
  }
}

void CMainWnd::OnSelectChanged(ui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  // Function tabs are options whose names end in "_Op_tab"; only the tab turning selected is acted
  // on.
  if (const auto* tab = dynamic_cast<const ui::COptionUI*>(msg.sender);
      tab != nullptr && tab->IsSelected() && name.ends_with("_Op_tab")) {
    OnFunctionTab(name);
    return;
  }
  if (documents::EqualsNoCaseAscii(name, "device_select")) {
    // Only the option that became selected picks its device; the others report being
    // cleared.
    auto* option = dynamic_cast<ui::COptionUI*>(msg.sender);
    if (option == nullptr || !option->IsSelected()) {
      return;
    }
    // Walks up the parents to the nearest CDeviceOptionUI and stops there, showing that item only
    // if it is shown and not already the selected one.
    for (ui::CControlUI* c = msg.sender; c != nullptr; c = c->GetParent()) {
      if (auto* item = dynamic_cast<panels::CDeviceOptionUI*>(c)) {
        if (item->IsItemShown() && SelectedItem() != item) {
          ShowItem(item, true, true);
        }
        break;
      }
    }
  }
}

void CMainWnd::OnClick(ui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  if (documents::EqualsNoCaseAscii(name, "closebtn")) {
    // Without a notification area a hidden window could not be brought back: it is
    // minimised instead, and the title bar's menu button offers the tray menu.
    if (!trayShown_ && desktop != nullptr) {
      desktop->MinimizeWindow(GetHWND());
    } else {
      HideToTray();
    }
  } else if (documents::EqualsNoCaseAscii(name, "menubtn")) {
    OpenTrayMenu(msg.sender);
  } else if (documents::EqualsNoCaseAscii(name, "nodevice_ok_btn")) {
    ShowWindow(false);
  } else if (documents::EqualsNoCaseAscii(name, "control_light_status")) {
    ToggleLightControl();
  } else if (documents::EqualsNoCaseAscii(name, "minbtn")) {
    if (desktop != nullptr) {
      desktop->MinimizeWindow(GetHWND());
    }
  } else if (documents::EqualsNoCaseAscii(name, "maxbtn")) {
    if (desktop != nullptr) {
      desktop->MaximizeWindow(GetHWND());
    }
  } else if (documents::EqualsNoCaseAscii(name, "restorebtn")) {
    if (desktop != nullptr) {
      desktop->RestoreWindow(GetHWND());
    }
  } else if (documents::EqualsNoCaseAscii(name, "device_select_prev")) {
    StepSelector(-1);
  } else if (documents::EqualsNoCaseAscii(name, "device_select_next")) {
    StepSelector(+1);
  } else if (documents::EqualsNoCaseAscii(name, "setbtn")) {
    OpenSettings(false);
  } else if (documents::EqualsNoCaseAscii(name, "skinbtn")) {
    skinFrame_.ShowUnder(GetContext(), GetHWND(), msg.sender, windowDpi_);
  } else if (documents::EqualsNoCaseAscii(name, "default_btn")) {
    OnRestoreDefaults();
  } else if (OnProfileCommand(name) || OnRecoilCommand(name)) {
    // a profile or recoil pattern command
  } else if (int key = IndexAfter(name, "key_"); key >= 0) {
    // Reached only when no named button above and no profile or recoil command took the click.
    OnKeyPictureClick(key);
  }
}

// --- window messages ---

ui::LResult CMainWnd::HandleCustomMessage(std::uint32_t msg, ui::WParam wParam, ui::LParam lParam,
                                          bool& handled) {
  // handled starts true and is cleared only for unknown messages and for destroy, which the
  // default handling must still see after Shutdown.
  handled = true;
  if (msg == kMsgDeviceArrived) {
    OnDeviceArrived(static_cast<std::size_t>(wParam));
  } else if (msg == kMsgDeviceRemoved) {
    OnDeviceRemoved(static_cast<std::size_t>(wParam));
  } else if (msg == ui::kMsgTimer) {
    OnTimer(static_cast<std::uint32_t>(wParam));
  } else if (options_.instanceMessage != 0 && msg == options_.instanceMessage) {
    platform::DebugPrintf("软件标示 %u，%zxd%zxd", msg, static_cast<std::size_t>(wParam),
                          static_cast<std::size_t>(lParam));
    // Reached only for a non-zero instance message, so message 0 never brings the window forward.
    PresentWindow();
  } else if (msg == msgLightRequest_) {
    OnLightRequest(wParam, lParam);
  } else if (msg == msgDeviceReport_) {
    SendDeviceReport();
  } else if (msg == msgSettingsRelay_) {
    // Relayed to the settings window while it is open; there is none yet.
  } else if (std::find(msgGame_.begin(), msgGame_.end(), msg) != msgGame_.end()) {
    // Game events are dropped while the system is suspended (active_ false).
    if (active_) {
      OnGameEvent(wParam, lParam);
    }
  } else if (msg == kMsgTrayIcon) {
    OnTrayIcon(lParam);
  } else if (msg == kMsgMenuClick) {
    if (wParam != 0) {
      // wParam carries a pointer to the command name; 0 carries nothing.
      OnMenuCommand(*reinterpret_cast<const std::string*>(wParam));
    }
  } else if (msg == kMsgActivate) {
    windowActive_ = wParam != 0;
    SetWindowActiveForPages(windowActive_);
  } else if (msg == kMsgMouseLeave || msg == kMsgMouseHover) {
    platform::DebugOutput(msg == kMsgMouseLeave ? "鼠标移出" : "鼠标移入");
    SetWindowActiveForPages(msg == kMsgMouseHover);
  } else if (msg == kMsgPowerBroadcast) {
    OnPowerBroadcast(wParam);
  } else if (msg == kMsgApplyLanguage) {
    ApplyLanguage(static_cast<int>(wParam));
  } else if (msg == kMsgClearUpdateMark) {
    if (ui::CControlUI* set = FindControl("setbtn")) {
      set->SetForeImage({});
    }
  } else if (msg == kMsgItemOnline) {
    OnItemOnline(wParam, lParam);
  } else if (msg == devices::kMsgDeviceJobsDone) {
    for (panels::CDeviceOptionUI* item : items_) {
      devices::CQuorvexUSBDevice* page = item->GetPage();
      // wParam is the catalogue index of the page whose jobs are done. Every page with that index
      // is served, and then the work bar is refreshed.
      if (page != nullptr && static_cast<ui::WParam>(page->GetCatalogIndex()) == wParam) {
        page->DeliverDeviceJobs();
      }
    }
    UpdateDeviceWorkBar();
  } else if (msg == devices::kMsgDeviceSyncCode) {
    OnDeviceSyncCode(wParam, lParam);
  } else if (msg == devices::kMsgDeviceBusy) {
    UpdateDeviceWorkBar();
  } else if (msg == kMsgSettingProgress) {
    if (ui::CControlUI* progress = FindControl("setting_progress")) {
      progress->SetVisible(true);
    }
  } else if (msg == kMsgDpiNotice) {
    platform::DebugOutput("界面 DPI 1发生变化");
  } else if (msg == kMsgDpiChanged) {
    // The new DPI is in the low 16 bits of wParam, and lParam points at the rectangle passed along
    // with it.
    OnDpiChanged(static_cast<int>(wParam & 0xFFFF), reinterpret_cast<const ui::UiRect*>(lParam));
    platform::DebugOutput("界面 DPI 发生变化");
  } else if (msg == kMsgDisplayChange) {
    platform::DebugOutput("显示器分辨率发生变化");
    displayChanged_ = true;
    FitDpi();
  } else if (msg == ui::kMsgDestroy) {
    platform::DebugOutput("退出测试");
    Shutdown();
    GetLoop()->Quit(0);
    handled = false;
  } else {
    handled = false;
  }
  return 0;
}

void CMainWnd::OnTimer(std::uint32_t id) {
  if (id == kTimerDpiFit) {
    KillTimer(id);
    FitDpi();
    if (ui::CPaintManagerUI* pm = GetPaintManager()) {
      pm->InvalidateAll();
    }
  } else if (id == kTimerTrayMenu) {
    KillTimer(id);
    OpenTrayMenu();
  } else if (id == kTimerRecordedRelease) {
    // Not killed here, unlike the one-shot timers around it.
    FlushHeldRelease(); // no repeat followed: the key was let go
  } else if (id == kTimerProfileSwitch) {
    KillTimer(id);
    // Runs once, 400 ms after the last combo choice. The callback, if one is set, learns of the
    // switch only after it has happened.
    SwitchProfile(CurrentPage());
    if (onProfileSwitch) {
      onProfileSwitch(CurrentPage());
    }
  } else if (id == kTimerGameLighting) {
    KillTimer(id);
    OnGameEventEnd();
  } else if (id == kTimerLinkCheck) {
    // Left running, so the link checks repeat at the timer's interval.
    RunLinkChecks();
  }
}

void CMainWnd::OnLightRequest(ui::WParam wParam, ui::LParam lParam) {
  // Only wParam 1 is a request: a non-zero lParam takes the lights and zero releases them. Unlike
  // ToggleLightControl, nothing is broadcast back to peers.
  if (wParam != 1) {
    return;
  }
  lightControl_ = lParam != 0 ? 1 : 0;
  SetLightControlText();
  SetLightControlForPages(lightControl_);
}

void CMainWnd::ToggleLightControl() {
  // Flips between 0 and 1 and tells peers before the button text and the pages are updated.
  lightControl_ = lightControl_ != 0 ? 0 : 1;
  if (options_.peers != nullptr) {
    options_.peers->Broadcast(kMsgNameLightAnnounce, 1, lightControl_);
  }
  SetLightControlText();
  SetLightControlForPages(lightControl_);
}

void CMainWnd::SetLightControlText() {
  if (ui::CControlUI* status = FindControl("control_light_status")) {
    // The button names what a click does next.
    status->SetText(std::string(lightControl_ != 0 ? kReleaseLightText : kTakeLightText));
  }
}

void CMainWnd::OnPowerBroadcast(ui::WParam event) {
  // Suspend releases the lights on every page but keeps lightControl_, so resume restores the
  // earlier choice.
  if (event == kPowerSuspend) {
    active_ = false;
    SetLightControlForPages(0);
  } else if (event == kPowerResume) {
    active_ = true;
    SetLightControlForPages(lightControl_);
  }
}

void CMainWnd::SendDeviceReport() {
  if (options_.peers == nullptr) {
    return;
  }
  // The report is built only when there are peers to send it to.
  const auto block = BuildDeviceReport();
  options_.peers->SendCopyData(kWorkToolName, kDeviceReportKind, block);
}

void CMainWnd::OnMenuCommand(const std::string& name) {
  if (name == "exit") {
    // Secondary windows close before the main window; the settings window gets a posted close
    // command rather than a direct Close.
    CloseSecondaryWindows();
    Close(0);
  } else if (name == "about_menu") {
    ShowAbout();
  } else if (name == "setwnd_menu") {
    // From the tray the main window may be hidden: the settings window then stands alone.
    OpenSettings(!IsWindowVisible());
  } else if (!OnMacroMenuCommand(name)) {
    OnProfileCommand(name);
  }
}

void CMainWnd::ShowAbout() {
  // A version given in the options takes precedence over the identity table's text.
  const std::string version =
      options_.version.empty() ? ApplicationVersionText() : options_.version;
  windows::ShowAboutWindow(GetContext(), GetHWND(), version, windowDpi_);
}

void CMainWnd::CloseSecondaryWindows() {
  if (windows::CAboutWnd* about = windows::CAboutWnd::Current()) {
    about->Close(0);
  }
  if (windows::CSetWnd* settings = windows::CSetWnd::Current()) {
    settings->PostMessage(windows::kMsgSysCommand, windows::kSysCommandClose, 0);
  }
  if (windows::CColorSelectWnd* picker = windows::CColorSelectWnd::Current()) {
    picker->Close(0);
  }
  skinFrame_.Close(0);
  if (windows::MusicWnd* music = windows::MusicWnd::Current()) {
    music->Close(0);
  }
}

void CMainWnd::Shutdown() {
  if (shutDown_) {
    return;
  }
  // Set first, so a second call, such as the one from the destructor, returns at once.
  shutDown_ = true;
  StopMacroRecording();
  if (audio_ != nullptr) {
    audio_->StopCapture(); // commands 2, 4 and 5; never waits for the program
  }
  // The window is hidden and its fit timer stopped before any worker is stopped, so nothing shows
  // or refits during teardown.
  ShowWindow(false);
  KillTimer(kTimerDpiFit);
  if (detector_ != nullptr) {
    // The table owns the detector from here; an abandoned one stays alive.
    workers_.Put(CWorkerTable::kDetectorEntry, std::move(detector_));
  }
  // A worker waiting in a send to this window would otherwise wait for a window that
  // now waits for it.
  GetLoop()->RefuseSends(GetHWND());
  workers_.StopAll();
  // Sync workers, headset audio and lighting stop after the worker table; the tray menu and icon
  // go last.
  StopSyncWorkers();
  StopHeadsetAudio();
  StopLighting();
  trayMenu_.reset();
  if (trayShown_) {
    if (ui::IDesktopServices* desktop = ui::GetDesktopServices()) {
      desktop->RemoveTrayIcon(GetHWND());
    }
    trayShown_ = false;
  }
}

std::vector<DeviceCatalogEntry> CMainWnd::SlotTable() const {
  // Precedence: an injected source first, then the detector's copy taken under its lock, then the
  // catalogue as compiled.
  if (options_.slotSource) {
    return options_.slotSource();
  }
  if (detector_ != nullptr) {
    return detector_->Slots();
  }
  return {DeviceCatalog().begin(), DeviceCatalog().end()};
}

std::vector<FirmwareIdentityEntry> CMainWnd::BuildUpdateList() const {
  std::vector<int> releases;
  // One release per device item in items_ order; item k lines up with identity row k in
  // app::BuildUpdateList.
  for (const panels::CDeviceOptionUI* item : items_) {
    const devices::CQuorvexUSBDevice* page = item->GetPage();
    int release = 0;
    // Only a page with an open channel reports a release; every other page gives 0, so its row is
    // not offered.
    if (page != nullptr && page->IsChannelOpen()) {
      auto* p = const_cast<devices::CQuorvexUSBDevice*>(page);
      // In receiver mode the version is read from the channel's B transport, otherwise from its A
      // transport.
      link::CHidDevice& transport = p->GetChannel().receiverMode() ? p->GetChannel().transportB()
                                                                   : p->GetChannel().transportA();
      release = transport.attributes().versionNumber;
    }
    releases.push_back(release);
  }
  // The application's entry: the version of this build, as the update service reads it.
  return app::BuildUpdateList(releases, update::ApplicationVersion());
}

} // namespace quorvex::app
