/*
 * Runs the paced thread loop and the catch-up helper its passes use. Run repeats a cycle: take
 * what Post handed over, run a pass without the lock, publish the next deadline and the pass
 * count, then wait until that deadline, a Kick or Post, or Stop. stop_, kicked_ and ended_ are
 * guarded by lock_. passes_, due_ and hasDue_ are atomics, so observers can read them without the
 * lock. Start and Stop bracket the thread's life, and the loop can be started again once Stop has
 * taken its thread.
 */
#include "lighting/PacedLoop.h"

#include <pthread.h>

#include <algorithm>

namespace quorvex::lighting {

TimePoint RunDueSteps(TimePoint due, TimePoint now,
                      const std::function<std::optional<TimePoint>(TimePoint at)>& step) {
  // Example: due at now-300ms is reset to now, so one step runs instead of thirty backlogged ones.
  if (due < now - kCatchUpWindow) {
    due = now;
  }
  // Example: due at now-100ms with `step` returning at+10ms runs 11 steps (at -100 … 0) and leaves
  // due at now+10ms.
  for (int i = 0; i < kMaxStepsPerPass && due <= now; ++i) {
    const std::optional<TimePoint> next = step(due);
    // Returning that step's own time means it is due again on the next pass.
    if (!next) {
      return due;
    }
    due = *next;
  }
  // Still behind after the most one pass runs: the rest is dropped, not owed.
  return std::max(due, now);
}

CPacedLoop::CPacedLoop(const platform::Clock& clock, const char* threadName)
    : clock_(clock), threadName_(threadName) {}

CPacedLoop::~CPacedLoop() {
  // The class built on the loop has stopped it already (its overrides are gone now).
  Stop(std::chrono::milliseconds(1000));
}

bool CPacedLoop::Start() {
  std::lock_guard lock(lock_);
  if (thread_.joinable()) {
    return false;
  }
  // Resets the flags left by an earlier run, so a restarted thread does not stop at once. ended_
  // goes false so Stop and IsRunning follow the new thread.
  stop_ = false;
  kicked_ = false;
  ended_ = false;
  thread_ = std::thread([this] { Run(); });
  return true;
}

bool CPacedLoop::Stop(std::chrono::milliseconds bound) {
  std::unique_lock lock(lock_);
  if (!thread_.joinable()) {
    return true;
  }
  stop_ = true;
  wake_.notify_all();
  // The join below happens whether or not this wait timed out; `inTime` only reports whether the
  // thread ended within `bound`.
  const bool inTime = passed_.wait_for(lock, bound, [this] { return ended_; });
  // Moving the thread out under the lock leaves thread_ empty, which lets a later Start succeed.
  std::thread thread = std::move(thread_);
  lock.unlock();
  // The loop blocks only on its condition variable, so the join is short even when a
  // pass made it late.
  thread.join();
  return inTime;
}

bool CPacedLoop::IsRunning() const {
  std::lock_guard lock(lock_);
  return thread_.joinable() && !ended_;
}

void CPacedLoop::Kick() {
  Post([] {});
}

void CPacedLoop::Post(const std::function<void()>& fill) {
  std::lock_guard lock(lock_);
  // `fill` runs under the same lock as TakePosted, so the loop thread sees the whole hand-over or
  // none of it.
  fill();
  kicked_ = true;
  wake_.notify_all();
}

std::optional<TimePoint> CPacedLoop::NextDue() const {
  // Before the first pass due_ still holds 0, so nothing is reported.
  if (!hasDue_.load()) {
    return std::nullopt;
  }
  return TimePoint(platform::Clock::Duration(due_.load()));
}

bool CPacedLoop::WaitForPasses(std::uint64_t count, std::chrono::milliseconds bound) const {
  std::unique_lock lock(lock_);
  // ended_ also ends the wait, so a stopped thread does not hold the caller for the whole bound;
  // the trailing check then returns false.
  return passed_.wait_for(lock, bound, [this, count] {
    return passes_.load() >= count || ended_;
  }) && passes_.load() >= count;
}

void CPacedLoop::Run() {
  ::pthread_setname_np(::pthread_self(), threadName_);
  std::unique_lock lock(lock_);
  while (!stop_) {
    TakePosted();
    // This is cleared after TakePosted but before the pass, so a Post that arrives during the pass
    // makes the wait below return at once.
    kicked_ = false;
    lock.unlock();
    const TimePoint now = clock_.Now();
    // Example: Pass returns now+1ms with a 16 ms frame gap, so the next pass is at now+16ms.
    const TimePoint next = std::max(Pass(now), now + std::chrono::milliseconds(frameGap_.load()));
    lock.lock();
    due_.store(next.time_since_epoch().count());
    hasDue_.store(true);
    passes_.fetch_add(1);
    passed_.notify_all();
    const auto wake = [this] { return stop_ || kicked_; };
    // No steady time means a clock that cannot be waited on; then only a kick or a stop wakes the
    // loop.
    if (const auto steady = clock_.ToSteady(next)) {
      wake_.wait_until(lock, *steady, wake);
    } else {
      wake_.wait(lock, wake);
    }
  }
  // ended_ is set and announced before OnEnded, which runs without the lock.
  ended_ = true;
  passed_.notify_all();
  lock.unlock();
  OnEnded();
}

} // namespace quorvex::lighting
