#pragma once

// CPageLightTarget: a device page as the preview engine and synchronised lighting see it.
//
// The lighting worker of a page reads the page's parameters through it and writes its
// frames into the page's LED list (under the page's LED lock, in one go); the page's
// frame timer then paints the picture from that list at its own rate. The
// synchronisation thread writes the shared colour into the same list.
//
// The page's LightInfo is UI-thread state; the UI thread publishes a copy here (Publish)
// whenever it changes, and the worker reads that copy under a short lock.
//
// While the window does not show the page's picture (hidden, minimised, inactive) the
// worker computes nothing; the keyboard's host-driven modes, whose frames go to the
// device, run on regardless.
//
// Threads: Publish, SetShown and the callbacks' owner on the UI thread; the ILightTarget
// calls on the page's lighting worker; FillLeds on the synchronisation thread.

#include "devices/CQuorvexUSBDevice.h"
#include "lighting/CLightingWorker.h"
#include "lighting/SharedLighting.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace quorvex::lighting {

// The device type code's family, or nothing for a page without a preview of its own.
std::optional<LightFamily> FamilyOfType(int deviceType);

class CPageLightTarget : public ILightTarget, public ISharedLightTarget {
public:
  // `page` must outlive this target and its worker.
  explicit CPageLightTarget(devices::CQuorvexUSBDevice& page);

  devices::CQuorvexUSBDevice& Page() const { return page_; }

  // UI thread: the page's LightInfo as the worker will use it from its next pass.
  void Publish();
  // UI thread: whether the window shows the preview.
  void SetShown(bool shown) { shown_.store(shown); }
  bool IsShown() const { return shown_.load(); }
  // UI thread: what ApplyLightInfo does (the main window's change sequence).
  void SetApplyHandler(std::function<void(const documents::LightInfo&)> handler) {
    apply_ = std::move(handler);
  }

  // --- ILightTarget (lighting worker) ---
  LightTargetState ReadLightState() override;
  void WriteFrame(std::span<const LedColour> frame) override;
  void FrameReady() override {}

  // --- ISharedLightTarget ---
  int DeviceType() const override { return deviceType_; }
  bool IsOpen() const override;
  bool IsSynchronised() const override;
  void SetSynchronised(bool on) override;
  void FillLeds(std::uint32_t colourWord) override;
  void ApplyLightInfo(const documents::LightInfo& info) override;

private:
  devices::CQuorvexUSBDevice& page_;
  const int deviceType_;
  std::mutex lock_;
  LightParams params_;
  std::atomic<bool> shown_{true};
  std::function<void(const documents::LightInfo&)> apply_;
};

// True for the keyboard modes whose frames the host streams to the device (music and
// host frame): their preview must run whether the window shows it or not.
bool IsHostDrivenMode(int deviceType, int mode);

} // namespace quorvex::lighting
