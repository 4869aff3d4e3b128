/*
 * Implements the mouse and mouse pad mode steps and their schedule tables. StepMouse and
 * StepMousePad dispatch by selectItem either to the base steps or to the wave, band,
 * second-colour, colour-wave and reactive steps here. These steps keep their position in
 * EffectState: phase as a divider count, counter as a ring position, and colourIndex as a wheel or
 * curve index. A false result from a dispatcher makes the engine play the sequence. The HasStep,
 * IsHeld and IsFlash tables match the dispatchers' cases.
 */
#include "lighting/DeviceEffects.h"

#include "lighting/BaseSteps.h"
#include "lighting/ReactiveKeys.h"

#include <algorithm>

namespace quorvex::lighting {

namespace {

// The band and the two colour halves move one LED every this many steps.
constexpr int kMoveDivider = 6;

constexpr std::size_t U(int v) {
  return static_cast<std::size_t>(v);
}

int Count(LedSpan leds) {
  return static_cast<int>(leds.size());
}

// Counts phase through 0 to divider-1 and is true once per divider calls: with 6, on every sixth
// call.
bool Every(EffectState& state, int divider) {
  state.phase = static_cast<std::uint8_t>((state.phase + 1) % divider);
  return state.phase == 0;
}

// Moves state.counter one LED round the ring of `n` LEDs in the way of "Fx"; true when
// it completed a lap.
bool MoveRound(const LightParams& params, EffectState& state, int n) {
  if (n <= 0) {
    return false;
  }
  // With Fx set the counter walks up and a lap ends on wrapping to 0. Otherwise it walks down and
  // a lap ends on wrapping to n-1: with n = 4, the step from 0 to 3 ends a lap.
  if (params.fx != 0) {
    state.counter = static_cast<std::uint16_t>((state.counter + 1) % n);
    return state.counter == 0;
  }
  state.counter = static_cast<std::uint16_t>(state.counter == 0 ? n - 1 : state.counter - 1);
  return state.counter == n - 1;
}

// A wave whose colour is fixed: brightness runs along the LEDs.
int StepColourWave(const LightParams& params, EffectState& state, LedSpan leds) {
  // With MultiColor this is the plain wheel wave at 16 entries per LED.
  if (params.multiColor != 0) {
    return StepWave(params, state, leds, 16);
  }
  // The curve index moves one entry per step, its direction from Fx. LED i reads it 12 entries
  // further on, so brightness differs along the LEDs.
  state.colourIndex = StepTriangle(params.fx != 0, kBreathingSize, state.colourIndex, 1);
  const std::uint8_t level = BrightnessLevel(params.light);
  for (std::size_t i = 0; i < leds.size(); ++i) {
    SetLed(leds[i], FixedColour(params),
           CurveAlpha(BreathingAt(state.colourIndex + static_cast<int>(i) * 12), level));
  }
  return Count(leds);
}

int StepMouseReactive(const LightParams& params, EffectState& state, LedSpan leds) {
  // Each reactive level is decayed by an amount of 6 per step; PressMouseButton raises them all to
  // 255 again.
  for (int led = 0; led < kReactiveKeys; ++led) {
    DecayKeyLevel(state, led, 6);
  }
  PaintKeyLevels(params, state, leds);
  return Count(leds);
}

} // namespace

int StepWave(const LightParams& params, EffectState& state, LedSpan leds, int spacing) {
  // LED i shows wheel entry colourIndex + i*spacing; with the pad's spacing 7, LED 2 is 14 entries
  // past LED 0.
  state.colourIndex = StepTriangle(params.fx != 0, kWheelSize, state.colourIndex, 1);
  const std::uint8_t level = BrightnessLevel(params.light);
  for (std::size_t i = 0; i < leds.size(); ++i) {
    SetLed(leds[i], WheelAt(state.colourIndex + static_cast<int>(i) * spacing), level);
  }
  return Count(leds);
}

int StepBand(const LightParams& params, EffectState& state, LedSpan leds) {
  const int n = Count(leds);
  if (n == 0) {
    return 0;
  }
  // The short circuit means the ring moves, and a lap can change the colour by 32 wheel entries,
  // only on every kMoveDivider-th step.
  if (Every(state, kMoveDivider) && MoveRound(params, state, n)) {
    state.colourIndex = StepTriangle(true, kWheelSize, state.colourIndex, 32);
  }
  // A quarter of the LEDs, at least one: 10 LEDs give width 2, and 3 LEDs give width 1.
  const int width = std::max(1, n / 4);
  const Rgb colour = params.multiColor != 0 ? WheelAt(state.colourIndex) : FixedColour(params);
  const std::uint8_t level = BrightnessLevel(params.light);
  // All LEDs go dark first; then the band lights from counter on, wrapping past the last LED.
  FillLeds(leds, Rgb{}, 0);
  for (int k = 0; k < width; ++k) {
    SetLed(leds[U((state.counter + k) % n)], colour, level);
  }
  return n;
}

int StepSecondColour(const LightParams& params, EffectState& state, LedSpan leds) {
  const int n = Count(leds);
  if (n == 0) {
    return 0;
  }
  // Laps still turn the halves without MultiColor; only with it does the wheel colour move 16
  // entries per lap.
  if (Every(state, kMoveDivider) && MoveRound(params, state, n) && params.multiColor != 0) {
    state.colourIndex = StepTriangle(true, kWheelSize, state.colourIndex, 16);
  }
  Rgb first = FixedColour(params);
  // The second half is the RGB complement of the fixed colour: (255, 0, 64) pairs with (0, 255,
  // 191).
  Rgb second{static_cast<std::uint8_t>(255 - first.red),
             static_cast<std::uint8_t>(255 - first.green),
             static_cast<std::uint8_t>(255 - first.blue)};
  if (params.multiColor != 0) {
    first = WheelAt(state.colourIndex);
    // Half the wheel apart, the two colours stand opposite each other.
    second = WheelAt(state.colourIndex + kWheelSize / 2);
  }
  const std::uint8_t level = BrightnessLevel(params.light);
  for (int i = 0; i < n; ++i) {
    // along is the LED's distance after counter round the ring. The first (n+1)/2 LEDs take the
    // first colour, so with n = 5 three show the first and two the second.
    const int along = (i - state.counter + n) % n;
    SetLed(leds[U(i)], along < (n + 1) / 2 ? first : second, level);
  }
  return n;
}

// --- mouse ---

bool MouseHasStep(int mode) {
  return mode >= 0 && mode <= 9;
}

std::chrono::milliseconds MouseStepInterval(int, int speed) {
  // Speeds outside 0-4 clamp to the nearer end, and the mode plays no part.
  return std::chrono::milliseconds(kStepIntervals[U(std::clamp(speed, 0, 4))]);
}

bool MouseModeIsHeld(int mode) {
  return mode == 3 || mode == 9;
}
bool MouseModeIsFlash(int mode) {
  return mode == 4 || mode == 8;
}

bool StepMouse(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now) {
  switch (params.selectItem) {
  case 0:
    StepWave(params, state, leds, 16);
    return true;
  case 1:
    StepSpectrum(params, state, leds, now);
    return true;
  case 2:
    StepBreathing(params, state, leds, now);
    return true;
  case 3:
    StepStatic(params, state, leds, now);
    return true;
  case 4:
    StepFlash(params, state, leds, now);
    return true;
  case 5:
    StepColourWave(params, state, leds);
    return true;
  case 6:
    StepMouseReactive(params, state, leds);
    return true;
  case 7:
    StepBreathingFourColour(params, state, leds, now);
    return true;
  case 8:
    StepFlashFourColour(params, state, leds, now);
    return true;
  case 9:
    StepOff(params, state, leds, now);
    return true;
  default:
    return false;
  }
}

void PressMouseButton(const LightParams& params, EffectState& state) {
  if (params.selectItem != 6) {
    return;
  }
  // One random wheel colour for every LED. The levels at 255 then fade through StepMouseReactive.
  const auto colour = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
  state.keyLevel.fill(255);
  state.keyColour.fill(colour);
}

// --- mouse pad ---

bool MousePadHasStep(int mode) {
  // Mode 5 has no pad step and plays the sequence.
  return (mode >= 0 && mode <= 4) || (mode >= 6 && mode <= 8);
}

std::chrono::milliseconds MousePadStepInterval(int, int speed) {
  // Every pad mode takes the same interval from SpeedUnits.
  return std::chrono::milliseconds(SpeedUnits(speed));
}

bool MousePadModeIsHeld(int mode) {
  return mode == 3 || mode == 8;
}
bool MousePadModeIsFlash(int mode) {
  return mode == 4;
}

bool StepMousePad(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now) {
  switch (params.selectItem) {
  case 0:
    StepWave(params, state, leds, 7);
    return true;
  case 1:
    StepSpectrum(params, state, leds, now);
    return true;
  case 2:
    StepBreathing(params, state, leds, now);
    return true;
  case 3:
    StepStatic(params, state, leds, now);
    return true;
  case 4:
    StepFlash(params, state, leds, now);
    return true;
  case 6:
    StepBand(params, state, leds);
    return true;
  case 7:
    StepSecondColour(params, state, leds);
    return true;
  case 8:
    StepOff(params, state, leds, now);
    return true;
  default:
    return false;
  }
}

} // namespace quorvex::lighting
