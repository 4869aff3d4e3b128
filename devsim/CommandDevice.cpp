/*
 * Emulates the firmware side of the 64-byte command frame on top of a DeviceMemory model.
 * HandleOutput takes only ID-4 reports of at least 64 bytes on the command interface and passes
 * every other report to HandleOther. For a command frame it applies the unplug and silence faults,
 * checks the checksum, answers a sleeping receiver, and otherwise calls Execute, which turns the
 * command byte into a bounded read or write of one memory area. The status overrides come last,
 * and the answer is queued with Answer. Memory, SetMemory and the receiver and link setters work
 * under mutex_, and Memory returns a copy.
 */
#include "devsim/CommandDevice.h"

#include <algorithm>
#include <cstring>

namespace quorvex::devsim {
namespace {

// Byte 8 is where the data starts in both the request and the answer, so 64 - 8 leaves the 56
// bytes of kData for any read or write.
constexpr std::size_t kFrame = 64;
constexpr std::size_t kData = 56;
constexpr std::uint8_t kOk = 0x00;
constexpr std::uint8_t kError = 0xFF;

template <typename Area>
std::uint8_t ReadArea(const Area& area, std::uint16_t offset, std::uint8_t length,
                      std::uint8_t* out) {
  // The sum is taken in size_t so it cannot wrap. For example, offset 500 with length 20 on a
  // 512-byte area gives 520 > 512, so the call returns the error and copies nothing.
  if (static_cast<std::size_t>(offset) + length > area.size()) {
    return kError;
  }
  std::copy_n(area.begin() + offset, length, out);
  return kOk;
}

std::uint8_t WriteArea(std::vector<std::uint8_t>& area, std::uint16_t offset, std::uint8_t length,
                       const std::uint8_t* data) {
  if (static_cast<std::size_t>(offset) + length > area.size()) {
    return kError;
  }
  std::copy_n(data, length, area.begin() + offset);
  return kOk;
}

// The 16-bit sum of bytes 3..63 sits little-endian in bytes 1 and 2; byte 7 is the
// answer's status and must be 0 in a request.
bool FrameIsSound(const Report& frame) {
  // The sum wraps modulo 65536 through the uint16 cast, in the same way the declared value in
  // bytes 1 and 2 is read.
  std::uint16_t sum = 0;
  for (std::size_t i = 3; i < kFrame; ++i) {
    sum = static_cast<std::uint16_t>(sum + frame[i]);
  }
  // If bytes 3 to 63 add up to 0x0134, a sound frame carries 0x34 in byte 1 and 0x01 in byte 2.
  const auto declared = static_cast<std::uint16_t>(frame[1] | (frame[2] << 8));
  return declared == sum && frame[7] == 0;
}

} // namespace

CommandDevice::CommandDevice(std::vector<EmulatedInterface> interfaces,
                             std::size_t commandInterface, DeviceMemory memory)
    : EmulatedDevice(std::move(interfaces)), commandInterface_(commandInterface),
      memory_(std::move(memory)) {
  // The macro area always starts zeroed at 128 bytes per unit of info byte 18. A value of 4 gives
  // 512 bytes. A value of 0 gives an empty area, so every macro write of nonzero length fails.
  // SetMemory replaces this area as it comes and does not resize it.
  memory_.macros.assign(static_cast<std::size_t>(memory_.info[18]) * 128, 0);
}

DeviceMemory CommandDevice::Memory() const {
  std::lock_guard lock(mutex_);
  return memory_;
}

void CommandDevice::SetMemory(DeviceMemory memory) {
  std::lock_guard lock(mutex_);
  memory_ = std::move(memory);
}

void CommandDevice::SetReceiver(bool receiver) {
  std::lock_guard lock(mutex_);
  receiver_ = receiver;
}

void CommandDevice::SetLinked(bool linked) {
  std::lock_guard lock(mutex_);
  linked_ = linked;
}

void CommandDevice::HandleOther(std::size_t, const Report&) {}

void CommandDevice::HandleOutput(std::size_t index, const Report& report) {
  // Short reports, reports of another ID and reports on other interfaces are not counted as
  // frames.
  if (index != commandInterface_ || report.size() < kFrame || report[0] != 4) {
    HandleOther(index, report);
    return;
  }
  ++framesReceived_;
  // The count includes the current frame. With unplugAtFrame 3, the third command frame pulls the
  // plug and gets no answer.
  if (faults_.unplugAtFrame > 0 &&
      framesReceived_ == static_cast<std::size_t>(faults_.unplugAtFrame)) {
    PullPlug();
    return;
  }
  if (faults_.noAnswer) {
    return;
  }
  Report answer(kFrame, 0);
  // Bytes 0 to 6 are echoed and bytes 1 and 2 are then cleared, so the answer carries no checksum.
  std::copy_n(report.begin(), 7, answer.begin());
  answer[1] = 0;
  answer[2] = 0;
  const std::uint8_t command = report[3];
  const std::uint8_t length = report[4];
  const auto offset = static_cast<std::uint16_t>(report[5] | (report[6] << 8));
  // The first firmware to take a frame checks it, before it looks at the command or
  // asks a sleeping device: a damaged frame must not reach the memory.
  if (!FrameIsSound(report)) {
    answer[7] = kError;
  } else if (receiver_ && !linked_ && command != 0xAA) {
    answer[3] = 0xAA;
  } else {
    answer[7] = Execute(command, length, offset, report.data() + 8, answer.data() + 8);
  }
  // These overrides run after the answer is built, so they also change refused frames and sleep
  // answers.
  if (faults_.answerCommand >= 0) {
    answer[3] = static_cast<std::uint8_t>(faults_.answerCommand);
  }
  if (faults_.receiverNoDevice) {
    answer[3] = 0xAA;
  }
  if (faults_.status >= 0) {
    answer[7] = static_cast<std::uint8_t>(faults_.status);
  }
  Answer(index, std::move(answer));
}

std::uint8_t CommandDevice::Execute(std::uint8_t command, std::uint8_t length, std::uint16_t offset,
                                    const std::uint8_t* data, std::uint8_t* answerData) {
  // A length above 56 cannot fit in one frame, so every area command refuses it. The counter
  // commands and the link query ignore the length.
  const bool framed = length <= kData;
  switch (command) {
  case 0x01:
    ++memory_.begins;
    return kOk;
  case 0x02:
    ++memory_.ends;
    return kOk;
  case 0x03:
    return framed ? ReadArea(memory_.info, offset, length, answerData) : kError;
  case 0x05:
    return framed ? ReadArea(memory_.settings, offset, length, answerData) : kError;
  case 0x06:
    return framed ? WriteArea(memory_.settings, offset, length, data) : kError;
  case 0x07:
    return framed ? ReadArea(memory_.keymap, offset, length, answerData) : kError;
  case 0x09:
    return framed ? WriteArea(memory_.keymap, offset, length, data) : kError;
  case 0x0B:
    return framed ? WriteArea(memory_.keyMask, offset, length, data) : kError;
  case 0x12:
    return framed ? WriteArea(memory_.leds, offset, length, data) : kError;
  case 0x15:
    return framed ? WriteArea(memory_.macros, offset, length, data) : kError;
  case 0x17:
    return framed ? WriteArea(memory_.recoil, offset, length, data) : kError;
  case 0x1A:
    return framed ? ReadArea(memory_.status, offset, length, answerData) : kError;
  case 0x1B:
    return framed ? ReadArea(memory_.keyExtra, offset, length, answerData) : kError;
  case 0x1C:
    ++memory_.lightControls;
    return kOk;
  case 0xAA:
    // Data byte 0 of the link query answer is 0xFF while linked and 0x00 otherwise.
    answerData[0] = linked_ ? 0xFF : 0x00;
    return kOk;
  default:
    return kError;
  }
}

void CommandDevice::SendSyncCode(std::uint16_t code) {
  // The report is three bytes: ID 3, then the code low byte first. For example, 0x0401 is sent as
  // 03 01 04.
  SendInput(commandInterface_, Report{0x03, static_cast<std::uint8_t>(code & 0xFF),
                                      static_cast<std::uint8_t>(code >> 8)});
}

} // namespace quorvex::devsim
