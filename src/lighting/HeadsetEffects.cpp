/*
 * Steps the headset preview one frame at a time. StepHeadset dispatches on "SelectItem" to a
 * headset step here or a shared base step, and returns false for a mode without one. The streamer
 * and the mirror share a turning mask in state.bands[kBandLeft]: every third call, its set places
 * raise keyLevel to 255, and DecayKeyLevel then lowers the levels that scale each LED's
 * brightness. PointColour can advance state.colourIndex once per LED, so LED order within a step
 * affects the colours.
 */
#include "lighting/HeadsetEffects.h"

#include "lighting/BaseSteps.h"
#include "lighting/ReactiveKeys.h"

#include <algorithm>

namespace quorvex::lighting {
namespace {

constexpr std::array<std::uint8_t, 48> kWaveRising = {
    22,  24,  27,  30,  33,  36,  39,  42,  45,  49,  53,  57,  61,  65,  69,  73,
    77,  81,  85,  89,  94,  99,  104, 109, 114, 119, 124, 129, 134, 140, 146, 152,
    158, 164, 170, 176, 182, 188, 194, 200, 206, 213, 220, 227, 234, 241, 248, 255};

// Entries i and 95−i both get rising value i, so entries 0-47 climb to 255 and entries 48-95 fall
// back; entries 47 and 48 are both 255.
constexpr std::array<std::uint8_t, kHeadsetWaveSize> MakeWaveCurve() {
  std::array<std::uint8_t, kHeadsetWaveSize> curve{};
  for (std::size_t i = 0; i < kWaveRising.size(); ++i) {
    curve[i] = kWaveRising[i];
    curve[kHeadsetWaveSize - 1 - i] = kWaveRising[i];
  }
  return curve;
}

// The streamer's and the mirror's mask turns every this many steps.
constexpr int kTurnEvery = 3;
// How many mask bytes the mirror turns (its seven groups and one spare place).
constexpr std::size_t kMirrorMaskBytes = 8;

int Count(LedSpan leds) {
  return static_cast<int>(leds.size());
}

// Every this many steps: the LEDs under the mask light, and the mask turns by one place
// over its first `bytes` bytes, toward higher places when `higher`.
void TriggerAndTurn(EffectState& state, int leds, std::size_t bytes, bool higher) {
  auto& mask = state.bands[kBandLeft];
  if (std::all_of(mask.begin(), mask.end(), [](std::uint8_t b) { return b == 0; })) {
    mask[0] = 1;
  }
  if (++state.counter < kTurnEvery) {
    return;
  }
  state.counter = 0;
  for (int i = 0; i < leds && i < kGridColumns; ++i) {
    if (mask[static_cast<std::size_t>(i)] != 0) {
      state.keyLevel[static_cast<std::size_t>(i)] = 255;
    }
  }
  // Rotating [begin, end−1, end) moves the range's last byte to the front, so each byte goes one
  // place higher: 1,0,0,… becomes 0,1,0,…. The other branch moves each byte one place lower. Bytes
  // past `bytes` never move.
  const auto end = mask.begin() + static_cast<std::ptrdiff_t>(std::min(bytes, mask.size()));
  if (higher) {
    std::rotate(mask.begin(), end - 1, end);
  } else {
    std::rotate(mask.begin(), mask.begin() + 1, end);
  }
}

// The colour of the running point: the fixed colour, or with "MultiColor" the wheel
// moving on 12 entries a step, held while the point is still at the near end.
Rgb PointColour(const LightParams& params, EffectState& state, const LedColour& present,
                bool hold) {
  if (params.multiColor == 0) {
    return FixedColour(params);
  }
  if (hold) {
    return {present.red, present.green, present.blue};
  }
  // The streamer calls this once per LED, so without hold, neighbouring LEDs in one step get
  // colours 12 entries apart.
  state.colourIndex = static_cast<std::uint8_t>((state.colourIndex + 12) % kWheelSize);
  return WheelAt(state.colourIndex);
}

} // namespace

const std::array<std::uint8_t, kHeadsetWaveSize> kHeadsetWaveCurve = MakeWaveCurve();

bool HeadsetHasStep(int mode) {
  return (mode >= 0 && mode <= 4) || (mode >= 6 && mode <= 8);
}

// The mode is ignored: every headset mode takes its interval from SpeedUnits of the speed.
std::chrono::milliseconds HeadsetStepInterval(int, int speed) {
  return std::chrono::milliseconds(SpeedUnits(speed));
}

bool HeadsetModeIsHeld(int mode) {
  return mode == 3 || mode == 8;
}

bool HeadsetModeIsFlash(int mode) {
  return mode == 4;
}

int StepHeadsetWave(const LightParams& params, EffectState& state, LedSpan leds) {
  const std::uint8_t level = BrightnessLevel(params.light);
  if (params.multiColor != 0) {
    // With n = kWheelSize this wraps both ways: counting up from the last entry gives 0, and
    // counting down from 0 gives (uint8)(0−1) = 255, which is not below n, so n−1.
    state.phase = StepTriangle(params.fx != 0, kWheelSize, state.phase, 1);
    for (std::size_t i = 0; i < leds.size(); ++i) {
      SetLed(leds[i], WheelAt(state.phase + 1 + 16 * static_cast<int>(i)), level);
    }
    return Count(leds);
  }
  // The wave moves three curve entries a step: up from 93 gives 96, so 0; down from 0 gives 253,
  // so 93.
  state.phase = StepTriangle(params.fx != 0, kHeadsetWaveSize, state.phase, 3);
  for (std::size_t i = 0; i < leds.size(); ++i) {
    const auto at = static_cast<std::size_t>((state.phase + 10 * i) % kHeadsetWaveSize);
    // Scale divides by 256, so at level 255 the curve's 255 gives 254.
    SetLed(leds[i], FixedColour(params), Scale(level, kHeadsetWaveCurve[at]));
  }
  return Count(leds);
}

int StepHeadsetStreamer(const LightParams& params, EffectState& state, LedSpan leds) {
  const int n = std::min(Count(leds), kReactiveKeys);
  TriggerAndTurn(state, n, kGridColumns, params.fx != 0);
  const std::uint8_t level = BrightnessLevel(params.light);
  // nearEnd is LED 0 when Fx is set and the last LED otherwise. While its level is non-zero,
  // multi-colour LEDs keep their present colour.
  const std::size_t nearEnd = params.fx != 0 ? 0 : static_cast<std::size_t>(std::max(n - 1, 0));
  for (int i = 0; i < n; ++i) {
    const auto led = static_cast<std::size_t>(i);
    DecayKeyLevel(state, i, params.selectItem);
    // Hold is read after this LED's decay, so LEDs before nearEnd see its level from before this
    // step's decay, and the rest see it after.
    const bool hold = state.keyLevel[nearEnd] != 0;
    SetLed(leds[led], PointColour(params, state, leds[led], hold),
           Scale(level, state.keyLevel[led]));
  }
  return Count(leds);
}

int StepHeadsetMirror(const LightParams& params, EffectState& state, LedSpan leds) {
  const int n = std::min(Count(leds), kReactiveKeys);
  // Only the first eight mask bytes turn, upward when Fx is 0, which is the reverse of the
  // streamer.
  TriggerAndTurn(state, n, kMirrorMaskBytes, params.fx == 0);
  const std::uint8_t level = BrightnessLevel(params.light);
  const std::size_t nearEnd = params.fx != 0 ? 0 : static_cast<std::size_t>(std::max(n - 1, 0));
  for (std::size_t g = 0; g < kHeadsetMirrorPairs.size(); ++g) {
    // Group g decays and uses keyLevel[g], so both LEDs of a pair share one level: group 0 lights
    // indices 0 and 13 from keyLevel[0].
    DecayKeyLevel(state, static_cast<int>(g), params.selectItem);
    const int first = kHeadsetMirrorPairs[g][0] - 1;
    const LedColour present = first < n ? leds[static_cast<std::size_t>(first)] : LedColour{};
    const Rgb colour = PointColour(params, state, present, state.keyLevel[nearEnd] != 0);
    for (const int number : kHeadsetMirrorPairs[g]) {
      // Pair members beyond the headset's LEDs are skipped.
      if (number - 1 < n) {
        SetLed(leds[static_cast<std::size_t>(number - 1)], colour, Scale(level, state.keyLevel[g]));
      }
    }
  }
  return Count(leds);
}

bool StepHeadset(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now) {
  // Step return values are dropped; false means no step ran and the frame is untouched.
  switch (params.selectItem) {
  case 0:
    StepHeadsetWave(params, state, leds);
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
    StepHeadsetStreamer(params, state, leds);
    return true;
  case 7:
    StepHeadsetMirror(params, state, leds);
    return true;
  case 8:
    StepOff(params, state, leds, now);
    return true;
  default:
    return false;
  }
}

} // namespace quorvex::lighting
