#pragma once

// CLightingEngine: the preview of one device page. It owns the effect state, the
// per-LED effects, the effect sequence and one frame of LED colours, and knows when its
// next step is due, so whoever drives it can sleep until then.
//
// Scheduling: the first step runs at once when a mode starts (or the parameters
// change); then one step per step interval of the mode at its speed (keyboard mode 1 at
// speed 2: every 5 ms). Modes whose frame only depends on the parameters (static, off,
// custom colours ...) step once and then wait for a change; flash modes wake at their
// next toggle. Per-LED effects, when any is enabled, run after every step and keep the
// mode's cadence.
//
// Threads: one thread at a time (the lighting worker). Nothing here locks.

#include "lighting/EffectState.h"
#include "lighting/LedEffects.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvex::lighting {

// The device families, by their device type codes.
enum class LightFamily : int { kKeyboard = 1, kMouse = 2, kMousePad = 3, kHeadset = 7 };

// How long a held mode (or an idle driver) waits before it looks at its parameters again
// when nobody says they changed. Whoever changes them kicks the worker, so this is only
// a safety net: an idle application wakes rarely.
inline constexpr std::chrono::milliseconds kHeldRecheck{1000};

class CLightingEngine {
public:
  CLightingEngine(LightFamily family, int ledCount);

  LightFamily Family() const { return family_; }
  int LedCount() const { return static_cast<int>(frame_.size()); }
  // Resizes the frame (negative counts read as 0) and zeroes it; the mode restarts.
  void SetLedCount(int count);

  // The frame as the last step left it.
  std::span<const LedColour> Frame() const { return frame_; }
  // Copies colours into the frame (custom colour groups of mode 21, a host frame); LEDs
  // beyond `colours` are left alone. The next Run steps at once.
  void SeedFrame(std::span<const LedColour> colours);

  void LoadEffects(std::span<const LedEffect> effects, TimePoint now);
  void LoadSequence(std::vector<EffectStep> steps, TimePoint now);
  // The mode starts again at the next Run (the mode changed, or custom colours were
  // reloaded).
  void RequestRestart() { restart_ = true; }
  // The next Run steps at once, whatever is due.
  void RequestStep() { stepNow_ = true; }
  // Reactive input (keyboard: LED index of the key; mouse: any button).
  void PressKey(int led);
  // Starts a ripple at `led` (keyboard music mode and ripple modes).
  void StartRipple(int led);

  // Runs the step due at `now`, if one is. True when the frame changed.
  bool Run(const LightParams& params, TimePoint now);
  // When Run has work next.
  TimePoint NextDue() const { return due_; }
  // Steps run so far.
  std::uint64_t Steps() const { return steps_; }
  EffectState& State() { return state_; }
  const EffectSequence& Sequence() const { return sequence_; }

  // Whether `family` has a step of its own for `mode`, and its step interval.
  static bool HasStep(LightFamily family, int mode);
  static std::chrono::milliseconds StepInterval(LightFamily family, int mode, int speed);

private:
  void StartMode(const LightParams& params);
  // Runs the mode's step (or the sequence) and the per-LED effects.
  void StepOnce(const LightParams& params, TimePoint now);
  TimePoint ScheduleAfter(const LightParams& params, TimePoint now) const;
  bool IsHeld(int mode) const;
  bool IsFlash(int mode) const;

  LightFamily family_;
  std::vector<LedColour> frame_;
  std::vector<LedColour> previous_;
  EffectState state_;
  LedEffectSet effects_;
  EffectSequence sequence_;
  LightParams params_;
  bool started_ = false;
  bool restart_ = false;
  bool stepNow_ = false;
  TimePoint due_{};
  std::uint64_t steps_ = 0;
};

} // namespace quorvex::lighting
