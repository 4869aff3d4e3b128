/*
 * Implements the basic lighting steps. Each Step function fills every LED in the span for one
 * tick, returns how many it wrote, and keeps its progress in the shared EffectState. Breathing
 * moves a phase along the breathing curve and changes colour when the phase returns to 0. Flash
 * toggles once per flash period and changes colour on each toggle.
 */
#include "lighting/BaseSteps.h"

namespace quorvex::lighting {

std::uint32_t NextRandom(EffectState& state) {
  // Xorshift on a zero state would stay at zero forever, so a zero state is replaced by a fixed
  // non-zero seed.
  std::uint32_t x = state.random != 0 ? state.random : 0x2545F491u;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state.random = x;
  return x;
}

void FillLeds(LedSpan leds, Rgb colour, std::uint8_t alpha) {
  for (LedColour& led : leds) {
    SetLed(led, colour, alpha);
  }
}

namespace {

int Count(LedSpan leds) {
  return static_cast<int>(leds.size());
}

// The colour index moves on through the wheel in steps of 16; it never reaches 192 (the
// wheel has entries 0-191).
std::uint8_t NextWheelIndex(std::uint8_t index, std::uint8_t step) {
  return StepTriangle(true, kWheelSize, index, step);
}

template <typename ColourOf>
int Breathe(const LightParams& params, EffectState& state, LedSpan leds, ColourOf colourOf,
            std::uint8_t (*nextIndex)(std::uint8_t)) {
  // The phase takes one step per call, and the colour index advances only when the phase comes
  // back to 0. So the colour changes once per full pass through kBreathingCurve.
  state.phase = StepTriangle(params.fx != 0, kBreathingSize, state.phase, 1);
  if (state.phase == 0) {
    state.colourIndex = nextIndex(state.colourIndex);
  }
  FillLeds(leds, colourOf(state.colourIndex),
           CurveAlpha(kBreathingCurve[state.phase], BrightnessLevel(params.light)));
  return Count(leds);
}

template <typename ColourOf>
int Flash(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now,
          ColourOf colourOf, std::uint8_t (*nextIndex)(std::uint8_t)) {
  // A default stamp means the effect has never toggled, so the first call switches on at once
  // instead of waiting a whole period.
  if (state.flashStamp == TimePoint{} || now - state.flashStamp >= FlashPeriod(params.speed)) {
    state.flashOn = !state.flashOn;
    state.flashStamp = now;
    // Flash keeps its colour index in phase and advances it on every toggle, so the off toggle
    // moves the colour too.
    state.phase = nextIndex(state.phase);
  }
  if (state.flashOn) {
    FillLeds(leds, colourOf(state.phase), BrightnessLevel(params.light));
  } else {
    FillLeds(leds, Rgb{}, 0);
  }
  return Count(leds);
}

std::uint8_t WheelBy16(std::uint8_t index) {
  return NextWheelIndex(index, 16);
}
std::uint8_t FourColourNext(std::uint8_t index) {
  return static_cast<std::uint8_t>((index + 1) % kFourColours.size());
}
Rgb FourColourAt(std::uint8_t index) {
  // The modulo keeps any index inside the table, including one left in the shared state by another
  // effect.
  return kFourColours[index % kFourColours.size()];
}

} // namespace

int StepBreathing(const LightParams& params, EffectState& state, LedSpan leds, TimePoint) {
  const bool multi = params.multiColor != 0;
  // The fixed colour and the multicolour flag are captured once per step. The lambda then returns
  // the wheel entry or the fixed colour for each index.
  const Rgb fixed = FixedColour(params);
  return Breathe(
      params, state, leds,
      [multi, fixed](std::uint8_t index) { return multi ? WheelAt(index) : fixed; }, WheelBy16);
}

int StepBreathingFourColour(const LightParams& params, EffectState& state, LedSpan leds,
                            TimePoint) {
  return Breathe(params, state, leds, FourColourAt, FourColourNext);
}

int StepStatic(const LightParams& params, EffectState&, LedSpan leds, TimePoint) {
  FillLeds(leds, FixedColour(params), BrightnessLevel(params.light));
  return Count(leds);
}

int StepSpectrum(const LightParams& params, EffectState& state, LedSpan leds, TimePoint) {
  // Spectrum moves one wheel entry per call at steady brightness, while breathing moves 16 entries
  // once per breath.
  state.phase = StepTriangle(true, kWheelSize, state.phase, 1);
  FillLeds(leds, WheelAt(state.phase), BrightnessLevel(params.light));
  return Count(leds);
}

int StepFlash(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now) {
  const bool multi = params.multiColor != 0;
  const Rgb fixed = FixedColour(params);
  return Flash(
      params, state, leds, now,
      [multi, fixed](std::uint8_t index) { return multi ? WheelAt(index) : fixed; }, WheelBy16);
}

int StepFlashFourColour(const LightParams& params, EffectState& state, LedSpan leds,
                        TimePoint now) {
  return Flash(params, state, leds, now, FourColourAt, FourColourNext);
}

int StepOff(const LightParams&, EffectState&, LedSpan leds, TimePoint) {
  FillLeds(leds, Rgb{}, 0);
  return Count(leds);
}

TimePoint NextFlashToggle(const LightParams& params, const EffectState& state) {
  // The next toggle is due one flash period after the last one. Because the period depends only on
  // the speed, a speed change moves this time at once.
  return state.flashStamp + FlashPeriod(params.speed);
}

} // namespace quorvex::lighting
