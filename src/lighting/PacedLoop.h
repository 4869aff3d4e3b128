#pragma once

// CPacedLoop: the thread loop the lighting threads share. The thread runs a pass, learns
// from it when the next one is due, and sleeps until then: a condition variable wait with
// the deadline of the injected clock, which Kick (or a Post) and Stop cut short. It never
// wakes on a fixed millisecond tick.
//
// A frame gap (SetFrameGap) is the shortest time between two passes nobody asked for: a
// pass then runs every step that fell due since the one before (RunDueSteps), so an
// animation keeps its pace while the thread wakes at the rate its frames are shown.
//
// With a clock that cannot be waited on (a virtual clock) the loop waits until it is
// kicked; tests kick it at each deadline it publishes (NextDue) and wait for the pass
// (WaitForPasses), so every pass runs at exactly its due time.
//
// A class built on the loop stops it in its own destructor (the thread calls its
// overrides). Threads: Start, Stop, Kick and Post from one owner thread at a time; Pass
// on the loop's thread.

#include "lighting/EffectState.h"
#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvex::lighting {

// Steps that fell due longer ago than this are not caught up with: the animation goes on
// from now (after the thread was held, or the machine was suspended).
inline constexpr std::chrono::milliseconds kCatchUpWindow{250};
// At most this many steps in one pass.
inline constexpr int kMaxStepsPerPass = 64;

// Runs `step(at)` for every step due by `now`: first at `due` (or at `now` when `due` lies
// more than kCatchUpWindow back), each next one at the time `step` returns, at most
// kMaxStepsPerPass of them. `step` returns nothing to end the run early. The time the
// next step is due; never before `now` when a step ran.
TimePoint RunDueSteps(TimePoint due, TimePoint now,
                      const std::function<std::optional<TimePoint>(TimePoint at)>& step);

class CPacedLoop {
public:
  CPacedLoop(const platform::Clock& clock, const char* threadName);
  virtual ~CPacedLoop();
  CPacedLoop(const CPacedLoop&) = delete;
  CPacedLoop& operator=(const CPacedLoop&) = delete;

  // Starts the thread; false when it already runs.
  bool Start();
  // Sets the stop flag, wakes the thread and waits for it. True when it ended within
  // `bound` (it waits only on its condition variable, so it does at once unless a pass
  // blocks).
  bool Stop(std::chrono::milliseconds bound);
  bool IsRunning() const;
  // Runs a pass now.
  void Kick();
  // The shortest time between two passes nobody asked for; 0 (the default) wakes at
  // every deadline. Any thread.
  void SetFrameGap(std::chrono::milliseconds gap) { frameGap_.store(gap.count()); }

  // --- observation (any thread) ---
  // When the thread will next look; nothing before the first pass.
  std::optional<TimePoint> NextDue() const;
  std::uint64_t Passes() const { return passes_.load(); }
  // Blocks until at least `count` passes have run, at most `bound`; true when they have.
  bool WaitForPasses(std::uint64_t count, std::chrono::milliseconds bound) const;

protected:
  // Loop thread, under the loop's lock, before each pass: take over what Post filled in.
  virtual void TakePosted() {}
  // Loop thread: one look at `now`; returns when the next is due.
  virtual TimePoint Pass(TimePoint now) = 0;
  // Loop thread, as it ends.
  virtual void OnEnded() {}
  // Owner: `fill` runs under the loop's lock (the place to hand data to TakePosted), then
  // a pass runs at once.
  void Post(const std::function<void()>& fill);

  const platform::Clock& clock_;

private:
  void Run();

  const char* threadName_;
  mutable std::mutex lock_;
  mutable std::condition_variable wake_;
  mutable std::condition_variable passed_;
  bool stop_ = false;
  bool kicked_ = false;
  bool ended_ = true;
  std::thread thread_;

  std::atomic<std::chrono::milliseconds::rep> frameGap_{0};
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<bool> hasDue_{false};
  std::atomic<platform::Clock::Duration::rep> due_{0};
};

} // namespace quorvex::lighting
