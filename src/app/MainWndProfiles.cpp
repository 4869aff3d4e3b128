// The main window's part in profiles: each page's selector loads its list and names the
// profile the page loads; the selector's commands (menu items and buttons) act on the
// page in front; a choice in the combo switches the page to that profile.

#include "app/MainWnd.h"

#include "app/AudioLighting.h"

#include "devices/CQuorvexKeyboardDevice.h"
#include "documents/JsonHelpers.h"
#include "panels/CKeySetControlUI.h"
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

profile::CDeviceProfileUI* SelectorOf(devices::CQuorvexUSBDevice* page) {
  return page == nullptr
             ? nullptr
             : dynamic_cast<profile::CDeviceProfileUI*>(
                   ui::CPaintManagerUI::FindSubControlByName(page, "DeviceProfileItem"));
}

// The size of XML/Menus/profile_menu.xml at 96 DPI.
constexpr ui::UiSize kProfileMenuSize{220, 248};

// The function tab of the key assignment panel; the other tabs join as their panels do.
constexpr int kLightingTab = 1;
constexpr int kKeyTab = 2;
constexpr int kMacroTab = 3;
constexpr int kSystemTab = 4;
constexpr int kPointerTab = 5;

} // namespace

void CMainWnd::ConnectProfile(devices::CQuorvexUSBDevice* page) {
  profile::CDeviceProfileUI* selector = SelectorOf(page);
  if (selector == nullptr) {
    return;
  }
  const std::string folder = page->GetUserDataFolder();
  selector->SetDeviceType(page->GetDeviceType());
  selector->SetFolders(folder, page->GetDefaultProfilePath());
  // A profile kept under the model's name, from before profiles were listed, becomes
  // the first profile of a new list.
  selector->LoadList(folder.empty() ? std::string()
                                    : folder + page->GetProfileBaseName() + ".Json");
  // Each tab appears with its panel: the keys and macros everywhere they are offered,
  // the keyboard's options and the mouse's performance, the lighting of the pad and the
  // headset (whose sound tabs its own set-up adds).
  const int type = page->GetDeviceType();
  for (int t = 1; t <= 8; ++t) {
    if (ui::CControlUI* option =
            ui::CPaintManagerUI::FindSubControlByName(selector, profile::kTabOptions[t - 1])) {
      const bool built =
          ((t == kLightingTab || t == kKeyTab || t == kMacroTab) &&
           (type == devices::kTypeKeyboard || type == devices::kTypeMouse)) ||
          (t == kLightingTab &&
           (type == devices::kTypeMousePad || type == devices::kTypeHeadset6533)) ||
          (t == kSystemTab && (type == devices::kTypeKeyboard || type == devices::kTypeMouse)) ||
          (t == kPointerTab && type == devices::kTypeMouse);
      option->SetVisible(built);
      if (t == kSystemTab && type == devices::kTypeMouse) {
        option->SetText("tab_recoil_text"); // the mouse's fourth panel is its recoil patterns
      }
    }
  }
  // The mouse pad's only panel is its lighting.
  selector->SelectTab(type == devices::kTypeMousePad ? kLightingTab : kKeyTab);
  if (!selector->CurrentIdentifier().empty()) {
    page->SetProfileBaseName(selector->CurrentIdentifier());
  }
  // Pages without a profile document have no defaults to go back to.
  if (ui::CControlUI* restore = ui::CPaintManagerUI::FindSubControlByName(page, "default_btn")) {
    restore->SetVisible(page->ProfileDocument() != nullptr);
  }
  if (auto* keyboard = dynamic_cast<devices::CQuorvexKeyboardDevice*>(page)) {
    // The keyboard reported that its profile went back to the factory state.
    keyboard->SetProfileResetHook([selector] { selector->ResetProfile(); });
  }
}

void CMainWnd::OpenProfileMenu(const ui::CControlUI* anchor) {
  profileMenu_.reset();
  if (anchor == nullptr) {
    return;
  }
  // Under the button, its left edge on the button's; above it, or ending at its right
  // edge, where the window has no room for the menu below or to the right.
  const ui::UiRect& window = GetWindowRect();
  const ui::UiRect& button = anchor->GetPos();
  const int menuWidth = kProfileMenuSize.cx * windowDpi_ / 96;
  const int menuHeight = kProfileMenuSize.cy * windowDpi_ / 96;
  const bool roomRight = button.left + menuWidth <= window.right - window.left;
  const bool roomBelow = button.bottom + 4 + menuHeight <= window.bottom - window.top;
  const ui::UiPoint point = {window.left + (roomRight ? button.left : button.right),
                             window.top + (roomBelow ? button.bottom + 4 : button.top - 4)};
  const std::uint32_t align = (roomRight ? ui::kMenuAlignLeft : ui::kMenuAlignRight) |
                              (roomBelow ? ui::kMenuAlignTop : ui::kMenuAlignBottom);
  profileMenu_ = std::make_unique<ui::CMenuWnd>();
  if (!profileMenu_->Init(GetContext(), GetHWND(), "XML_PROFILE_MENU", point, align)) {
    profileMenu_.reset();
  }
}

bool CMainWnd::OnProfileCommand(const std::string& name) {
  static constexpr std::array<std::string_view, 9> kCommands = {
      "device_add_btn",    "device_sub_btn",     "device_copy_btn",
      "device_import_btn", "device_export_btn",  "device_profile_edit_save_btn",
      "device_reset_btn",  "device_rename_menu", "profile_fun_spread_btn"};
  if (std::find(kCommands.begin(), kCommands.end(), name) == kCommands.end()) {
    return false;
  }
  if (name == "device_reset_btn") {
    ResetProfile(); // it says what it does without a page
    return true;
  }
  devices::CQuorvexUSBDevice* page = CurrentPage();
  profile::CDeviceProfileUI* selector = SelectorOf(page);
  if (selector == nullptr) {
    return true;
  }
  ui::IDesktopServices* desktop = ui::GetDesktopServices();
  const std::vector<ui::FileFilter> filters = {{TextOf("profile_file_filter_text"), "*.json"}};
  if (name == "profile_fun_spread_btn") {
    OpenProfileMenu(ui::CPaintManagerUI::FindSubControlByName(selector, name));
  } else if (name == "device_add_btn") {
    selector->AddProfile();
  } else if (name == "device_sub_btn") {
    selector->DeleteProfile();
  } else if (name == "device_copy_btn") {
    selector->CopyProfile();
  } else if (name == "device_rename_menu") {
    selector->SetEditedName(
        selector->ShownNames().empty() || selector->CurrentIndex() < 0
            ? std::string()
            : selector->ShownNames()[static_cast<std::size_t>(selector->CurrentIndex())]);
    selector->ShowMenu(!selector->IsMenuShown());
    if (selector->IsMenuShown()) {
      if (ui::CControlUI* edit =
              ui::CPaintManagerUI::FindSubControlByName(selector, "device_profile_name_edit")) {
        edit->SetFocus();
      }
    }
  } else if (name == "device_profile_edit_save_btn") {
    RenameProfile();
  } else if (name == "device_import_btn") {
    if (selector->CurrentIndex() < 0 || desktop == nullptr) {
      return true;
    }
    const std::optional<std::string> path = desktop->OpenFileDialog(GetHWND(), "", filters, "");
    if (!path || CurrentPage() != page) {
      return true;
    }
    // Only a profile document is taken: it names itself and its identifier.
    const Json::Value document = documents::ReadJsonDocument(*path);
    if (document.isObject() && !document["profilename"].isNull() &&
        !document["profileUUID"].isNull()) {
      selector->ImportProfile(*path);
    }
  } else if (name == "device_export_btn") {
    if (selector->CurrentIndex() < 0 || desktop == nullptr) {
      return true;
    }
    const std::optional<std::string> path = desktop->SaveFileDialog(GetHWND(), "", filters, "");
    if (path && !path->empty() && CurrentPage() == page) {
      selector->ExportProfile(*path);
    }
  }
  return true;
}

void CMainWnd::RenameProfile() {
  profile::CDeviceProfileUI* selector = SelectorOf(CurrentPage());
  if (selector == nullptr) {
    return;
  }
  const std::string name = selector->GetEditedName();
  if (name.empty()) {
    return;
  }
  const profile::RenameResult result = selector->RenameProfile(name);
  if (result == profile::kRenamed) {
    selector->ShowMenu(false);
  } else {
    windows::ShowMessage(GetContext(), ui::kNoWindow, "",
                         result == profile::kRenameBlank ? "message_text_25" : "message_text_5",
                         windowDpi_, true, windows::kButtonsConfirm);
  }
}

void CMainWnd::SwitchProfile(devices::CQuorvexUSBDevice* page) {
  profile::CDeviceProfileUI* selector = SelectorOf(page);
  if (selector == nullptr) {
    return;
  }
  selector->SelectProfile(selector->CurrentIndex(), false);
  if (selector->CurrentIdentifier().empty()) {
    return; // an entry without a usable file: the page keeps its profile
  }
  page->SetProfileBaseName(selector->CurrentIdentifier());
  page->LoadProfile();
  page->ValidateMacroKeys();
  page->RefreshPanels();
  // Settings, macros and keys reach the device as one job.
  devices::DeviceJobBatch batch(*page, "profile switch");
  page->WriteSettings(0, 0, 1, screenSize_.cx, screenSize_.cy);
  WriteMacrosAndKeys(page);
}

void CMainWnd::ResetProfile() {
  if (windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_22", windowDpi_, true,
                           windows::kButtonsConfirmCancel) != windows::kMessageConfirmed) {
    return;
  }
  devices::CQuorvexUSBDevice* page = CurrentPage();
  profile::CDeviceProfileUI* selector = SelectorOf(page);
  if (selector == nullptr) {
    SetBusyState(false, false);
    return;
  }
  selector->ResetProfile();
  if (audio_ != nullptr) {
    audio_->ResetToDefault(); // the audio light styles go back to the shipped ones too
  }
  page->LoadProfile();
  page->RefreshPanels();
  page->WriteSettings(0, 0, 1, screenSize_.cx, screenSize_.cy);
  auto* keyPanel = dynamic_cast<panels::CKeySetControlUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "KeySetControlItem"));
  const auto hideKeyPanel = [keyPanel] {
    if (keyPanel != nullptr) {
      if (ui::CControlUI* body =
              ui::CPaintManagerUI::FindSubControlByName(keyPanel, "keyset_layout")) {
        body->SetVisible(false);
      }
    }
  };
  const int type = page->GetDeviceType();
  if (type == devices::kTypeKeyboard) {
    hideKeyPanel();
    if (!WriteMacrosAndKeys(page)) {
      return;
    }
  } else if (type == devices::kTypeMouse) {
    if (!WriteMacrosAndKeys(page)) {
      return;
    }
    hideKeyPanel();
  }
  SetBusyState(false, false);
}

void CMainWnd::OnFunctionTab(const std::string& name) {
  devices::CQuorvexUSBDevice* page = CurrentPage();
  profile::CDeviceProfileUI* selector = SelectorOf(page);
  if (selector == nullptr) {
    return;
  }
  for (int t = 1; t <= 8; ++t) {
    if (name == profile::kTabOptions[t - 1]) {
      page->SetFunctionSwitch(t);
      selector->SelectTab(t);
      return;
    }
  }
}

} // namespace quorvex::app
