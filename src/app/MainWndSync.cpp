// The main window's side of the pages' sync listeners: their event codes arrive here as
// window messages and reach the page on the UI thread; the listeners stop with the
// window.

#include "app/MainWnd.h"

#include "devices/CQuorvexUSBDevice.h"
#include "panels/CDeviceOptionUI.h"

namespace quorvex::app {

static_assert(devices::kTimerDeviceSync == panels::kTimerSyncRequest,
              "the page arms the selector item's read-again timer");

void CMainWnd::OnDeviceSyncCode(ui::WParam index, ui::LParam packed) {
  const auto code = static_cast<std::uint16_t>(packed & 0xFFFF);
  const int laneNumber = static_cast<int>((packed >> 16) & 0xFF);
  if (laneNumber >= devices::kSyncLaneCount) {
    return;
  }
  const auto lane = static_cast<devices::SyncLane>(laneNumber);
  for (panels::CDeviceOptionUI* item : items_) {
    devices::CQuorvexUSBDevice* page = item->GetPage();
    if (page != nullptr && static_cast<ui::WParam>(page->GetCatalogIndex()) == index) {
      page->HandleSyncCode(lane, code);
      return;
    }
  }
}

void CMainWnd::StopSyncWorkers() {
  for (panels::CDeviceOptionUI* item : items_) {
    if (devices::CQuorvexUSBDevice* page = item->GetPage()) {
      page->StopSyncWorkers();
    }
  }
}

} // namespace quorvex::app
