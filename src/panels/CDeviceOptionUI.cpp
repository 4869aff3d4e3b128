/*
 * A selector entry for one device. It picks the icon set for the device kind, finds its child
 * controls by name on first use and ties itself to the device's page. Once attached, one-shot
 * timers drive the connection life cycle: a first-connection check, then LED frames, a status poll
 * and, for wireless devices, a link watch. Results from the device worker return as tasks posted
 * to the UI loop that hold self_, a shared atomic pointer. The destructor clears that pointer, and
 * each task checks it before touching the item.
 */
#include "panels/CDeviceOptionUI.h"

#include "devices/CQuorvexUSBDevice.h"
#include "ui/Label.h"
#include "ui/MessageLoop.h"
#include "ui/Option.h"
#include "ui/PaintManager.h"

#include <algorithm>

namespace quorvex::panels {

std::string_view DeviceIconPrefix(int type, int subType) {
  switch (type) {
  case devices::kTypeKeyboard:
    return "kb";
  case devices::kTypeMouse:
    return "ms";
  case devices::kTypeMousePad:
    // Mouse pads have two icon sets chosen by subtype. Any other subtype gives an empty prefix,
    // which SetDeviceKind treats as keeping the current images.
    return subType == 0 ? "hard_mp" : subType == 1 ? "soft_mp" : "";
  case devices::kTypeHeadset:
  case devices::kTypeHeadset6533:
    return "hd";
  case devices::kTypeHub:
    return "hub";
  default:
    return "unknow";
  }
}

std::string DeviceIconPath(std::string_view prefix, std::string_view state) {
  // Example: prefix "kb" with state "normal" gives "image/device/icon/kb_device_normal.svg".
  return "image/device/icon/" + std::string(prefix) + "_device_" + std::string(state) + ".svg";
}

// Starts on the "unknow" icons so the item has images before SetDeviceKind runs.
CDeviceOptionUI::CDeviceOptionUI()
    : normalImage_(DeviceIconPath("unknow", "normal")),
      selectedImage_(DeviceIconPath("unknow", "selected")),
      syncNormalImage_(DeviceIconPath("unknow", "synchro_normal")),
      syncSelectedImage_(DeviceIconPath("unknow", "synchro_selected")),
      self_(std::make_shared<std::atomic<CDeviceOptionUI*>>(this)) {}

CDeviceOptionUI::~CDeviceOptionUI() {
  // Cleared first, so tasks queued by the LED hook or the device worker find null and skip the
  // item.
  self_->store(nullptr);
  if (devices::CQuorvexUSBDevice* page = GetPage(); page != nullptr) {
    if (page->GetSelectorItem() == this) {
      page->SetSelectorItem(nullptr);
    }
  }
}

std::string_view CDeviceOptionUI::GetClass() const {
  return "DeviceOption";
}

ui::COptionUI* CDeviceOptionUI::SelectOption() {
  // The child is looked up once and cached; while it is not found, each call searches again.
  // SyncOption and NameLabel work the same way.
  if (select_ == nullptr) {
    select_ = dynamic_cast<ui::COptionUI*>(
        ui::CPaintManagerUI::FindSubControlByName(this, "device_select"));
  }
  return select_;
}

ui::COptionUI* CDeviceOptionUI::SyncOption() {
  if (sync_ == nullptr) {
    sync_ = dynamic_cast<ui::COptionUI*>(
        ui::CPaintManagerUI::FindSubControlByName(this, "synchro_device_select"));
  }
  return sync_;
}

ui::CLabelUI* CDeviceOptionUI::NameLabel() {
  if (name_ == nullptr) {
    name_ = dynamic_cast<ui::CLabelUI*>(
        ui::CPaintManagerUI::FindSubControlByName(this, "device_select_name"));
  }
  return name_;
}

void CDeviceOptionUI::SetDeviceKind(int type, int subType) {
  type_ = type;
  subType_ = subType;
  const std::string_view prefix = DeviceIconPrefix(type, subType);
  // Type and subtype are stored even without a prefix; only the images stay as they were.
  if (prefix.empty()) {
    return;
  }
  normalImage_ = DeviceIconPath(prefix, "normal");
  selectedImage_ = DeviceIconPath(prefix, "selected");
  syncNormalImage_ = DeviceIconPath(prefix, "synchro_normal");
  syncSelectedImage_ = DeviceIconPath(prefix, "synchro_selected");
  if (ui::COptionUI* option = SelectOption()) {
    option->SetNormalImage(normalImage_);
    option->SetSelectedImage(selectedImage_);
    // The disabled look reuses the normal image. The tooltip is a text key such as
    // "kb_device_name_text".
    option->SetDisabledImage(normalImage_);
    option->SetToolTip(std::string(prefix) + "_device_name_text");
  }
}

void CDeviceOptionUI::ApplyImagePair() {
  ui::COptionUI* option = SelectOption();
  if (option == nullptr) {
    return;
  }
  const bool synced = IsSyncChecked();
  // A checked sync box swaps both images for the synchro pair; whether the box is visible does not
  // matter.
  option->SetNormalImage(synced ? syncNormalImage_ : normalImage_);
  option->SetSelectedImage(synced ? syncSelectedImage_ : selectedImage_);
}

bool CDeviceOptionUI::IsSyncBoxShown() const {
  const ui::COptionUI* sync = const_cast<CDeviceOptionUI*>(this)->SyncOption();
  return sync != nullptr && sync->IsVisible();
}

void CDeviceOptionUI::ShowSyncBox(bool show) {
  ui::COptionUI* box = SyncOption();
  if (box == nullptr) {
    return;
  }
  box->SetVisible(show);
  // Reapplied so the image pair follows the box's current checked state.
  ApplyImagePair();
}

void CDeviceOptionUI::SetSyncChecked(bool on) {
  ui::COptionUI* box = SyncOption();
  if (box == nullptr) {
    return;
  }
  box->Selected(on, true);
  ApplyImagePair();
}

bool CDeviceOptionUI::IsSyncChecked() const {
  auto* self = const_cast<CDeviceOptionUI*>(this);
  ui::COptionUI* box = self->SyncOption();
  return box != nullptr && box->IsSelected();
}

void CDeviceOptionUI::SetItemSelected(bool on) {
  if (ui::COptionUI* option = SelectOption()) {
    option->Selected(on, true);
  }
}

bool CDeviceOptionUI::IsItemSelected() const {
  ui::COptionUI* option = const_cast<CDeviceOptionUI*>(this)->SelectOption();
  return option != nullptr && option->IsSelected();
}

void CDeviceOptionUI::BindTab(std::string layoutName, int index) {
  if (ui::COptionUI* option = SelectOption()) {
    option->BindTabLayout(std::move(layoutName), index);
  }
}

std::string CDeviceOptionUI::GetBindTabName() const {
  ui::COptionUI* option = const_cast<CDeviceOptionUI*>(this)->SelectOption();
  return option != nullptr ? option->GetBindTabLayoutName() : std::string();
}

int CDeviceOptionUI::GetBindTabIndex() const {
  ui::COptionUI* option = const_cast<CDeviceOptionUI*>(this)->SelectOption();
  // Returns -1 when the select option is missing.
  return option != nullptr ? option->GetBindTabLayoutIndex() : -1;
}

void CDeviceOptionUI::SetPowerTab(std::string name, int index) {
  powerTabName_ = std::move(name);
  // A negative index changes only the name and keeps the previous index.
  if (index >= 0) {
    powerTabIndex_ = index;
  }
}

void CDeviceOptionUI::SetItemGroup(std::string name) {
  if (ui::COptionUI* option = SelectOption()) {
    option->SetGroup(std::move(name));
  }
}

void CDeviceOptionUI::SetItemLabel(std::string text) {
  if (ui::CLabelUI* label = NameLabel()) {
    label->SetText(std::move(text));
  }
}

void CDeviceOptionUI::AttachPage(devices::CQuorvexUSBDevice* page) {
  // The old page loses its selector pointer only if that pointer is still this item, so another
  // item that took over keeps it.
  if (devices::CQuorvexUSBDevice* old = GetPage(); old != nullptr && old != page) {
    if (old->GetSelectorItem() == this) {
      old->SetSelectorItem(nullptr);
    }
  }
  page_ = page;
  pageAlive_ = page != nullptr ? page->GetAliveToken() : std::weak_ptr<const bool>();
  if (page != nullptr) {
    page->SetSelectorItem(this);
    // A change of the LEDs brings the next frame forward (from any thread).
    page->SetLedChangeHook(
        [self = self_, loop = GetManager() != nullptr ? &GetManager()->GetLoop() : nullptr] {
          // If there was no message loop at attach time the hook does nothing, and frames then
          // come only from the timer.
          if (loop == nullptr) {
            return;
          }
          loop->PostTask([self] {
            // The hook can fire from any thread, so the frame runs later on the UI loop. It runs
            // only if the item still exists and frames have not stopped.
            if (CDeviceOptionUI* item = self->load(); item != nullptr && item->framesRunning_) {
              item->OnFrame();
            }
          });
        });
  }
}

bool CDeviceOptionUI::Activate() {
  ui::CPaintManagerUI::DispatchScope scope(GetManager());
  // Select-changed goes out only when the base layout accepted the activation.
  if (!CHorizontalLayoutUI::Activate()) {
    return false;
  }
  Notify(ui::notify::kSelectChanged);
  return true;
}

// --- life cycle ---

void CDeviceOptionUI::Arm(std::uint32_t timer, std::uint32_t ms) {
  // Timers need the paint manager; without one, arming does nothing.
  if (GetManager() != nullptr) {
    GetManager()->SetTimer(this, timer, ms);
  }
}

void CDeviceOptionUI::StartFirstConnection() {
  Arm(kTimerFirstConnection, 500);
}

void CDeviceOptionUI::ArmLinkWatch(std::uint32_t ms) {
  // A closed channel keeps the link watch from being armed.
  if (GetPage() != nullptr && page_->IsChannelOpen()) {
    Arm(kTimerLinkWatch, ms);
  }
}

void CDeviceOptionUI::RequestTimerFromWorker(std::uint32_t timer, std::uint32_t ms) {
  ui::CPaintManagerUI* manager = GetManager();
  if (manager == nullptr) {
    return;
  }
  // A worker cannot set timers directly, so it posts the request to the UI loop. The item may be
  // gone by then, hence the check.
  manager->GetLoop().PostTask([self = self_, timer, ms] {
    if (CDeviceOptionUI* item = self->load()) {
      item->Arm(timer, ms);
    }
  });
}

void CDeviceOptionUI::DoEvent(ui::TEventUI& event) {
  // Timer events go to OnTimer and are not passed on to the base layout.
  if (event.type == ui::UiEvent::kTimer) {
    ui::CPaintManagerUI::DispatchScope scope(GetManager());
    OnTimer(static_cast<std::uint32_t>(event.wParam));
    return;
  }
  CHorizontalLayoutUI::DoEvent(event);
}

void CDeviceOptionUI::OnTimer(std::uint32_t timer) {
  // Every life-cycle timer fires once; the handlers re-arm what keeps running.
  if (GetManager() != nullptr) {
    // Killing the timer first makes every timer one-shot.
    GetManager()->KillTimer(this, timer);
  }
  if (GetPage() == nullptr) {
    return;
  }
  switch (timer) {
  case kTimerFirstConnection:
    OnFirstConnection();
    break;
  case kTimerFrame:
    OnFrame();
    break;
  case kTimerSyncRequest:
    page_->OnDeviceSyncRequest();
    break;
  case kTimer1003:
    page_->OnTimer1003();
    break;
  case kTimer1004:
    page_->OnTimer1004();
    break;
  case kTimerStatusPoll:
    page_->PollStatus();
    // The poll repeats every 5 seconds while the page reports power, and stops once that becomes
    // 0.
    if (page_->GetPowerReporting() != 0) {
      Arm(kTimerStatusPoll, 5000);
    }
    break;
  case kTimerLinkWatch:
    OnLinkWatch();
    break;
  default:
    break;
  }
}

void CDeviceOptionUI::OnFirstConnection() {
  // Only a wireless device with an open channel is asked whether it is online. The answer is
  // dropped if the item or its page is gone by then.
  if (page_->IsWireless() && page_->IsChannelOpen()) {
    // The question goes to the device worker; the answer continues on the UI thread.
    devices::CQuorvexUSBDevice* page = page_;
    const bool posted = page->PostDeviceJob({devices::kJobOnlineQuery, "online query",
                                             [page] { return page->IsDeviceOnline(); },
                                             [self = self_](int online) {
                                               if (CDeviceOptionUI* item = self->load();
                                                   item != nullptr && item->GetPage() != nullptr) {
                                                 item->FinishFirstConnection(online);
                                               }
                                             }});
    if (posted) {
      return;
    }
  }
  // For a wired or closed device, or a job that could not be posted, -1 means no answer. No
  // link-state message is sent, but the device is still brought up.
  FinishFirstConnection(-1);
}

void CDeviceOptionUI::FinishFirstConnection(int online) {
  const auto index = static_cast<ui::WParam>(page_->GetCatalogIndex());
  if (online == 0) {
    // The counter wraps to 0 at kFailureWrap. An offline device is asked again every 3 seconds.
    failures_ = (failures_ + 1) % kFailureWrap;
    if (IsVisible()) {
      // The main window hides the item itself, and while it still sees the item shown
      // and selected it hands the view to the next shown device. Hidden first, the
      // offline device's page would stay on screen with nothing selected.
      page_->SendToMainWindow(devices::kMsgLinkState, index, 0);
      SetVisible(false);
    }
    Arm(kTimerFirstConnection, 3000);
    return;
  }
  if (online == 1) {
    page_->SendToMainWindow(devices::kMsgLinkState, index, 1);
  }
  page_->OnDeviceReady();
  failures_ = 0;
  framesRunning_ = true;
  // The first frame runs after 5 ms. The status poll follows after 50 ms and, for wireless
  // devices, the link watch after 2 seconds.
  Arm(kTimerFrame, 5);
  if (page_->GetPowerReporting() != 0 && page_->IsChannelOpen()) {
    Arm(kTimerStatusPoll, 50);
  }
  if (page_->IsWireless()) {
    ArmLinkWatch(2000);
  }
}

void CDeviceOptionUI::OnFrame() {
  page_->ConsumeLedChange();
  // The page streams the frame and, while its picture is on screen, sets the light
  // buttons: each one repaints itself when its light changed, so a frame repaints only
  // the keys that changed, never the whole picture.
  page_->PushLedFrame();
  // A closed channel stops both the timer frames and the frames the LED hook would start, since
  // the hook checks framesRunning_.
  framesRunning_ = page_->IsChannelOpen();
  if (framesRunning_) {
    // A change of the LEDs runs the next frame at once (the page's LED change hook), so
    // frames follow the lighting as its worker writes them, at the worker's pace. The
    // timer only sends the keep-alive frame.
    Arm(kTimerFrame, page_->IsWireless() ? kWirelessFrameMs : kIdleFrameMs);
  }
}

void CDeviceOptionUI::OnLinkWatch() {
  // A device that has gone (channel closed) has no link to watch; the watch ends here.
  if (!page_->IsChannelOpen()) {
    return;
  }
  devices::CQuorvexUSBDevice* page = page_;
  page->PostDeviceJob(
      {devices::kJobOnlineQuery, "link watch", [page] { return page->IsDeviceOnline(); },
       [self = self_](int online) {
         if (CDeviceOptionUI* item = self->load(); item != nullptr && item->GetPage() != nullptr) {
           item->FinishLinkWatch(online);
         }
       }});
}

void CDeviceOptionUI::FinishLinkWatch(int online) {
  const auto index = static_cast<ui::WParam>(page_->GetCatalogIndex());
  // Visibility stands in for the last reported link state. Online is sent only while hidden and
  // offline only while shown, so an unchanged state sends nothing. Example: a hidden item
  // answering 1 reports online and, with power reporting, polls the status at once.
  if (online == 1 && !IsVisible()) {
    page_->SendToMainWindow(devices::kMsgLinkState, index, 1);
    if (page_->GetPowerReporting() != 0) {
      page_->PollStatus();
    }
  } else if (online == 0 && IsVisible()) {
    page_->SendToMainWindow(devices::kMsgLinkState, index, 0);
  }
  // Runs again in 3 seconds whatever the answer, until the channel closes.
  ArmLinkWatch(3000);
}

} // namespace quorvex::panels
