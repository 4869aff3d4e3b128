/*
 * Keeps a process-wide registry of emulated HID interfaces and serves it through the HidBackend
 * interface. Plug and Unplug change the registry under mutex_ and bump a generation counter, and
 * lookups turn a node name back into its key with NodeNumber. Open makes a new socket pair on each
 * call, hands one end to the registered peer and wraps the other in a SocketConnection. Each
 * monitor owns a queue that the backend holds only weakly. Publish runs after mutex_ is released,
 * appends an event to every live queue and signals its eventfd, and QueueMonitor::Next takes the
 * events off.
 */
#include "platform/hid/VirtualHidBackend.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace quorvex::platform::hid {

// Publish signals eventFd after each push and Next drains it once events is empty, so the fd polls
// readable exactly while events remain.
struct VirtualHidBackend::MonitorQueue {
  std::mutex mutex;
  std::deque<HidEvent> events;
  int eventFd = -1;
};

namespace {

constexpr const char* kNodePrefix = "virtual/hidraw";

// Returns -1 for a missing prefix, an empty suffix, a suffix over six characters or a non-digit;
// "virtual/hidraw12" accumulates 1, then 12. Keys start at 0, so -1 matches nothing, and six
// digits keep n within int.
int NodeNumber(const std::string& node) {
  const std::string prefix = kNodePrefix;
  if (node.compare(0, prefix.size(), prefix) != 0 || node.size() == prefix.size() ||
      node.size() > prefix.size() + 6) {
    return -1;
  }
  int n = 0;
  for (std::size_t i = prefix.size(); i < node.size(); ++i) {
    if (node[i] < '0' || node[i] > '9') {
      return -1;
    }
    n = n * 10 + (node[i] - '0');
  }
  return n;
}

class SocketConnection final : public HidConnection {
public:
  explicit SocketConnection(int fd) : fd_(fd) {}
  ~SocketConnection() override { ::close(fd_); }
  int PollFd() const override { return fd_; }
  ssize_t Read(std::uint8_t* buffer, std::size_t length) override {
    // Fails with EAGAIN when no report waits; a seqpacket socket returns one report per call and
    // truncates one longer than length.
    return ::recv(fd_, buffer, length, MSG_DONTWAIT);
  }
  ssize_t Write(const std::uint8_t* data, std::size_t length) override {
    return ::send(fd_, data, length, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  bool WritesNeverWait() const override { return true; }
  // A run of reports in one system call (one message each), so the device's side is
  // woken once for a whole frame.
  std::size_t WriteRun(const std::uint8_t* data, std::size_t length, std::size_t count,
                       int& error) override {
    // At most 64 reports go to each sendmmsg call, so a count of 150 goes out as 64, 64 and 22.
    constexpr std::size_t kBatch = 64;
    std::size_t sent = 0;
    while (sent < count) {
      const std::size_t batch = std::min(kBatch, count - sent);
      std::array<iovec, kBatch> parts{};
      std::array<mmsghdr, kBatch> messages{};
      for (std::size_t i = 0; i < batch; ++i) {
        parts[i].iov_base = const_cast<std::uint8_t*>(data + (sent + i) * length);
        parts[i].iov_len = length;
        messages[i].msg_hdr.msg_iov = &parts[i];
        messages[i].msg_hdr.msg_iovlen = 1;
      }
      const int n = ::sendmmsg(fd_, messages.data(), static_cast<unsigned>(batch),
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      // Nothing sent and no error reads as EAGAIN; either way the caller learns how many reports
      // went out before this batch.
      if (n <= 0) {
        error = n < 0 ? errno : EAGAIN;
        return sent;
      }
      // A message shorter than a report would split it; the reports before it count as sent and
      // the run ends with EIO.
      for (int i = 0; i < n; ++i) {
        if (messages[static_cast<std::size_t>(i)].msg_len != length) {
          error = EIO;
          return sent + static_cast<std::size_t>(i);
        }
      }
      sent += static_cast<std::size_t>(n);
    }
    error = 0;
    return sent;
  }

private:
  int fd_;
};

class QueueMonitor final : public HidMonitor {
public:
  explicit QueueMonitor(std::shared_ptr<VirtualHidBackend::MonitorQueue> queue)
      : queue_(std::move(queue)) {}
  ~QueueMonitor() override { ::close(queue_->eventFd); }
  int PollFd() const override { return queue_->eventFd; }
  bool Next(HidEvent& event) override {
    std::lock_guard lock(queue_->mutex);
    if (queue_->events.empty()) {
      return false;
    }
    event = queue_->events.front();
    queue_->events.pop_front();
    // A read resets the eventfd counter to zero, so it happens only when the last event is taken;
    // the fd is non-blocking, so it never waits.
    if (queue_->events.empty()) {
      std::uint64_t drained = 0;
      [[maybe_unused]] const ssize_t n = ::read(queue_->eventFd, &drained, sizeof drained);
    }
    return true;
  }

private:
  std::shared_ptr<VirtualHidBackend::MonitorQueue> queue_;
};

} // namespace

VirtualHidBackend& VirtualHidBackend::Instance() {
  static VirtualHidBackend backend;
  return backend;
}

std::string VirtualHidBackend::Plug(HidInterfaceInfo info, std::shared_ptr<VirtualHidPeer> peer) {
  std::string node;
  {
    std::lock_guard lock(mutex_);
    // Numbers only grow and are not reused after Unplug, so an old node name can't reach a later
    // interface.
    const int number = nextNumber_++;
    node = kNodePrefix + std::to_string(number);
    info.node = node;
    entries_[number] = Entry{std::move(info), std::move(peer)};
    ++generation_;
  }
  // Published after the lock is released because Publish locks mutex_ itself and std::mutex is not
  // recursive.
  Publish(HidEventKind::Added, node);
  return node;
}

void VirtualHidBackend::Unplug(const std::string& node) {
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    // A name NodeNumber rejects maps to -1 and erases nothing, so no event goes out and the
    // generation stays.
    removed = entries_.erase(NodeNumber(node)) > 0;
    generation_ += removed ? 1 : 0;
  }
  if (removed) {
    Publish(HidEventKind::Removed, node);
  }
}

void VirtualHidBackend::UnplugAll() {
  std::vector<std::string> nodes;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [number, entry] : entries_) {
      nodes.push_back(entry.info.node);
    }
  }
  for (const auto& node : nodes) {
    Unplug(node);
  }
}

bool VirtualHidBackend::Enumerate(std::vector<HidInterfaceInfo>& out) {
  std::lock_guard lock(mutex_);
  out.clear();
  for (const auto& [number, entry] : entries_) {
    out.push_back(entry.info);
  }
  return true;
}

bool VirtualHidBackend::Exists(const std::string& node) {
  std::lock_guard lock(mutex_);
  return entries_.count(NodeNumber(node)) > 0;
}

std::string VirtualHidBackend::NodeListSignature() {
  std::lock_guard lock(mutex_);
  return std::to_string(generation_);
}

bool VirtualHidBackend::Describe(const std::string& node, HidInterfaceInfo& out) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(NodeNumber(node));
  if (it == entries_.end()) {
    return false;
  }
  out = it->second.info;
  return true;
}

// The read and write flags are ignored. An unknown node fails with errno ENOENT, and Accept runs
// without mutex_ held.
std::unique_ptr<HidConnection> VirtualHidBackend::Open(const std::string& node, bool, bool) {
  std::shared_ptr<VirtualHidPeer> peer;
  {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(NodeNumber(node));
    if (it == entries_.end()) {
      errno = ENOENT;
      return nullptr;
    }
    peer = it->second.peer;
  }
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    return nullptr;
  }
  peer->Accept(fds[1]);
  return std::make_unique<SocketConnection>(fds[0]);
}

std::unique_ptr<HidMonitor> VirtualHidBackend::CreateMonitor() {
  auto queue = std::make_shared<MonitorQueue>();
  queue->eventFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (queue->eventFd < 0) {
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  monitors_.push_back(queue);
  return std::make_unique<QueueMonitor>(queue);
}

// Copies the live queues and erases expired ones under mutex_, then pushes under each queue's own
// lock; with three monitors, one destroyed, two get the event and monitors_ shrinks to two.
void VirtualHidBackend::Publish(HidEventKind kind, const std::string& node) {
  std::vector<std::shared_ptr<MonitorQueue>> live;
  {
    std::lock_guard lock(mutex_);
    for (auto it = monitors_.begin(); it != monitors_.end();) {
      if (auto queue = it->lock()) {
        live.push_back(std::move(queue));
        ++it;
      } else {
        it = monitors_.erase(it);
      }
    }
  }
  for (const auto& queue : live) {
    std::lock_guard lock(queue->mutex);
    queue->events.push_back(HidEvent{kind, node});
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(queue->eventFd, &one, sizeof one);
  }
}

} // namespace quorvex::platform::hid
