/*
 * Maps device type codes to preview families and adapts a device page to the lighting worker and
 * the synchronisation thread. Most calls go straight to the page. Only the light parameters are
 * cached: Publish copies them from the page under lock_, and ReadLightState copies them back out,
 * so the worker never reads the page's copy.
 */
#include "lighting/PageLightTarget.h"

namespace quorvex::lighting {

// Only codes 1, 2 and 3 have a family; every other code gives nothing.
std::optional<LightFamily> FamilyOfType(int deviceType) {
  switch (deviceType) {
  case 1:
    return LightFamily::kKeyboard;
  case 2:
    return LightFamily::kMouse;
  case 3:
    return LightFamily::kMousePad;
  default:
    return std::nullopt;
  }
}

bool IsHostDrivenMode(int deviceType, int mode) {
  return deviceType == 1 && (mode == 29 || mode == 30);
}

CPageLightTarget::CPageLightTarget(devices::CQuorvexUSBDevice& page)
    : page_(page), deviceType_(page.GetDeviceType()) {
  // Publishing here means the worker's first ReadLightState already has the page's parameters.
  Publish();
}

void CPageLightTarget::Publish() {
  std::lock_guard lock(lock_);
  params_ = page_.GetLightInfoRecord();
}

LightTargetState CPageLightTarget::ReadLightState() {
  LightTargetState state;
  {
    std::lock_guard lock(lock_);
    state.params = params_;
  }
  // Ready needs an open channel and either a shown preview or, for device type 1, mode 29 or 30.
  state.ready = page_.IsChannelOpen() &&
                (shown_.load() || IsHostDrivenMode(deviceType_, state.params.selectItem));
  state.synchronised = page_.GetChannel().lightingSync();
  return state;
}

void CPageLightTarget::WriteFrame(std::span<const LedColour> frame) {
  page_.StoreLedFrame(frame);
}

bool CPageLightTarget::IsOpen() const {
  return page_.IsChannelOpen();
}

bool CPageLightTarget::IsSynchronised() const {
  return page_.GetChannel().lightingSync();
}

void CPageLightTarget::SetSynchronised(bool on) {
  page_.GetChannel().setLightingSync(on);
}

void CPageLightTarget::FillLeds(std::uint32_t colourWord) {
  page_.FillLedColour(colourWord);
}

void CPageLightTarget::ApplyLightInfo(const documents::LightInfo& info) {
  // Without a handler the info is dropped.
  if (apply_) {
    apply_(info);
  }
}

} // namespace quorvex::lighting
