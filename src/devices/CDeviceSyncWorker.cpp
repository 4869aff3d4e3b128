/*
 * Listens to one HID collection on a background thread and hands each decoded sync code to a
 * callback. Start opens the device into a fresh Shared block that both the worker and the thread
 * own. Stop sets the stop flag, signals the eventfd the read waits on, and waits a bounded time
 * for the thread to end. It then clears the callback under the delivery lock. An ended thread is
 * joined and its device closed; a late one is detached and keeps the block alive until it exits.
 */
#include "devices/CDeviceSyncWorker.h"

#include "link/CHidDevice.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace quorvex::devices {

namespace {
// Checked only by Start: clearing it refuses new listeners but leaves running ones alone.
std::atomic<bool> gListenersAllowed{true};
} // namespace

void AllowSyncListeners(bool allowed) {
  gListenersAllowed.store(allowed);
}

// Only the first non-button item this report set counts. If its value is above 0xFFFF, the result
// is nullopt without looking further. A null or empty report, or a failed unpack, also gives
// nullopt.
std::optional<std::uint16_t> DecodeSyncCode(link::CHidDevice& device, const std::uint8_t* report,
                                            std::size_t length) {
  if (report == nullptr || length == 0) {
    return std::nullopt;
  }
  auto& items = device.report(link::HidReportType::Input).items;
  // Items keep the marks of earlier reports; only this report's may count.
  for (link::HidDataItem& item : items) {
    item.isDataSet = false;
  }
  if (!device.unpack(report, length, items.data(), items.size())) {
    return std::nullopt;
  }
  for (const link::HidDataItem& item : items) {
    if (item.isButton || !item.isDataSet) {
      continue;
    }
    if (item.value > 0xFFFFu) {
      return std::nullopt; // not a code this family of devices sends
    }
    return static_cast<std::uint16_t>(item.value);
  }
  return std::nullopt;
}

struct CDeviceSyncWorker::Shared {
  std::string threadName;
  link::CHidDevice device;
  int stopFd = -1;
  // Held while `deliver` runs; Stop takes it after setting `stopping`, so once Stop
  // returns no delivery runs or starts.
  std::mutex deliverLock;
  Deliver deliver;
  std::atomic<bool> stopping{false};
  std::mutex endLock;
  std::condition_variable endSignal;
  bool ended = false;
  std::atomic<bool> running{false};

  // A failed eventfd leaves -1, which Start treats as a failure to open.
  Shared() : stopFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Shared() {
    if (stopFd >= 0) {
      ::close(stopFd);
    }
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;
};

CDeviceSyncWorker::CDeviceSyncWorker(std::string threadName) : threadName_(std::move(threadName)) {}

CDeviceSyncWorker::~CDeviceSyncWorker() {
  Stop();
}

bool CDeviceSyncWorker::Start(const std::string& path, Deliver deliver) {
  // Any earlier listener is stopped first, so a second Start replaces the first.
  Stop();
  if (!gListenersAllowed.load()) {
    return false;
  }
  auto shared = std::make_shared<Shared>();
  if (shared->stopFd < 0 || !shared->device.open(path, true, false, true, false)) {
    platform::DebugPrintf("sync listener: cannot open %s", path.c_str());
    return false;
  }
  shared->threadName = threadName_;
  shared->deliver = std::move(deliver);
  shared->running.store(true);
  shared_ = shared;
  path_ = path;
  // The thread gets its own reference through the moved pointer; shared_ keeps the other.
  thread_ = std::thread(&CDeviceSyncWorker::Run, std::move(shared));
  return true;
}

bool CDeviceSyncWorker::Stop(std::chrono::milliseconds bound) {
  if (shared_ == nullptr) {
    return true;
  }
  // Moving out empties shared_, so IsRunning turns false and a repeated Stop returns true at once.
  std::shared_ptr<Shared> shared = std::move(shared_);
  path_.clear();
  shared->stopping.store(true);
  const std::uint64_t one = 1;
  // Adds one to the eventfd counter, waking readUntilStopped, which then reports kStopped.
  [[maybe_unused]] const ssize_t n = ::write(shared->stopFd, &one, sizeof one);
  bool ended = false;
  {
    std::unique_lock lock(shared->endLock);
    // wait_for with a predicate returns whether ended became true within the bound.
    ended = shared->endSignal.wait_for(lock, bound, [&shared] { return shared->ended; });
  }
  {
    // A delivery in hand finishes; none starts after this.
    std::lock_guard lock(shared->deliverLock);
    shared->deliver = nullptr;
  }
  if (ended) {
    thread_.join();
    shared->device.close();
    platform::DebugOutput("线程退出：：对象处于激发状态\n");
  } else {
    // The thread holds its own reference to everything it touches, the collection
    // included; it closes when the thread, seeing the stop, lets go of it.
    thread_.detach();
    platform::DebugOutput("线程退出：：对象处于非激发状态，超时\n");
  }
  return ended;
}

bool CDeviceSyncWorker::IsRunning() const {
  return shared_ != nullptr && shared_->running.load();
}

void CDeviceSyncWorker::Run(std::shared_ptr<Shared> shared) {
  ::pthread_setname_np(::pthread_self(), shared->threadName.substr(0, 15).c_str());
  std::array<std::uint8_t, link::kHidMaxReportBytes + 1> report{};
  // The read length is kept between 1 and the buffer size; a device reporting 0 bytes still reads
  // 1.
  const std::size_t length =
      std::clamp<std::size_t>(shared->device.caps().inputReportByteLength, 1, report.size());
  while (!shared->stopping.load()) {
    std::size_t got = 0;
    const link::CHidDevice::ReadEnd end =
        shared->device.readUntilStopped(report.data(), length, &got, shared->stopFd);
    if (end == link::CHidDevice::ReadEnd::kStopped) {
      break;
    }
    if (end == link::CHidDevice::ReadEnd::kGone) {
      platform::DebugOutput("sync listener: the collection is gone");
      break;
    }
    platform::DebugOutput("接收到自动添加设备的同步信息要求  TEST");
    const std::optional<std::uint16_t> code = DecodeSyncCode(shared->device, report.data(), got);
    if (!code) {
      continue; // not a report this listener understands
    }
    // Checking stopping under this lock pairs with Stop clearing deliver under the same lock, so
    // no delivery begins after that.
    std::lock_guard lock(shared->deliverLock);
    if (!shared->stopping.load() && shared->deliver) {
      shared->deliver(*code);
    }
  }
  if (shared->stopping.load()) {
    platform::DebugOutput("MS 设备同步线程设定退出");
  }
  shared->running.store(false);
  // Setting ended under endLock lets Stop's wait predicate see it without a race.
  std::lock_guard lock(shared->endLock);
  shared->ended = true;
  shared->endSignal.notify_all();
}

} // namespace quorvex::devices
