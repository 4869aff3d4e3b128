#include "link/HidWriteLane.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <utility>

namespace quorvex::link {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kNoDeadline = 0xFFFFFFFFu;
// While a node refuses a report for now (a full in-process socket), the lane looks
// again this often until the writer's deadline has passed.
constexpr int kRetrySliceMs = 20;

void Signal(int fd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &one, sizeof one);
}

void Drain(int fd) {
  std::uint64_t value = 0;
  [[maybe_unused]] const ssize_t n = ::read(fd, &value, sizeof value);
}

// The report length of a run: `reportLength` when it cuts `length` into whole reports,
// otherwise 0 (one report).
std::size_t RunLength(std::size_t length, std::size_t reportLength) {
  return reportLength > 0 && reportLength < length && length % reportLength == 0 ? reportLength : 0;
}

} // namespace

struct HidWriteLane::Shared {
  explicit Shared(std::shared_ptr<platform::hid::HidConnection> c)
      : connection(std::move(c)), doneFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  ~Shared() {
    if (doneFd >= 0) {
      ::close(doneFd);
    }
  }
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  std::shared_ptr<platform::hid::HidConnection> connection;
  const int doneFd;

  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable offerDone; // an offered run finished
  bool offered = false;              // the pending or running run has no waiter
  std::vector<std::uint8_t> pending;
  std::size_t reportLength = 0; // 0: `pending` is one report
  bool hasPending = false;
  bool stop = false;
  bool inKernel = false;
  std::uint64_t submitted = 0; // sequence number of the last report handed over
  std::uint64_t completed = 0; // sequence number of the last report finished
  ssize_t result = -1;
  int error = 0;
  Clock::time_point giveUpAt = Clock::time_point::max();
};

HidWriteLane::HidWriteLane(std::shared_ptr<platform::hid::HidConnection> connection)
    : shared_(std::make_shared<Shared>(std::move(connection))) {
  if (shared_->doneFd >= 0) {
    thread_ = std::thread(&HidWriteLane::Run, shared_);
  }
}

HidWriteLane::~HidWriteLane() {
  Stop();
}

bool HidWriteLane::InKernel() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->inKernel;
}

void HidWriteLane::Stop() {
  bool inKernel = false;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->hasPending = false;
    inKernel = shared_->inKernel;
  }
  shared_->wake.notify_all();
  shared_->offerDone.notify_all();
  if (!thread_.joinable()) {
    return;
  }
  // Once told to stop the thread takes no new report, so an idle one leaves at once.
  if (inKernel) {
    thread_.detach();
  } else {
    thread_.join();
  }
}

WriteOutcome HidWriteLane::Write(const std::uint8_t* data, std::size_t length, std::size_t* written,
                                 std::uint32_t timeoutMs, int cancelFd, std::size_t reportLength) {
  if (written != nullptr) {
    *written = 0;
  }
  Shared& s = *shared_;
  const auto deadline = timeoutMs == kNoDeadline
                            ? Clock::time_point::max()
                            : Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::uint64_t sequence = 0;
  {
    std::unique_lock lock(s.mutex);
    // An offered run (a frame) is short; a write goes after it rather than failing.
    const auto offerOver = [&s] { return s.stop || !s.offered; };
    if (deadline == Clock::time_point::max()) {
      s.offerDone.wait(lock, offerOver);
    } else {
      s.offerDone.wait_until(lock, deadline, offerOver);
    }
    if (s.stop || !thread_.joinable()) {
      return WriteOutcome::Failed;
    }
    if (s.inKernel || s.hasPending) {
      return WriteOutcome::Stalled;
    }
    Drain(s.doneFd); // a late report's completion must not answer for this one
    s.pending.assign(data, data + length);
    s.reportLength = RunLength(length, reportLength);
    s.hasPending = true;
    s.giveUpAt = deadline;
    sequence = ++s.submitted;
  }
  s.wake.notify_one();

  for (;;) {
    int waitMs = -1;
    if (deadline != Clock::time_point::max()) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      waitMs = static_cast<int>(std::clamp<long long>(left, 0, 60000));
    }
    pollfd fds[2] = {{s.doneFd, POLLIN, 0}, {cancelFd, POLLIN, 0}};
    const int ready = ::poll(fds, cancelFd >= 0 ? 2 : 1, waitMs);
    if (ready < 0 && errno != EINTR) {
      return WriteOutcome::Failed;
    }
    {
      std::lock_guard lock(s.mutex);
      if (s.completed >= sequence) {
        Drain(s.doneFd);
        if (written != nullptr && s.result > 0) {
          *written = static_cast<std::size_t>(s.result);
        }
        return s.result >= 0 && static_cast<std::size_t>(s.result) == length ? WriteOutcome::Written
                                                                             : WriteOutcome::Failed;
      }
      const bool cancelled = cancelFd >= 0 && (fds[1].revents & POLLIN) != 0;
      const bool late = deadline != Clock::time_point::max() && Clock::now() >= deadline;
      if (cancelled || late) {
        // A report the lane has not picked up yet is withdrawn; one in the kernel
        // stays there, and the lane reports Stalled until the kernel lets it go.
        if (s.hasPending && s.submitted == sequence) {
          s.hasPending = false;
        }
        s.giveUpAt = Clock::now();
        return cancelled ? WriteOutcome::Cancelled : WriteOutcome::TimedOut;
      }
    }
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
      Drain(s.doneFd);
    }
  }
}

bool HidWriteLane::Offer(const std::uint8_t* data, std::size_t length, std::uint32_t timeoutMs,
                         std::size_t reportLength) {
  Shared& s = *shared_;
  const bool onCallersThread = s.connection->WritesNeverWait();
  {
    std::lock_guard lock(s.mutex);
    if (s.stop || !thread_.joinable() || s.inKernel || s.hasPending || length == 0) {
      return false;
    }
    s.offered = true;
    if (onCallersThread) {
      s.inKernel = true; // this thread writes; the lane keeps out meanwhile
    } else {
      s.pending.assign(data, data + length);
      s.reportLength = RunLength(length, reportLength);
      s.hasPending = true;
      s.giveUpAt = Clock::now() + std::chrono::milliseconds(timeoutMs);
      ++s.submitted;
    }
  }
  if (!onCallersThread) {
    s.wake.notify_one();
    return true;
  }
  // A node whose writes never wait takes the run here: handing it to the lane's thread
  // would only cost a wake-up. What it cannot take now is dropped with the frame.
  const std::size_t run = RunLength(length, reportLength);
  const std::size_t each = run > 0 ? run : length;
  int error = 0;
  s.connection->WriteRun(data, each, length / each, error);
  {
    std::lock_guard lock(s.mutex);
    s.inKernel = false;
    s.offered = false;
  }
  s.offerDone.notify_all();
  return true;
}

// Lane thread: `count` reports of `length` bytes to the kernel, looking again while the
// node refuses one for now (until the writer's deadline). The reports taken whole;
// `error` the errno of the first that was not.
std::size_t HidWriteLane::WriteRun(Shared& s, const std::uint8_t* data, std::size_t length,
                                   std::size_t count, int& error) {
  std::size_t taken = 0;
  for (;;) {
    taken += s.connection->WriteRun(data + taken * length, length, count - taken, error);
    if (taken == count || (error != EAGAIN && error != EINTR)) {
      return taken;
    }
    {
      std::lock_guard lock(s.mutex);
      if (s.stop || Clock::now() >= s.giveUpAt) {
        return taken;
      }
    }
    pollfd fd{s.connection->PollFd(), POLLOUT, 0};
    ::poll(&fd, 1, kRetrySliceMs);
  }
}

void HidWriteLane::Run(std::shared_ptr<Shared> shared) {
  ::pthread_setname_np(::pthread_self(), "qx-hidwrite");
  Shared& s = *shared;
  std::vector<std::uint8_t> reports;
  for (;;) {
    std::uint64_t sequence = 0;
    std::size_t reportLength = 0;
    {
      std::unique_lock lock(s.mutex);
      s.wake.wait(lock, [&s] { return s.stop || s.hasPending; });
      if (s.stop) {
        return;
      }
      reports.swap(s.pending);
      reportLength = s.reportLength > 0 ? s.reportLength : reports.size();
      s.hasPending = false;
      s.inKernel = true;
      sequence = s.submitted;
    }
    // The reports in turn; the first the kernel does not take whole ends the run.
    int error = 0;
    const std::size_t count = reportLength > 0 ? reports.size() / reportLength : 0;
    const std::size_t taken = WriteRun(s, reports.data(), reportLength, count, error);
    const ssize_t total =
        taken == 0 && error != 0 ? -1 : static_cast<ssize_t>(taken * reportLength);
    bool offered = false;
    {
      std::lock_guard lock(s.mutex);
      s.inKernel = false;
      s.completed = sequence;
      s.result = total;
      s.error = error;
      offered = std::exchange(s.offered, false);
    }
    if (offered) {
      s.offerDone.notify_all();
    } else {
      Signal(s.doneFd);
    }
  }
}

} // namespace quorvex::link
