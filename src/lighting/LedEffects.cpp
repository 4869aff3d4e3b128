/*
 * Runs two independent previews. LedEffectSet gives each LED its own LedEffect and Run; Step
 * advances each enabled run by one step and writes its LED, and leaves LEDs without a run, or with
 * a disabled effect, as they are. EffectSequence plays a list of EffectSteps in a loop. It turns
 * the current entry into LightParams for a shared base step and resets the EffectState whenever a
 * new entry begins.
 */
#include "lighting/LedEffects.h"

#include "lighting/BaseSteps.h"
#include "lighting/DeviceEffects.h"
#include "lighting/ReactiveKeys.h"

#include <algorithm>

namespace quorvex::lighting {

namespace {

constexpr std::uint8_t kLastWheelEntry = kWheelSize - 1;

Rgb EffectColour(const LedEffect& effect, std::uint8_t colourIndex) {
  return effect.multiColor != 0 ? WheelAt(colourIndex) : Rgb{effect.red, effect.green, effect.blue};
}

// Wraps to 0 only after the last entry is passed, not by modulo: index kLastWheelEntry + 9 gives
// 0, not 8.
std::uint8_t WrapPast191(int index) {
  return static_cast<std::uint8_t>(index > kLastWheelEntry ? 0 : index);
}

} // namespace

void LedEffectSet::Load(std::span<const LedEffect> effects, TimePoint now) {
  // Runs are rebuilt from scratch, one per effect in order. active_ ends true when at least one
  // effect is enabled, and false for an empty list.
  runs_.assign(effects.size(), Run{});
  active_ = false;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    runs_[i].effect = effects[i];
    runs_[i].stamp = now;
    runs_[i].period = FlashPeriod(effects[i].speed);
    active_ = active_ || effects[i].enabled != 0;
  }
}

void LedEffectSet::Step(LedSpan leds, TimePoint now) {
  const std::size_t n = std::min(leds.size(), runs_.size());
  for (std::size_t i = 0; i < n; ++i) {
    Run& run = runs_[i];
    const LedEffect& effect = run.effect;
    if (effect.enabled == 0) {
      continue;
    }
    const std::uint8_t level = BrightnessLevel(effect.brightness);
    LedColour& led = leds[i];
    switch (effect.mode) {
    case 0: { // breathing
      // The curve position moves min(speed, 4) + 4 entries a step: 4 at speed 0 and 8 at speed 4
      // or more. At the curve's end it restarts at 0 and the colour moves on one entry, sticking
      // at the last wheel entry.
      const int next = run.counter + std::min<int>(effect.speed, 4) + 4;
      if (next >= kBreathingSize) {
        run.counter = 0;
        run.colourIndex =
            static_cast<std::uint8_t>(std::min<int>(run.colourIndex + 1, kLastWheelEntry));
      } else {
        run.counter = static_cast<std::uint8_t>(next);
      }
      SetLed(led, EffectColour(effect, run.colourIndex),
             CurveAlpha(kBreathingCurve[run.counter], level));
      break;
    }
    case 1: // steady
      SetLed(led, EffectColour(effect, run.colourIndex), level);
      break;
    case 2: // blink
      // The LED toggles at most once per step, once `period` has passed since the last toggle;
      // each toggle also moves the colour 14 entries.
      if (now - run.stamp >= run.period) {
        run.on = !run.on;
        run.stamp = now;
        run.colourIndex = WrapPast191(run.colourIndex + 14);
      }
      if (run.on) {
        SetLed(led, EffectColour(effect, run.colourIndex), level);
      } else {
        SetLed(led, Rgb{}, 0);
      }
      break;
    case 3:   // colour run forward
    case 4: { // colour run backward
      // The colour moves one wheel entry each time the counter reaches SpeedUnits(speed). Mode 3
      // wraps to 0 after the last entry, and mode 4 wraps from 0 to the last. Both modes show the
      // wheel whatever "MultiColor" says.
      if (++run.counter >= SpeedUnits(effect.speed)) {
        run.counter = 0;
        run.colourIndex = effect.mode == 3
                              ? WrapPast191(run.colourIndex + 1)
                              : static_cast<std::uint8_t>(
                                    run.colourIndex == 0 ? kLastWheelEntry : run.colourIndex - 1);
      }
      SetLed(led, WheelAt(run.colourIndex), level);
      break;
    }
    default:
      break;
    }
  }
}

void EffectSequence::Load(std::vector<EffectStep> steps, TimePoint now) {
  steps_ = std::move(steps);
  position_ = 0;
  started_ = now;
  fresh_ = true;
}

LightParams EffectSequence::EntryParams() const {
  LightParams params;
  if (steps_.empty()) {
    return params;
  }
  const EffectStep& step = steps_[position_];
  params.selectItem = step.mode;
  params.light = step.brightness;
  params.speed = step.speed;
  params.fx = step.direction;
  params.multiColor = step.multiColor;
  params.red = step.red;
  params.green = step.green;
  params.blue = step.blue;
  return params;
}

std::chrono::milliseconds EffectSequence::Interval() const {
  const int speed = steps_.empty() ? 0 : std::clamp<int>(steps_[position_].speed, 0, 4);
  return std::chrono::milliseconds(kStepIntervals[static_cast<std::size_t>(speed)]);
}

void EffectSequence::Step(EffectState& state, LedSpan leds, TimePoint now) {
  if (steps_.empty()) {
    FillLeds(leds, Rgb{}, 0);
    return;
  }
  // A non-positive "Time" from a file still gives the entry one millisecond.
  const auto duration = std::chrono::milliseconds(std::max(1, steps_[position_].Time()));
  // Only one entry is passed per Step, and started_ takes `now`, so lateness is not carried into
  // the next entry. After the last entry comes the first. Since fresh_ blocks this check, the
  // first Step after Load never advances.
  if (!fresh_ && now - started_ >= duration) {
    position_ = (position_ + 1) % steps_.size();
    started_ = now;
    fresh_ = true;
  }
  if (fresh_) {
    ResetEffectState(state);
    fresh_ = false;
  }
  const LightParams params = EntryParams();
  // Mode 5 runs the wave with "MultiColor" forced on and offset 0; mode 3 and modes past 5 get a
  // dark frame.
  switch (steps_[position_].mode) {
  case 0:
    StepStatic(params, state, leds, now);
    break;
  case 1:
    StepSpectrum(params, state, leds, now);
    break;
  case 2:
    StepFlash(params, state, leds, now);
    break;
  case 4:
    StepWave(params, state, leds, 8);
    break;
  case 5: {
    LightParams whole = params;
    whole.multiColor = 1;
    StepWave(whole, state, leds, 0);
    break;
  }
  default:
    FillLeds(leds, Rgb{}, 0);
    break;
  }
}

} // namespace quorvex::lighting
