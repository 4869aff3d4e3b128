#pragma once

// The per-LED custom effects a profile can carry ("LightList") and the effect sequence
// of a user lighting mode (its light effect file). Both are plain data plus their
// running state; the engine that owns them steps them on its thread.

#include "lighting/EffectState.h"

#include <chrono>
#include <span>
#include <vector>

namespace quorvex::lighting {

using LedEffect = documents::LedEffect;
using EffectStep = documents::EffectStep;

// The per-LED effects by type: 0 breathing, 1 steady, 2 blink, 3 colour run forward,
// 4 colour run backward. Disabled LEDs and other types leave their LED alone.
class LedEffectSet {
public:
  // Replaces the effects (one per LED, in LED order) and resets every LED's counters
  // and colour index; blink periods come from the speed table.
  void Load(std::span<const LedEffect> effects, TimePoint now);
  void Clear() { runs_.clear(); }
  // True when at least one effect is enabled.
  bool Active() const { return active_; }
  // Updates each enabled LED of `leds` (up to the number of effects).
  void Step(LedSpan leds, TimePoint now);

private:
  struct Run {
    LedEffect effect;
    std::uint8_t counter = 0;
    std::uint8_t colourIndex = 0;
    bool on = false;
    TimePoint stamp{};
    std::chrono::milliseconds period{};
  };
  std::vector<Run> runs_;
  bool active_ = false;
};

// A user mode's effect sequence: each entry plays at its speed for its "Time" in
// milliseconds, then the next one starts (after the last, the first again).
// Entry types: 0 solid, 1 colour cycle, 2 blink, 4 colour wave, 5 colour run; other types
// show nothing. An empty sequence turns every LED off.
class EffectSequence {
public:
  void Load(std::vector<EffectStep> steps, TimePoint now);
  bool Empty() const { return steps_.empty(); }
  std::size_t Position() const { return position_; }
  // Plays the current entry into `leds` (moving on first when its time is up).
  void Step(EffectState& state, LedSpan leds, TimePoint now);
  // The step interval of the current entry (the keyboard's row by its speed).
  std::chrono::milliseconds Interval() const;
  // The parameters the current entry plays with.
  LightParams EntryParams() const;

private:
  std::vector<EffectStep> steps_;
  std::size_t position_ = 0;
  TimePoint started_{};
  bool fresh_ = true;
};

} // namespace quorvex::lighting
