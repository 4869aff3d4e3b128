/*
 * Runs the shared synchronised-lighting steps on a paced-loop thread and pushes each pass's last
 * colour into the registered targets. Pass holds registryLock_ for its whole length, so AddTarget
 * and RemoveTarget wait for a running pass. While no target is synchronised the worker turns
 * inactive and looks again kIdleLook later. On becoming active, due_ restarts at now.
 */
#include "lighting/CLightingSyncWorker.h"

#include "platform/DebugOutput.h"

#include <algorithm>

namespace quorvex::lighting {

CLightingSyncWorker::CLightingSyncWorker(CSharedLighting& shared, const platform::Clock& clock)
    : CPacedLoop(clock, "qx-lightsync"), shared_(shared) {}

CLightingSyncWorker::~CLightingSyncWorker() {
  Stop();
}

bool CLightingSyncWorker::Stop(std::chrono::milliseconds bound) {
  return CPacedLoop::Stop(bound);
}

void CLightingSyncWorker::AddTarget(ISharedLightTarget* target) {
  {
    std::lock_guard registry(registryLock_);
    // Null and duplicate targets are ignored. The kick after the lock is released wakes the thread
    // to look at once.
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

TimePoint CLightingSyncWorker::Pass(TimePoint now) {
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
  // Every shared step due by now; only the last colour reaches the pages.
  std::optional<std::uint32_t> colour;
  // RunDueSteps calls this for each due time up to now, and each call schedules the next one
  // interval later. phases_ advance on every step, even one that yields no colour.
  due_ = RunDueSteps(due_, now, [&](TimePoint at) -> std::optional<TimePoint> {
    if (const auto stepped = SharedStep(settings, phases_, at)) {
      colour = stepped;
    }
    steps_.fetch_add(1);
    return at + interval;
  });
  if (colour) {
    lastColour_.store(*colour);
    PushSharedColour(targets_, *colour);
  }
  return due_;
}

void CLightingSyncWorker::OnEnded() {
  platform::DebugOutput("同步灯光线程设定退出");
}

} // namespace quorvex::lighting
