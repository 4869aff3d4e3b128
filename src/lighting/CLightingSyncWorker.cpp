#include "lighting/CLightingSyncWorker.h"

#include "platform/DebugOutput.h"

#include <pthread.h>

#include <algorithm>

namespace quorvex::lighting {

CLightingSyncWorker::CLightingSyncWorker(CSharedLighting& shared, const platform::Clock& clock)
    : shared_(shared), clock_(clock) {}

CLightingSyncWorker::~CLightingSyncWorker() {
  Stop();
}

bool CLightingSyncWorker::Start() {
  std::lock_guard lock(lock_);
  if (thread_.joinable()) {
    return false;
  }
  stop_ = false;
  kicked_ = false;
  ended_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool CLightingSyncWorker::Stop(std::chrono::milliseconds bound) {
  std::unique_lock lock(lock_);
  if (!thread_.joinable()) {
    return true;
  }
  stop_ = true;
  wake_.notify_all();
  const bool inTime = passed_.wait_for(lock, bound, [this] { return ended_; });
  std::thread thread = std::move(thread_);
  lock.unlock();
  thread.join();
  return inTime;
}

void CLightingSyncWorker::AddTarget(ISharedLightTarget* target) {
  {
    std::lock_guard registry(registryLock_);
    if (target != nullptr &&
        std::find(targets_.begin(), targets_.end(), target) == targets_.end()) {
      targets_.push_back(target);
    }
  }
  Kick();
}

void CLightingSyncWorker::RemoveTarget(ISharedLightTarget* target) {
  std::lock_guard registry(registryLock_);
  targets_.erase(std::remove(targets_.begin(), targets_.end(), target), targets_.end());
}

void CLightingSyncWorker::Kick() {
  std::lock_guard lock(lock_);
  kicked_ = true;
  wake_.notify_all();
}

std::optional<TimePoint> CLightingSyncWorker::NextDue() const {
  if (!hasDue_.load()) {
    return std::nullopt;
  }
  return TimePoint(platform::Clock::Duration(nextDue_.load()));
}

bool CLightingSyncWorker::WaitForPasses(std::uint64_t count,
                                        std::chrono::milliseconds bound) const {
  std::unique_lock lock(lock_);
  return passed_.wait_for(lock, bound, [this, count] {
    return passes_.load() >= count || ended_;
  }) && passes_.load() >= count;
}

TimePoint CLightingSyncWorker::Pass() {
  const TimePoint now = clock_.Now();
  std::lock_guard registry(registryLock_);
  if (!AnySynchronised(targets_)) {
    active_ = false;
    return now + kIdleLook;
  }
  const SharedSettings settings = shared_.Load();
  const auto interval = SharedStepInterval(settings.speed);
  if (!active_) {
    // Becoming active: the first shared step runs at once.
    active_ = true;
    due_ = now;
  }
  if (now >= due_) {
    if (const auto colour = SharedStep(settings, phases_, now)) {
      lastColour_.store(*colour);
      PushSharedColour(targets_, *colour);
    }
    steps_.fetch_add(1);
    due_ += interval;
    if (due_ <= now) {
      due_ = now + interval;
    }
  }
  return due_;
}

void CLightingSyncWorker::Run() {
  ::pthread_setname_np(::pthread_self(), "qx-lightsync");
  std::unique_lock lock(lock_);
  while (!stop_) {
    kicked_ = false;
    lock.unlock();
    const TimePoint next = Pass();
    lock.lock();
    nextDue_.store(next.time_since_epoch().count());
    hasDue_.store(true);
    passes_.fetch_add(1);
    passed_.notify_all();
    const auto wake = [this] { return stop_ || kicked_; };
    if (const auto steady = clock_.ToSteady(next)) {
      wake_.wait_until(lock, *steady, wake);
    } else {
      wake_.wait(lock, wake);
    }
  }
  ended_ = true;
  passed_.notify_all();
  lock.unlock();
  platform::DebugOutput("同步灯光线程设定退出");
}

} // namespace quorvex::lighting
