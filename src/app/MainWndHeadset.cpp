// The main window's side of the headset pages: the process-wide audio layer handed to
// each page, the sound tabs, the routing of the sound panels' actions to the headset
// page in front, and the headset's own collection as the source of its device-side
// requests.

#include "app/HeadsetAudioHost.h"
#include "app/MainWnd.h"

#include "devices/DeviceInfo.h"
#include "documents/TextHelpers.h"
#include "headset/CQuorvexHS6533Device.h"
#include "platform/DebugOutput.h"
#include "profile/CDeviceProfileUI.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"
#include "windows/CMsgWnd.h"

#include <array>
#include <string_view>

namespace quorvex::app {
namespace {

// The function tabs of the headset's sound panels, and the first one shown.
constexpr std::array<int, 3> kSoundTabs = {6, 7, 8};
// The tab that ConnectHeadset puts in front. It is also the first entry of kSoundTabs.
constexpr int kFirstSoundTab = 6;

// The length check runs first, so substr is only taken when the prefix fits. The comparison
// ignores ASCII case only.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         documents::EqualsNoCaseAscii(text.substr(0, prefix.size()), prefix);
}

// The number after `prefix` in `name` ("6533_eq_option_12" -> 12), or -1.
int NumberAfter(std::string_view name, std::string_view prefix) {
  // Returns -1 when the prefix is missing, nothing follows it, or more than four characters follow
  // it. The four-character cap keeps the value at most 9999, so the int cannot overflow. Any
  // non-digit also gives -1: "magic_option_1a" -> -1, while "MAGIC_OPTION_7" -> 7 because the
  // prefix match ignores case.
  if (!StartsWithNoCase(name, prefix) || name.size() == prefix.size() ||
      name.size() - prefix.size() > 4) {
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

// Gives false for a sender that is not an option, and for an option that has just become
// unselected. Only the newly selected option of a group therefore acts.
bool IsSelectedOption(const ui::CControlUI* control) {
  const auto* option = dynamic_cast<const ui::COptionUI*>(control);
  return option != nullptr && option->IsSelected();
}

} // namespace

// Pages that are not headset pages are left untouched. The audio host is built once, on the first
// headset page, and then shared by later ones. Its task poster runs each task on this window's
// message loop.
void CMainWnd::ConnectHeadset(devices::CQuorvexUSBDevice* page) {
  auto* headset = dynamic_cast<headset::CQuorvexHS6533Device*>(page);
  if (headset == nullptr) {
    return;
  }
  if (headsetAudio_ == nullptr) {
    ui::CMessageLoop* loop = GetLoop();
    headsetAudio_ = std::make_unique<HeadsetAudioHost>(
        options_.audioBackend,
        [loop](std::function<void()> task) { loop->PostTask(std::move(task)); });
  }
  // The hook captures this window and shows the page's text in a confirm-only message box.
  headset->SetMessageHook([this](std::string_view text) {
    windows::ShowMessage(GetContext(), GetHWND(), "", text, windowDpi_, false,
                         windows::kButtonsConfirm);
  });
  // The page was bound without the layer: it starts its audio side again with it.
  headset->SetAudioRunner(&headsetAudio_->worker);
  headset->Sound().StartAudio();

  // Without the profile selector, the sound tabs stay hidden and the function tab is not switched.
  auto* selector = dynamic_cast<profile::CDeviceProfileUI*>(
      ui::CPaintManagerUI::FindSubControlByName(page, "DeviceProfileItem"));
  if (selector == nullptr) {
    return;
  }
  // Tab numbers start at 1 while kTabOptions starts at 0, so tab 6 is kTabOptions[5]. A tab whose
  // option control is not found is skipped.
  for (int tab : kSoundTabs) {
    if (ui::CControlUI* option =
            ui::CPaintManagerUI::FindSubControlByName(selector, profile::kTabOptions[tab - 1])) {
      option->SetVisible(true);
    }
  }
  // The page's function switch and the selector's tab are set to the same value so the two agree.
  page->SetFunctionSwitch(kFirstSoundTab);
  selector->SelectTab(kFirstSoundTab);
}

// Returns true for any of the listed headset controls, even when no headset page is in front, so
// the notification counts as handled. Other senders and types return false and are left to other
// handlers.
bool CMainWnd::OnHeadsetNotify(ui::TNotifyUI& msg) {
  if (msg.sender == nullptr) {
    return false;
  }
  const std::string_view type = msg.type;
  const std::string_view name = msg.sender->GetName();
  // Each action goes to the page in front, and only when that is a headset page.
  devices::CQuorvexUSBDevice* current = CurrentPage();
  // page is null when the front page is missing, is of another device type, or fails the cast. All
  // the actions below then do nothing.
  auto* page = current != nullptr && current->GetDeviceType() == devices::kTypeHeadset6533
                   ? dynamic_cast<headset::CQuorvexHS6533Device*>(current)
                   : nullptr;
  if (type == ui::notify::kSelectChanged) {
    // The suffix is the EQ preset index: "6533_eq_option_3" selects EQ type 3. The check of the
    // option itself is why only its selection, not its deselection, acts.
    if (const int eq = NumberAfter(name, "6533_eq_option_"); eq >= 0) {
      if (page != nullptr && IsSelectedOption(msg.sender)) {
        page->SelectEqType(eq);
      }
    } else if (const int effect = NumberAfter(name, "magic_option_"); effect >= 0) {
      if (page != nullptr && IsSelectedOption(msg.sender)) {
        page->SelectVoiceEffect(effect);
      }
    } else if (documents::EqualsNoCaseAscii(name, "6533_MicIn_option")) {
      // The mute toggles act on every selection change of their option, in either direction.
      if (page != nullptr) {
        page->ToggleMicMute();
      }
    } else if (documents::EqualsNoCaseAscii(name, "6533_MicMoniter_option")) {
      if (page != nullptr) {
        page->ToggleMonitorMute();
      }
    } else if (documents::EqualsNoCaseAscii(name, "magic_enable_option")) {
      if (page != nullptr) {
        page->ToggleVoiceChanger();
      }
    } else {
      return false;
    }
    return true;
  }
  if (type == ui::notify::kValueChanged) {
    // The suffix names the band: "6533_eq_hz_slider_5" -> ChangeEqBand(5).
    if (const int band = NumberAfter(name, "6533_eq_hz_slider_"); band >= 0) {
      if (page != nullptr) {
        page->ChangeEqBand(band);
      }
    } else if (documents::EqualsNoCaseAscii(name, "6533_MicIn_slider")) {
      if (page != nullptr) {
        page->SetMicLevel();
      }
    } else if (documents::EqualsNoCaseAscii(name, "6533_MicMoniter_slider")) {
      if (page != nullptr) {
        page->SetMonitorLevel();
      }
    } else {
      return false;
    }
    return true;
  }
  // Only an item change in the custom EQ name combo is handled. Item changes from other controls
  // fall through to false.
  if (type == ui::notify::kItemSelect &&
      documents::EqualsNoCaseAscii(name, "custom_eq_name_combo")) {
    if (page != nullptr) {
      page->SelectCustomCurve();
    }
    return true;
  }
  if (type == ui::notify::kClick) {
    if (documents::EqualsNoCaseAscii(name, "hs_EQ_btn_save")) {
      // The confirmation is shown only when SaveCustomCurve returns 0. Any other result shows
      // nothing here, but the click still counts as handled.
      if (page != nullptr && page->SaveCustomCurve() == 0) {
        windows::ShowMessage(GetContext(), GetHWND(), "", "message_text_5", windowDpi_, true,
                             windows::kButtonsConfirm);
      }
      return true;
    }
    if (documents::EqualsNoCaseAscii(name, "hs_EQ_btn_delete")) {
      if (page != nullptr) {
        page->DeleteCustomCurve();
      }
      return true;
    }
  }
  return false;
}

// Only the primary-role headset entry is used. An out-of-range slot or any other entry is ignored.
void CMainWnd::HeadsetArrived(const std::vector<DeviceCatalogEntry>& slots, std::size_t slot) {
  if (slot >= slots.size() || slots[slot].kind != KIND_HEADSET ||
      slots[slot].role != ROLE_PRIMARY) {
    return;
  }
  // The headset has one collection: its device-side requests come on it as well.
  devices::CQuorvexUSBDevice* page = PageOfEntry(slots[slot]);
  // The collection is attached only to a page whose channel is already open.
  if (page != nullptr && page->IsChannelOpen()) {
    page->AttachSecondaryCollection(slots[slot].path, KIND_HEADSET);
  }
}

// Pages of other device types keep their secondary collection.
void CMainWnd::HeadsetRemoved(devices::CQuorvexUSBDevice* page) {
  if (page != nullptr && page->GetDeviceType() == devices::kTypeHeadset6533) {
    page->DetachSecondaryCollection();
  }
}

// Does nothing if no headset was ever connected. Only the worker is stopped; the host object
// itself stays allocated.
void CMainWnd::StopHeadsetAudio() {
  if (headsetAudio_ != nullptr) {
    headsetAudio_->worker.Stop();
  }
}

} // namespace quorvex::app
