/*
 * Runs posted jobs one after another on one background thread and hands their results back to the
 * owner's thread. Post creates the shared state on first use, queues a job or replaces a waiting
 * one with the same key, and starts a thread when none serves the state. Run takes jobs in order,
 * runs each without the lock, parks its follow-up in `finished` and calls the wake callback.
 * DeliverFinished then runs the follow-ups on the caller's thread. Owner and thread both hold
 * Shared through a shared_ptr, so a detached thread keeps its state alive. Stop moves the state
 * out, so a later Post builds a fresh state and a fresh thread.
 */
#include "devices/CDeviceWorker.h"

#include "platform/DebugOutput.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <vector>

namespace quorvex::devices {

// One mutex guards every field. `wake` rouses the thread, `ended` tells Stop the loop has left,
// and `idle` tells WaitIdle the queue has drained.
struct CDeviceWorker::Shared {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable ended;
  std::condition_variable idle;
  std::deque<DeviceJob> queue;
  // Each follow-up is paired with its job's result and kept in finishing order until
  // DeliverFinished takes them.
  std::vector<std::pair<std::function<void(int)>, int>> finished;
  Wake notify;
  std::string threadName;
  bool stop = false;
  bool running = false; // a thread serves this state
  int inHand = 0;       // jobs taken by the thread and not yet ended
  int waking = 0;       // the thread is asking the UI thread for a delivery
};

CDeviceWorker::CDeviceWorker(std::string threadName, Wake wake)
    : threadName_(std::move(threadName)), wake_(std::move(wake)) {}

CDeviceWorker::~CDeviceWorker() {
  Stop();
}

bool CDeviceWorker::Post(DeviceJob job) {
  if (!job.run) {
    return false;
  }
  // Created here on the first Post, and again on the first Post after Stop, because Stop moves
  // shared_ out.
  if (shared_ == nullptr) {
    shared_ = std::make_shared<Shared>();
    shared_->notify = wake_;
    shared_->threadName = threadName_;
  }
  bool start = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->stop) {
      return false;
    }
    // Example: settings writes A then B with the same key, posted while another job runs. B takes
    // A's slot, so only B runs and A's follow-up is never kept.
    if (job.replaceKey != 0) {
      auto same =
          std::find_if(shared_->queue.begin(), shared_->queue.end(),
                       [&job](const DeviceJob& q) { return q.replaceKey == job.replaceKey; });
      if (same != shared_->queue.end()) {
        *same = std::move(job); // keeps the older job's place in the order
        return true;
      }
    }
    shared_->queue.push_back(std::move(job));
    // Running is tested and set under the lock, so of two posts on an idle state only one starts a
    // thread.
    start = !shared_->running;
    shared_->running = true;
  }
  if (start) {
    if (thread_.joinable()) {
      thread_.detach(); // an earlier thread that is already on its way out
    }
    thread_ = std::thread(&CDeviceWorker::Run, shared_);
  } else {
    shared_->wake.notify_one();
  }
  return true;
}

void CDeviceWorker::Run(std::shared_ptr<Shared> shared) {
  ::pthread_setname_np(::pthread_self(), shared->threadName.substr(0, 15).c_str());
  Shared& s = *shared;
  std::unique_lock lock(s.mutex);
  for (;;) {
    // The predicate covers spurious wakeups and a notify that came before the wait.
    s.wake.wait(lock, [&s] { return s.stop || !s.queue.empty(); });
    if (s.stop) {
      break;
    }
    DeviceJob job = std::move(s.queue.front());
    s.queue.pop_front();
    // The job is counted as in hand before the lock is dropped, so IsBusy and WaitIdle never see
    // an empty queue with nothing in hand while a job is running.
    ++s.inHand;
    lock.unlock();
    // Runs unlocked, so Post, the queries and Stop do not wait on the wire.
    const int result = job.run();
    if (platform::DebugOutputEnabled()) {
      platform::DebugPrintf("device job %s: %d", job.name.c_str(), result);
    }
    lock.lock();
    // The job leaves the hand and joins the finished ones in one step: whoever sees the
    // worker idle finds its follow-up waiting, and whoever runs the follow-up finds the
    // worker no longer holding it.
    --s.inHand;
    // After Stop the follow-up is discarded; Stop has already cleared the earlier ones.
    const bool followUp = job.done && !s.stop;
    if (followUp) {
      s.finished.emplace_back(std::move(job.done), result);
    }
    if (followUp && s.notify) {
      // The callback is copied and called unlocked. A wake that called DeliverFinished directly
      // would otherwise block on this same mutex.
      const Wake notify = s.notify;
      // `waking` keeps WaitIdle from reporting idle while the wake call is still in flight.
      ++s.waking;
      lock.unlock();
      notify();
      lock.lock();
      --s.waking;
    }
    if (s.queue.empty() && s.waking == 0) {
      s.idle.notify_all();
    }
  }
  s.running = false;
  s.ended.notify_all();
}

void CDeviceWorker::DeliverFinished() {
  if (shared_ == nullptr) {
    return;
  }
  std::vector<std::pair<std::function<void(int)>, int>> ready;
  {
    std::lock_guard lock(shared_->mutex);
    // Swapped out under the lock and run unlocked, so a follow-up may Post new jobs. Jobs that
    // finish meanwhile wait for the next call.
    ready.swap(shared_->finished);
  }
  for (auto& [done, result] : ready) {
    done(result);
  }
}

bool CDeviceWorker::IsBusy() const {
  if (shared_ == nullptr) {
    return false;
  }
  std::lock_guard lock(shared_->mutex);
  // Undelivered follow-ups count as busy, which Outstanding does not count.
  return !shared_->queue.empty() || shared_->inHand > 0 || !shared_->finished.empty();
}

int CDeviceWorker::Outstanding() const {
  if (shared_ == nullptr) {
    return 0;
  }
  std::lock_guard lock(shared_->mutex);
  return static_cast<int>(shared_->queue.size()) + shared_->inHand;
}

bool CDeviceWorker::WaitIdle(std::chrono::milliseconds bound) const {
  if (shared_ == nullptr) {
    return true;
  }
  std::unique_lock lock(shared_->mutex);
  return shared_->idle.wait_for(lock, bound, [this] {
    // Stop counts as idle, so waiters return once Stop runs.
    return shared_->stop ||
           (shared_->queue.empty() && shared_->inHand == 0 && shared_->waking == 0);
  });
}

bool CDeviceWorker::Stop(std::chrono::milliseconds bound) {
  if (shared_ == nullptr) {
    return true;
  }
  // The thread keeps its own copy of the state; the worker holds none from here on.
  std::shared_ptr<Shared> shared = std::move(shared_);
  std::unique_lock lock(shared->mutex);
  shared->stop = true;
  // Waiting jobs are dropped. The job in hand still runs to its end, but its follow-up is
  // discarded.
  shared->queue.clear();
  shared->idle.notify_all();
  shared->finished.clear();
  shared->wake.notify_all();
  // Waits for Run to clear `running` as it leaves its loop, at most `bound`.
  const bool ended = shared->ended.wait_for(lock, bound, [&shared] { return !shared->running; });
  lock.unlock();
  if (thread_.joinable()) {
    if (ended) {
      thread_.join(); // it has left its loop; only its return is left
    } else {
      thread_.detach();
      platform::DebugPrintf("device worker %s did not stop within %lld ms; left to finish",
                            shared->threadName.c_str(), static_cast<long long>(bound.count()));
    }
  }
  return ended;
}

} // namespace quorvex::devices
