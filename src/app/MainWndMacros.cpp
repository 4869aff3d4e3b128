// The main window's part in macros: each keyboard and mouse page's editor opens the
// page's library; the editor buttons whose effects reach beyond the editor (the key
// assignment panel's macro names, the profiles' key lists, file dialogs); recordings,
// which take the keys and mouse buttons that reach this window through its input
// capture; and the action menu of an event row.

#include "app/MainWnd.h"
#include "app/PageKeyList.h"

#include "devices/CQuorvexUSBDevice.h"
#include "macros/CMacroControlUI.h"
#include "macros/MacroKeys.h"
#include "panels/CKeySetControlUI.h"
#include "panels/KeyAssignmentModel.h"
#include "platform/DebugOutput.h"
#include "profile/CDeviceProfileUI.h"
#include "ui/DesktopServices.h"
#include "ui/MenuWnd.h"
#include "ui/PaintManager.h"
#include "windows/CMsgWnd.h"

#include <array>
#include <string_view>

namespace quorvex::app {
namespace {

macros::CMacroControlUI* EditorOf(devices::CQuorvexUSBDevice* page) {
  if (page == nullptr || (page->GetDeviceType() != devices::kTypeKeyboard &&
                          page->GetDeviceType() != devices::kTypeMouse)) {
    return nullptr;
  }
  return dynamic_cast<macros::CMacroControlUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "MacroControlItem"));
}

// The size of XML/Menus/macro_action_menu.xml at 96 DPI.
constexpr ui::UiSize kMacroMenuSize{240, 272};

// Linux input codes of the keys that reach other programs even while recording, and of
// the Alt keys.
constexpr std::uint16_t kKeyCapsLock = 58;
constexpr std::uint16_t kKeyNumLock = 69;
constexpr std::uint16_t kKeyScrollLock = 70;
constexpr std::uint16_t kKeyLeftAlt = 56;
constexpr std::uint16_t kKeyRightAlt = 100;

struct MenuRecording {
  std::string_view item;
  int mode; // 0: measured, or fixed when "macro_check_time" is ticked
  int hookMode;
};
constexpr std::array<MenuRecording, 7> kMenuRecordings = {{
    {"redio_previous_record_time", 0, macros::kHookInsertBefore},
    {"redio_previous_constant_time", macros::kRecordFixed, macros::kHookInsertBefore},
    {"redio_previous_ignore_time", macros::kRecordNoDelay, macros::kHookInsertBefore},
    {"redio_later_record_time", 0, macros::kHookInsertAfter},
    {"redio_later_constant_time", macros::kRecordFixed, macros::kHookInsertAfter},
    {"redio_later_ignore_time", macros::kRecordNoDelay, macros::kHookInsertAfter},
    {"macro_action_edit", macros::kRecordNoDelay, macros::kHookReplace},
}};

struct MenuButton {
  std::string_view button; // "left", "middle", ...
  std::uint32_t down;
  std::uint32_t up;
  int variant;
};
constexpr std::array<MenuButton, 5> kMenuButtons = {{
    {"left", macros::kMsgLeftDown, macros::kMsgLeftUp, 0},
    {"middle", macros::kMsgMiddleDown, macros::kMsgMiddleUp, 0},
    {"right", macros::kMsgRightDown, macros::kMsgRightUp, 0},
    {"forward", macros::kMsgExtraDown, macros::kMsgExtraUp, 0},
    {"back", macros::kMsgExtraDown, macros::kMsgExtraUp, 1},
}};

} // namespace

void CMainWnd::ConnectMacroEditor(devices::CQuorvexUSBDevice* page) {
  macros::CMacroControlUI* editor = EditorOf(page);
  if (editor == nullptr) {
    return;
  }
  editor->SetFolder(page->GetUserDataFolder());
  editor->OpenMacroLibrary();
}

void CMainWnd::MacroNamesChanged(devices::CQuorvexUSBDevice* page) {
  macros::CMacroControlUI* editor = EditorOf(page);
  auto* keyPanel = dynamic_cast<panels::CKeySetControlUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "KeySetControlItem"));
  if (editor != nullptr && keyPanel != nullptr) {
    keyPanel->SetMacroNames(editor->GetMacroNames());
  }
  RefreshKeyTips(page);
}

bool CMainWnd::OnMacroNotify(ui::TNotifyUI& msg) {
  const std::string& name = msg.sender->GetName();
  devices::CQuorvexUSBDevice* page = CurrentPage();
  macros::CMacroControlUI* editor = EditorOf(page);
  if (editor == nullptr || !name.starts_with("macro_")) {
    return false;
  }
  if (msg.type == ui::notify::kMenu && name == "macro_action") {
    macroMenu_.reset();
    const ui::UiRect& window = GetWindowRect();
    const ui::UiPoint point{window.left + msg.point.x, window.top + msg.point.y};
    // Below and right of the pointer where the window has room, else above or left.
    const int menuWidth = kMacroMenuSize.cx * windowDpi_ / 96;
    const int menuHeight = kMacroMenuSize.cy * windowDpi_ / 96;
    const bool roomRight = msg.point.x + menuWidth <= window.right - window.left;
    const bool roomBelow = msg.point.y + menuHeight <= window.bottom - window.top;
    const std::uint32_t align = (roomRight ? ui::kMenuAlignLeft : ui::kMenuAlignRight) |
                                (roomBelow ? ui::kMenuAlignTop : ui::kMenuAlignBottom);
    macroMenu_ = std::make_unique<ui::CMenuWnd>();
    if (!macroMenu_->Init(GetContext(), GetHWND(), "XML_MACRO_ACTION_MENU", point, align)) {
      macroMenu_.reset();
    }
    return true;
  }
  if (msg.type != ui::notify::kClick) {
    return false;
  }
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  const std::vector<ui::FileFilter> filters = {{"Macro Files(*.mac)", "*.mac;"}};
  if (name == "macro_btn_starredio") {
    StartMacroRecording(editor->IsFixedDelay() != 0 ? macros::kRecordFixed
                                                    : macros::kRecordMeasured,
                        macros::kHookAppend);
  } else if (name == "macro_btn_stopredio") {
    StopMacroRecording();
  } else if (name == "macro_btn_name_add") {
    if (!editor->AddMacro().empty()) {
      MacroNamesChanged(page);
    }
  } else if (name == "macro_btn_name_sub") {
    DeleteSelectedMacro();
  } else if (name == "macro_btn_name_edit") {
    const macros::MacroRenameResult result = editor->RenameMacro();
    if (result.number < 0) {
      return true;
    }
    if (result.text.empty()) {
      windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_5", windowDpi_, false, 0);
      return true;
    }
    MacroNamesChanged(page);
  } else if (name == "macro_btn_export") {
    if (editor->GetSelectedMacro() < 0 || desktop == nullptr) {
      return true;
    }
    const std::optional<std::string> path = desktop->SaveFileDialog(GetHWND(), "", filters, "");
    if (path && !path->empty() && CurrentPage() == page) {
      editor->ExportMacro(*path);
    }
  } else if (name == "macro_btn_import") {
    if (desktop == nullptr) {
      return true;
    }
    const std::optional<std::string> path = desktop->OpenFileDialog(GetHWND(), "", filters, "");
    if (path && !path->empty() && CurrentPage() == page && !editor->ImportMacro(*path).empty()) {
      MacroNamesChanged(page);
    }
  } else {
    return false;
  }
  return true;
}

bool CMainWnd::OnMacroMenuCommand(const std::string& name) {
  macros::CMacroControlUI* editor = EditorOf(CurrentPage());
  if (editor == nullptr) {
    return false;
  }
  for (const MenuRecording& r : kMenuRecordings) {
    if (documents::EqualsNoCaseAscii(name, r.item)) {
      const int mode = r.mode != 0 ? r.mode
                                   : (editor->IsFixedDelay() != 0 ? macros::kRecordFixed
                                                                  : macros::kRecordMeasured);
      StartMacroRecording(mode, r.hookMode);
      return true;
    }
  }
  for (const MenuButton& b : kMenuButtons) {
    const std::string button(b.button);
    const bool click = documents::EqualsNoCaseAscii(name, button + "_click");
    const bool down = documents::EqualsNoCaseAscii(name, button + "_down");
    const bool up = documents::EqualsNoCaseAscii(name, button + "_up");
    if (!click && !down && !up) {
      continue;
    }
    if (click || down) {
      editor->InsertMouseRow(b.down, b.variant);
    }
    if (click || up) {
      editor->InsertMouseRow(b.up, b.variant);
    }
    editor->SaveMacro();
    return true;
  }
  return false;
}

// --- recording ---

void CMainWnd::StartMacroRecording(int mode, int hookMode) {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  macros::CMacroControlUI* editor = EditorOf(page);
  if (editor == nullptr || recordingPage_ != nullptr) {
    return;
  }
  editor->StartRecording(mode);
  recordingPage_ = page;
  hookMode_ = hookMode;
  altHeld_ = false;
  // The window takes the keys and buttons it receives; nothing outside it is grabbed.
  GetPaintManager()->SetInputCapture(
      this, [this](const ui::CapturedInput& input) { return OnRecordingInput(input); });
  for (ui::CControlUI* c : {FindControl("device_select_layout"),
                            ui::CPaintManagerUI::FindSubControlByName(page, "DeviceProfileItem")}) {
    if (c != nullptr) {
      c->SetEnabled(false);
    }
  }
  editing_ = true;
}

void CMainWnd::StopMacroRecording() {
  devices::CQuorvexUSBDevice* page = recordingPage_;
  if (page == nullptr) {
    return;
  }
  FlushHeldRelease();
  recordingPage_ = nullptr;
  hookMode_ = 0;
  GetPaintManager()->ReleaseInputCapture(this);
  for (ui::CControlUI* c : {FindControl("device_select_layout"),
                            ui::CPaintManagerUI::FindSubControlByName(page, "DeviceProfileItem")}) {
    if (c != nullptr) {
      c->SetEnabled(true);
    }
  }
  editing_ = false;
  if (macros::CMacroControlUI* editor = EditorOf(page)) {
    editor->StopRecording();
    editor->SaveMacro();
  }
}

bool CMainWnd::OnRecordingInput(const ui::CapturedInput& input) {
  macros::CMacroControlUI* editor = EditorOf(recordingPage_);
  if (editor == nullptr || CurrentPage() != recordingPage_ || !active_) {
    // Nothing to record into (the page went, another is in front, or the system is
    // suspending): the input goes on as usual.
    return false;
  }
  if (input.kind == ui::CapturedInput::Kind::kKey) {
    const bool passOn = input.evdevCode == kKeyCapsLock || input.evdevCode == kKeyNumLock ||
                        input.evdevCode == kKeyScrollLock;
    // A key held down repeats its press. Some platforms send each repeat as a release
    // and a press with the same time, unmarked: a release waits a moment for such a
    // press, and the pair is dropped. The lock keys keep working; every other key is
    // kept from the window's controls.
    if (input.autoRepeat && !input.down) {
      return !passOn;
    }
    if (heldRelease_ && input.down && heldRelease_->evdevCode == input.evdevCode &&
        heldRelease_->timestamp == input.timestamp && input.timestamp != 0) {
      heldRelease_.reset();
      KillTimer(kTimerRecordedRelease);
      return !passOn;
    }
    FlushHeldRelease();
    if (!input.down && input.timestamp != 0) {
      heldRelease_ = HeldRelease{input.evdevCode, input.timestamp, editor->Now()};
      SetTimer(kTimerRecordedRelease, 30);
      return !passOn;
    }
    RecordKey(input.evdevCode, input.down, 0);
    return !passOn;
  }
  FlushHeldRelease();
  macros::MouseHookRecord record;
  record.x = input.screen.x;
  record.y = input.screen.y;
  std::uint32_t message = 0;
  switch (input.button) {
  case 1:
    message = input.down ? macros::kMsgLeftDown : macros::kMsgLeftUp;
    break;
  case 2:
    message = input.down ? macros::kMsgRightDown : macros::kMsgRightUp;
    break;
  case 3:
    message = input.down ? macros::kMsgMiddleDown : macros::kMsgMiddleUp;
    break;
  case 4:
  case 5:
    message = input.down ? macros::kMsgExtraDown : macros::kMsgExtraUp;
    record.mouseData = (input.button == 4 ? 1U : 2U) << 16;
    break;
  default:
    return false;
  }
  editor->OnHookMouse(hookMode_, message, record);
  return false; // clicks still reach the controls (the stop button among them)
}

void CMainWnd::RecordKey(std::uint16_t evdevCode, bool down, std::uint32_t time) {
  macros::CMacroControlUI* editor = EditorOf(recordingPage_);
  const std::optional<panels::ScanCode> code = panels::ScanCodeOfEvdevKey(evdevCode);
  if (evdevCode == kKeyLeftAlt || evdevCode == kKeyRightAlt) {
    altHeld_ = down;
  }
  if (editor == nullptr || !code) {
    return;
  }
  macros::KeyHookRecord record;
  record.scanCode = code->code;
  record.flags = code->extended ? 1U : 0U;
  record.time = time;
  // Keys pressed with Alt held arrive as system keys, as Alt itself does.
  const bool system = altHeld_ || evdevCode == kKeyLeftAlt || evdevCode == kKeyRightAlt;
  const std::uint32_t message = down ? (system ? macros::kMsgSysKeyDown : macros::kMsgKeyDown)
                                     : (system ? macros::kMsgSysKeyUp : macros::kMsgKeyUp);
  editor->OnHookKey(hookMode_, message, record);
}

void CMainWnd::FlushHeldRelease() {
  if (!heldRelease_) {
    return;
  }
  const HeldRelease release = *heldRelease_;
  heldRelease_.reset();
  KillTimer(kTimerRecordedRelease);
  // Measured from when it arrived, not from when it was let through.
  RecordKey(release.evdevCode, false, release.time != 0 ? release.time : 1);
}

// --- deleting a macro ---

void CMainWnd::DeleteSelectedMacro() {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  macros::CMacroControlUI* editor = EditorOf(page);
  if (editor == nullptr ||
      windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_4", windowDpi_, true,
                           windows::kButtonsConfirmCancel) != windows::kMessageConfirmed) {
    return;
  }
  // The box ran its own loop: the page may have gone meanwhile.
  if (CurrentPage() != page) {
    return;
  }
  const int number = editor->GetSelectedMacro();
  if (number < 0) {
    return;
  }
  std::optional<PageKeyList> keys = KeyListOf(page);
  // Keys of the active profile on this macro: asked before any profile is touched, so
  // that a "no" leaves every profile as it was.
  if (keys && macros::UsesMacro(keys->keys, number) &&
      windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_2", windowDpi_, true,
                           windows::kButtonsConfirmCancel) != windows::kMessageConfirmed) {
    return;
  }
  if (CurrentPage() != page) {
    return;
  }
  // Keys refer to macros by position: every profile's keys follow the new numbering.
  auto* selector = dynamic_cast<profile::CDeviceProfileUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "DeviceProfileItem"));
  documents::CBasicProfiledata* document = page->ProfileDocument();
  if (selector != nullptr && document != nullptr) {
    const std::vector<profile::ProfileEntry> entries = selector->Store().Entries();
    const int active = selector->CurrentIndex();
    for (int j = 0; j < static_cast<int>(entries.size()); ++j) {
      if (j == active) {
        continue;
      }
      const std::string path =
          selector->Store().ProfilePath(entries[static_cast<std::size_t>(j)].identifier);
      if (!path.empty() && macros::RenumberMacroKeysInProfile(*document, path, number) ==
                               macros::ProfileRewrite::kFailed) {
        platform::DebugPrintf("macro %d: the keys of profile %s could not be rewritten", number,
                              path.c_str());
      }
    }
  }
  bool changed = false;
  if (keys) {
    changed = macros::RenumberMacroKeys(keys->keys, number);
    if (changed) {
      keys->store(keys->keys);
      page->SaveProfile();
    }
  }
  editor->DeleteMacro();
  MacroNamesChanged(page);
  if (changed) {
    SaveKeysToDevice(page);
  }
}

} // namespace quorvex::app
