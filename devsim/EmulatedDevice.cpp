/*
 * Implements the device side of the emulation. Receive checks each output report, logs it under
 * the device mutex and passes it to the subclass's HandleOutput. SendInput, Answer and PullPlug
 * forward to whichever DeviceOutlet was last attached, and do nothing when none is attached.
 */
#include "devsim/EmulatedDevice.h"

namespace quorvex::devsim {

// Copies the layout's descriptor and report tables beside the given IDs; usbVendorId and
// usbProductId stay 0, so the USB IDs fall back to these.
EmulatedInterface MakeInterface(std::uint16_t vendorId, std::uint16_t productId,
                                std::uint16_t releaseNumber, int interfaceNumber,
                                const InterfaceLayout& layout) {
  EmulatedInterface result;
  result.vendorId = vendorId;
  result.productId = productId;
  result.releaseNumber = releaseNumber;
  result.interfaceNumber = interfaceNumber;
  result.reportDescriptor = layout.reportDescriptor;
  result.usesReportIds = layout.usesReportIds;
  result.inputLength = layout.inputLength;
  result.outputLength = layout.outputLength;
  return result;
}

EmulatedDevice::EmulatedDevice(std::vector<EmulatedInterface> interfaces)
    : interfaces_(std::move(interfaces)) {}

void EmulatedDevice::Attach(DeviceOutlet* outlet) {
  std::lock_guard lock(mutex_);
  outlet_ = outlet;
}

void EmulatedDevice::Detach() {
  std::lock_guard lock(mutex_);
  outlet_ = nullptr;
}

void EmulatedDevice::Receive(std::size_t index, const std::uint8_t* data, std::size_t length) {
  std::lock_guard lock(mutex_);
  // Reports on an unknown interface, null data and empty reports are dropped before they reach the
  // log or the handler.
  if (index >= interfaces_.size() || data == nullptr || length == 0) {
    return;
  }
  Report report(data, data + length);
  // Once the log holds kKeptFrames (32768) entries the oldest 16384 are dropped, so after this
  // push it holds 16385 and grows again to 32768.
  if (log_.size() >= kKeptFrames) {
    log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(kKeptFrames / 2));
  }
  log_.push_back(LoggedFrame{index, report});
  HandleOutput(index, report);
}

void EmulatedDevice::SendInput(std::size_t index, Report report) {
  std::lock_guard lock(mutex_);
  if (outlet_ != nullptr && index < interfaces_.size()) {
    outlet_->Deliver(index, std::move(report), 0);
  }
}

void EmulatedDevice::SetFaults(const FaultPlan& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  // Each new plan restarts the received-frame count from zero.
  framesReceived_ = 0;
}

std::vector<LoggedFrame> EmulatedDevice::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

std::vector<Report> EmulatedDevice::Frames(std::size_t index, std::uint8_t reportId) const {
  std::lock_guard lock(mutex_);
  std::vector<Report> frames;
  for (const auto& entry : log_) {
    if (entry.interfaceIndex == index && !entry.bytes.empty() && entry.bytes[0] == reportId) {
      frames.push_back(entry.bytes);
    }
  }
  return frames;
}

void EmulatedDevice::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Takes no lock of its own: it is meant for HandleOutput, which Receive runs with mutex_ held.
void EmulatedDevice::Answer(std::size_t index, Report report) {
  if (outlet_ != nullptr) {
    outlet_->Deliver(index, std::move(report), faults_.answerDelayMs);
  }
}

void EmulatedDevice::PullPlug() {
  if (outlet_ != nullptr) {
    outlet_->RequestUnplug();
  }
}

} // namespace quorvex::devsim
