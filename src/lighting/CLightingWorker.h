#pragma once

// CLightingWorker: the thread ("qx-lighting") that animates one device page's preview.
//
// It drives a CLightingEngine against an ILightTarget (the page) on the paced loop
// (PacedLoop.h): it sleeps until the engine's next step is due, and Kick (parameters
// changed), the inbox calls and Stop cut the sleep short. With a frame gap set it looks
// at most once per gap and runs every step that fell due since the last look, each at its
// own due time, before it writes the one frame that results: the animation keeps its pace
// while the thread wakes at the rate the frames are shown (a wave at speed 2 steps every
// 5 ms, the picture changes every 16 ms). While the target's channel is closed, or the
// page takes part in synchronised lighting (the shared steps write its LEDs then), it
// steps nothing and looks again every kHeldRecheck.
//
// Threads: Start, Stop and the inbox calls from any one owner thread (the UI thread);
// the target is called on the worker thread only.

#include "lighting/CLightingEngine.h"
#include "lighting/PacedLoop.h"
#include "platform/clock/Clock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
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

// The frame gap of a preview the window shows: about one picture of a screen.
inline constexpr std::chrono::milliseconds kPreviewFrameGap{16};

// How long a page waits for its lighting worker to end.
inline constexpr std::chrono::milliseconds kLightingStopBound{1000};

class CLightingWorker : public CPacedLoop {
public:
  CLightingWorker(ILightTarget& target, LightFamily family, int ledCount,
                  const platform::Clock& clock);
  // Stops with kLightingStopBound.
  ~CLightingWorker() override;

  // Ends the thread (CPacedLoop::Stop) and writes the family's exit line to the debug
  // output.
  bool Stop(std::chrono::milliseconds bound = kLightingStopBound);

  // --- inbox: taken over by the worker at its next pass, which runs at once ---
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
  std::uint64_t Steps() const { return steps_.load(); }
  std::uint64_t FramesWritten() const { return frames_.load(); }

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
  void TakePosted() override;
  TimePoint Pass(TimePoint now) override;
  void OnEnded() override;
  void PostToInbox(const std::function<void(Inbox&)>& fill);

  ILightTarget& target_;
  LightFamily family_;
  CLightingEngine engine_; // worker thread only (and before Start)
  Inbox inbox_;            // under the loop's lock
  Inbox taken_;            // worker thread
  bool wasSynchronised_ = false;

  std::atomic<std::uint64_t> steps_{0};
  std::atomic<std::uint64_t> frames_{0};
};

} // namespace quorvex::lighting
