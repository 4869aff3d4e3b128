#pragma once

// CDeviceSyncWorker: listens on one secondary HID collection of a device, where the
// device reports changes made on the device itself (a profile switched with a key
// combination, a resolution stage, a request to read the device again).
//
// The thread waits for input reports with CHidDevice::readUntilStopped, that is on the
// node and on the worker's stop eventfd at once, so Stop ends it within its bound
// without killing anything. Each report's first input value is the device event code;
// reports that do not decode into a 16-bit value (short, malformed, of a descriptor
// without values) are dropped. The code goes to `deliver` on the worker thread; the
// owner passes it on to the UI thread (a window message) and never touches controls
// there. A device that goes away, or a read that fails, ends the thread on its own.
//
// Threads: Start, Stop and the queries from the owner's thread (the UI thread);
// `deliver` on the worker. After Stop has returned `deliver` is not called again, also
// when the thread did not end within the bound (it is then left to end on its own,
// holding only state it shares with nobody).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace quorvex::link {
class CHidDevice;
}

namespace quorvex::devices {

// How long a page waits for each of its sync workers to end.
inline constexpr std::chrono::milliseconds kSyncStopBound{500};

// Decodes one input report of `device`'s collection into its event code: the first
// input value item of the report's ID. Nothing for a report that does not decode or
// whose value does not fit 16 bits.
std::optional<std::uint16_t> DecodeSyncCode(link::CHidDevice& device, const std::uint8_t* report,
                                            std::size_t length);

// Process-wide: while false, Start opens nothing and returns false. For test programs
// whose device nodes give all handles one shared queue (umockdev's ptys), where a
// listener would take the command channel's answers.
void AllowSyncListeners(bool allowed);

class CDeviceSyncWorker {
public:
  // Worker thread: one device event code.
  using Deliver = std::function<void(std::uint16_t code)>;

  // `threadName` names the thread for the system (at most 15 characters).
  explicit CDeviceSyncWorker(std::string threadName);
  // Stops with kSyncStopBound.
  ~CDeviceSyncWorker();
  CDeviceSyncWorker(const CDeviceSyncWorker&) = delete;
  CDeviceSyncWorker& operator=(const CDeviceSyncWorker&) = delete;

  // Stops a running thread, opens `path` for reading and starts the thread on it.
  // False, and no thread runs, when the path cannot be opened.
  bool Start(const std::string& path, Deliver deliver);
  // Ends the thread and closes the collection. True when the thread ended within
  // `bound` (or none ran).
  bool Stop(std::chrono::milliseconds bound = kSyncStopBound);
  // True from a successful Start until the thread has ended (stopped, or the device
  // went away).
  bool IsRunning() const;
  // The path of the last successful Start; empty after Stop.
  const std::string& Path() const { return path_; }

private:
  struct Shared;
  static void Run(std::shared_ptr<Shared> shared);

  std::string threadName_;
  std::string path_;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

} // namespace quorvex::devices
