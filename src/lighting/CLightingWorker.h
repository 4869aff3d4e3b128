#pragma once

// CLightingWorker: the thread ("qx-lighting") that animates one device page's preview.
//
// It drives a CLightingEngine against an ILightTarget (the page) and sleeps until the
// engine's next step is due: a condition variable wait with the deadline of the
// injected clock, which Kick (parameters changed), the inbox calls and Stop cut short.
// It never wakes on a fixed millisecond tick. With a frame gap set (SetFrameGap), it
// looks at most once per gap and runs every step that fell due since the last look, each
// at its own due time, before it writes the one frame that results: the animation keeps
// its pace while the thread wakes at the rate the frames are shown (a wave at speed 2
// steps every 5 ms, the picture changes every 16 ms). Kick and the inbox calls still run
// a pass at once. While the target's channel is closed, or
// the page takes part in synchronised lighting (the shared steps write its LEDs then),
// it steps nothing and looks again every kHeldRecheck.
//
// With a clock that cannot be waited on (a virtual clock), the worker waits until it is
// kicked; tests kick it at each deadline it publishes (NextDue) and wait for the pass
// (WaitForPasses), so every step runs at exactly its due time.
//
// Threads: Start, Stop and the inbox calls from any one owner thread (the UI thread);
// the target is called on the worker thread only.

#include "lighting/CLightingEngine.h"
#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace quorvex::lighting {

// What the worker reads from its page at every pass.
struct LightTargetState {
  LightParams params;
  // The page's channel is open.
  bool ready = false;
  // The page's lighting-sync flag is set.
  bool synchronised = false;
};

class ILightTarget {
public:
  virtual ~ILightTarget() = default;
  // Worker thread: the current parameters and flags. Must not block (a copy kept under
  // a short lock, atomics).
  virtual LightTargetState ReadLightState() = 0;
  // Worker thread: a whole new frame, stored under the page's LED lock in one go, so a
  // reader never sees a half-written frame. Only called when the frame changed.
  virtual void WriteFrame(std::span<const LedColour> frame) = 0;
  // Worker thread, after WriteFrame: the window may repaint (at its own rate).
  virtual void FrameReady() = 0;
};

// Steps that fell due longer ago than this are not caught up with: the animation goes
// on from now (after the worker was held, or the machine was suspended).
inline constexpr std::chrono::milliseconds kCatchUpWindow{250};
// At most this many steps in one pass.
inline constexpr int kMaxStepsPerPass = 64;

// The frame gap of a preview the window shows: about one picture of a screen.
inline constexpr std::chrono::milliseconds kPreviewFrameGap{16};

// How long a page waits for its lighting worker to end.
inline constexpr std::chrono::milliseconds kLightingStopBound{1000};

class CLightingWorker {
public:
  CLightingWorker(ILightTarget& target, LightFamily family, int ledCount,
                  const platform::Clock& clock);
  // Stops with kLightingStopBound.
  ~CLightingWorker();
  CLightingWorker(const CLightingWorker&) = delete;
  CLightingWorker& operator=(const CLightingWorker&) = delete;

  // Starts the thread; false when it already runs.
  bool Start();
  // Ends the thread: sets the stop flag, wakes it and waits for it. True when it ended
  // within `bound` (it waits only on its condition variable, so it does at once unless
  // a target call blocks). Writes the family's exit line to the debug output.
  bool Stop(std::chrono::milliseconds bound = kLightingStopBound);
  bool IsRunning() const;
  // The shortest time between two passes that are not asked for (Kick, inbox); 0 (the
  // default) looks at every due step. Any thread.
  void SetFrameGap(std::chrono::milliseconds gap) { frameGap_.store(gap.count()); }

  // --- inbox: taken over by the worker at its next pass, which runs at once ---
  // The parameters changed; run a pass now.
  void Kick();
  void SetLedCount(int count);
  void LoadEffects(std::vector<LedEffect> effects);
  void LoadSequence(std::vector<EffectStep> steps);
  // The mode starts again (ApplyProfile with a changed mode, or mode 21).
  void RestartMode();
  // Colours into the engine's frame (mode 21's custom group, a painted custom key).
  void SeedFrame(std::vector<LedColour> colours);
  void PressKey(int led);
  void StartRipple(int led);

  // --- observation (any thread) ---
  // When the worker will next look at its engine; nothing before the first pass.
  std::optional<TimePoint> NextDue() const;
  std::uint64_t Passes() const { return passes_.load(); }
  std::uint64_t Steps() const { return steps_.load(); }
  std::uint64_t FramesWritten() const { return frames_.load(); }
  // Blocks until at least `count` passes have run, at most `bound`; true when they have.
  // For tests and tools.
  bool WaitForPasses(std::uint64_t count, std::chrono::milliseconds bound) const;

private:
  struct Inbox {
    std::optional<int> ledCount;
    std::optional<std::vector<LedEffect>> effects;
    std::optional<std::vector<EffectStep>> sequence;
    std::optional<std::vector<LedColour>> seed;
    std::vector<int> presses;
    std::vector<int> ripples;
    bool restart = false;
  };
  void Run();
  // Worker thread: one look at the target and the engine; returns the next deadline.
  TimePoint Pass(Inbox& inbox);
  void Post(const std::function<void(Inbox&)>& fill);

  ILightTarget& target_;
  const platform::Clock& clock_;
  LightFamily family_;
  CLightingEngine engine_; // worker thread only (and before Start)

  mutable std::mutex lock_;
  mutable std::condition_variable wake_;
  mutable std::condition_variable passed_;
  Inbox inbox_;
  bool stop_ = false;
  bool kicked_ = false;
  bool ended_ = true;
  bool wasSynchronised_ = false;
  std::thread thread_;

  std::atomic<std::chrono::milliseconds::rep> frameGap_{0};
  std::atomic<std::uint64_t> passes_{0};
  std::atomic<std::uint64_t> steps_{0};
  std::atomic<std::uint64_t> frames_{0};
  std::atomic<bool> hasDue_{false};
  std::atomic<platform::Clock::Duration::rep> due_{0};
};

} // namespace quorvex::lighting
