/*
 * Carries 64-byte frames between a caller and one of two HID transports. exchange pads the
 * request, drains stale reads and writes it, then reads up to twice until an answer echoes the
 * command byte. streamExchange is a plain write and read on transport A. Atomic flags for open,
 * busy, failed, mode and chunk size can be read from any thread. transferLock_ allows one
 * transport operation at a time. seizeCommandLock lets an owner take the command lock by
 * cancelling the holder's transfer.
 */
#include "link/CDeviceChannel.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace quorvex::link {
namespace {

// Two debug lines of 32 bytes each, in the channel's fixed layout.
void DebugFrame(const char* title, const std::uint8_t* frame) {
  // Returns before any formatting when debug output is off; otherwise prints bytes 0-31, then
  // 32-63, so `frame` must hold 64 bytes.
  if (!platform::DebugOutputEnabled()) {
    return;
  }
  platform::DebugOutput(title);
  for (int half = 0; half < 2; ++half) {
    const std::uint8_t* b = frame + 32 * half;
    platform::DebugPrintf(
        "%02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x   %02x %02x %02x %02x"
        "  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x  %02x %02x %02x %02x",
        b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
        b[14], b[15], b[16], b[17], b[18], b[19], b[20], b[21], b[22], b[23], b[24], b[25], b[26],
        b[27], b[28], b[29], b[30], b[31]);
  }
}

void CopyPadded(const std::uint8_t* request, std::size_t length, std::uint8_t* frame) {
  // Zero-fills first, so a short request is padded, a longer one is cut to 64 bytes and a null
  // request sends all zeros.
  std::memset(frame, 0, kFrameBytes);
  if (request != nullptr) {
    std::memcpy(frame, request, std::min(length, kFrameBytes));
  }
}

constexpr int kStaleAnswerLimit = 16;

} // namespace

std::uint16_t FrameChecksum(const std::uint8_t* frame) {
  std::uint16_t sum = 0;
  // Byte 0 and the checksum bytes 1-2 are left out, and the sum wraps at 65536. Example: 61 bytes
  // of 0xFF sum to 15555 = 0x3CC3, which SealFrame stores as 0xC3 then 0x3C.
  for (std::size_t i = 3; i < kFrameBytes; ++i) {
    sum = static_cast<std::uint16_t>(sum + frame[i]);
  }
  return sum;
}

void SealFrame(std::uint8_t* frame) {
  const std::uint16_t sum = FrameChecksum(frame);
  frame[1] = static_cast<std::uint8_t>(sum & 0xFF);
  frame[2] = static_cast<std::uint8_t>(sum >> 8);
}

CDeviceChannel::CDeviceChannel() = default;

CDeviceChannel::~CDeviceChannel() {
  closeTransports();
}

void CDeviceChannel::setMode(int mode) {
  // Only MODE_RECEIVER selects the receiver; every other value, MODE_DIRECT included, gives
  // 56-byte chunks.
  receiverMode_.store(mode == MODE_RECEIVER);
  chunkSize_.store(mode == MODE_RECEIVER ? 24 : 56);
}

bool CDeviceChannel::setKeyTableLength(std::uint16_t length) {
  if (length > kMaxKeyTableLength) {
    return false;
  }
  keyTableLength_.store(length);
  return true;
}

bool CDeviceChannel::openTransport(const std::string& path, int mode) {
  // Mode 2 opens transport B, any other mode transport A; the mode and the open flag change only
  // after the open succeeds.
  CHidDevice& transport = mode == MODE_RECEIVER ? transportB_ : transportA_;
  if (!transport.open(path, true, true, true, false)) {
    return false;
  }
  setMode(mode);
  setOpen(true);
  return true;
}

void CDeviceChannel::closeTransports() {
  setOpen(false);
  transportA_.close();
  transportB_.close();
}

std::unique_lock<std::mutex> CDeviceChannel::seizeCommandLock() {
  // The open flag is cleared first, so every later exchange returns at its isOpen test and none
  // starts once the holder's transfer is aborted.
  setOpen(false);
  std::unique_lock lock(commandLock_, std::try_to_lock);
  while (!lock.owns_lock()) {
    // The holder is inside one exchange; cancelled, it returns, and a closed channel
    // starts no other.
    transportA_.abortTransfers();
    transportB_.abortTransfers();
    std::this_thread::yield();
    lock.try_lock();
  }
  return lock;
}

// An answer that arrived after its exchange had given up would otherwise be taken for
// the answer to the next request with the same command code.
void CDeviceChannel::DrainStaleAnswers(CHidDevice& transport) {
  std::uint8_t stale[kFrameBytes];
  std::size_t got = 0;
  // Reads with a zero time-out at most 16 times, stopping at the first read that fails; what is
  // read is thrown away.
  for (int i = 0; i < kStaleAnswerLimit && transport.read(stale, sizeof stale, &got, 0); ++i) {
  }
}

int CDeviceChannel::exchange(const std::uint8_t* request, std::size_t requestLength,
                             std::uint8_t* answer, std::size_t answerLength,
                             std::size_t* received) {
  // busy stays 1 for the whole call and is reset on each return path.
  busy_.store(1);
  if (received != nullptr) {
    *received = 0;
  }
  int result = kResultNoAnswer;
  if (!isOpen()) {
    busy_.store(0);
    return result;
  }
  std::uint8_t frame[kFrameBytes];
  CopyPadded(request, requestLength, frame);
  DebugFrame("命令", frame);

  const bool receiver = receiverMode();
  CHidDevice& transport = receiver ? transportB_ : transportA_;
  const std::uint32_t timeout = timeoutMs();
  bool written = false;
  {
    std::lock_guard lock(transferLock_);
    // The drain and the write share one lock hold, so no other transfer comes between them.
    DrainStaleAnswers(transport);
    std::size_t sent = 0;
    written = transport.write(frame, kFrameBytes, &sent, timeout);
  }
  if (!written) {
    failed_.store(true);
    busy_.store(0);
    return kResultWriteFailed;
  }

  std::uint8_t reply[kFrameBytes] = {};
  // An answerLength of 0 skips both reads and leaves the result at 0.
  const std::size_t wanted = std::min(answerLength, kFrameBytes);
  std::size_t got = 0;
  {
    std::lock_guard lock(transferLock_);
    for (int attempt = 0; attempt < 2; ++attempt) {
      std::memset(reply, 0, sizeof reply);
      // A failed read and a non-echoing answer both lead to a second read; after two misses the
      // result is 0.
      if (wanted == 0 || !transport.read(reply, wanted, &got, timeout)) {
        got = 0;
        result = kResultNoAnswer;
        continue;
      }
      // The echo is tested before 0xAA, so an echoed link query (command 0xAA) counts as success,
      // not -101.
      if (got > 3 && reply[3] == frame[3]) {
        result = kResultSuccess;
        break;
      }
      if (receiver && got > 3 && reply[3] == 0xAA) {
        result = kResultReceiverNoDevice;
        break;
      }
      // An answer to another command is not this command's answer.
      result = kResultNoAnswer;
    }
  }
  // Only an answered exchange (1 or -101) clears the failed mark; a result of 0 leaves it as it
  // was.
  if (result != kResultNoAnswer) {
    failed_.store(false);
  }
  // The caller's buffer gets the last reply buffer whatever the result.
  if (answer != nullptr && wanted > 0) {
    std::memcpy(answer, reply, wanted);
  }
  if (received != nullptr) {
    *received = got;
  }
  DebugFrame("返回", reply);
  busy_.store(0);
  return result;
}

int CDeviceChannel::streamExchange(const std::uint8_t* request, std::size_t requestLength,
                                   std::uint8_t* answer, std::size_t answerLength,
                                   std::size_t* received) {
  if (received != nullptr) {
    *received = 0;
  }
  if (!isOpen()) {
    return kResultNoAnswer;
  }
  std::uint8_t frame[kFrameBytes];
  CopyPadded(request, requestLength, frame);
  {
    std::lock_guard lock(transferLock_);
    std::size_t sent = 0;
    // Always transport A with the direct time-out, whatever the mode, and no stale answers are
    // drained.
    if (!transportA_.write(frame, kFrameBytes, &sent, kDirectTimeoutMs)) {
      failed_.store(true);
      return kResultWriteFailed;
    }
  }
  std::lock_guard lock(transferLock_);
  const std::size_t wanted = std::min(answerLength, kFrameBytes);
  std::size_t got = 0;
  // Any read that returns counts as success. With a null answer or a zero answerLength nothing is
  // read and the result is 0, though the request went out.
  if (answer == nullptr || wanted == 0 ||
      !transportA_.read(answer, wanted, &got, kDirectTimeoutMs)) {
    return kResultNoAnswer;
  }
  if (received != nullptr) {
    *received = got;
  }
  return kResultSuccess;
}

} // namespace quorvex::link
