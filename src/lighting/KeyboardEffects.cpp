/*
 * Steps the keyboard preview. StepKeyboard dispatches on "SelectItem" to a pattern here or a
 * shared base step. StartKeyboardMode resets the state and seeds the tables some patterns read,
 * and PressKeyboardKey feeds key presses into the ripple and reactive modes. Most grid patterns
 * clear the whole frame, then write only the keys named in kKeyGrid, kKeyOrder or the zone tables,
 * through Put. Slow patterns use state.phase as a step divider and state.counter as their
 * position. Reactive patterns keep per-key levels that DecayKeyLevel lowers and PaintKeyLevels
 * draws.
 */
#include "lighting/KeyboardEffects.h"

#include "lighting/BaseSteps.h"
#include "lighting/ReactiveKeys.h"

#include <algorithm>

namespace quorvex::lighting {

namespace {

// Slow patterns move one position every this many steps.
constexpr int kSweepDivider = 8;
// These dividers count steps through Every. kRippleEvery instead counts state.counter, so a band
// ripple starts every 80 steps.
constexpr int kBandDivider = 6;
constexpr int kRainDivider = 10;
constexpr int kWipeDivider = 4;
constexpr int kStarsDivider = 12;
constexpr int kRippleEvery = 80;
// How many steps a star stays lit.
constexpr int kStarSteps = 40;
// Rain: a drop's position runs 0-15; rows 0-5 are on the board, the rest is the pause.
constexpr int kRainPositions = 16;
// The centre of the board, where the band ripple starts (the "H" key).
constexpr int kCentreLed = 69;

constexpr std::size_t U(int v) {
  return static_cast<std::size_t>(v);
}

// Rows form the outer loop and columns the inner one; grid holes marked kNoLed are skipped, and
// each key is passed with its column and row.
template <typename Fn> void ForEachGridKey(Fn fn) {
  for (int row = 0; row < kGridRows; ++row) {
    for (int column = 0; column < kGridColumns; ++column) {
      const std::uint8_t led = kKeyGrid[U(row)][U(column)];
      if (led != kNoLed) {
        fn(static_cast<int>(led), column, row);
      }
    }
  }
}

// Negative indices and indices past the span are dropped, so a table LED beyond a short frame
// writes nothing.
void Put(LedSpan leds, int led, Rgb colour, std::uint8_t alpha) {
  if (led >= 0 && U(led) < leds.size()) {
    SetLed(leds[U(led)], colour, alpha);
  }
}

// A moving wave at wheel position `at`: the wheel colour at full level with
// "MultiColor", else the fixed colour breathing along the wave (192 wheel steps = one
// breathing period).
void PutWave(const LightParams& params, LedSpan leds, int led, int at) {
  const std::uint8_t level = BrightnessLevel(params.light);
  if (params.multiColor != 0) {
    Put(leds, led, WheelAt(at), level);
  } else {
    // The double modulo also wraps negative positions: at = −5 lands on kWheelSize − 5.
    const int wrapped = ((at % kWheelSize) + kWheelSize) % kWheelSize;
    Put(leds, led, FixedColour(params), CurveAlpha(BreathingAt(wrapped * 2 / 3), level));
  }
}

// Keys outside the grid and beyond 170 stay dark in the grid patterns.
void ClearFrame(LedSpan leds) {
  FillLeds(leds, Rgb{}, 0);
}

int RandomGridKey(EffectState& state) {
  return kKeyOrder[NextRandom(state) % kGridKeys];
}

// Counts steps modulo `divider` in state.phase. Starting from 0, it is true on the divider-th call
// and every divider-th call after, for example calls 8, 16, … for kSweepDivider.
bool Every(EffectState& state, int divider) {
  state.phase = static_cast<std::uint8_t>((state.phase + 1) % divider);
  return state.phase == 0;
}

void StepColumnWave(const LightParams& params, EffectState& state, LedSpan leds, int rowOffset) {
  // Each column is 8 wheel entries after the previous one. Mode 2's rowOffset of 24 adds a further
  // 24 per row; mode 1's 0 gives every row of a column the same colour.
  state.colourIndex = StepTriangle(params.fx != 0, kWheelSize, state.colourIndex, 1);
  ClearFrame(leds);
  ForEachGridKey([&](int led, int column, int row) {
    PutWave(params, leds, led, state.colourIndex + column * 8 + row * rowOffset);
  });
}

void StepDiagonal(const LightParams& params, EffectState& state, LedSpan leds) {
  state.colourIndex = StepTriangle(true, kBreathingSize, state.colourIndex, 1);
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  for (int band = 0; band < kDiagonalBands; ++band) {
    // Bands pair up from both ends toward the middle: ring 0 outermost, 5 innermost.
    const int ring = std::min(band, kDiagonalBands - 1 - band);
    // With Fx the lead is reversed, so the innermost ring runs ahead instead of the outermost;
    // neighbouring rings are 16 breathing entries apart. Band colours are fixed wheel entries 16
    // apart, whatever "MultiColor" says.
    const int lead = params.fx != 0 ? 5 - ring : ring;
    const std::uint8_t alpha = CurveAlpha(BreathingAt(state.colourIndex + lead * 16), level);
    for (const std::uint8_t led : kDiagonalGrid[U(band)]) {
      if (led != kNoLed) {
        Put(leds, led, WheelAt(band * 16), alpha);
      }
    }
  }
}

void StepKeyOrderWave(const LightParams& params, EffectState& state, LedSpan leds) {
  state.colourIndex = StepTriangle(params.fx != 0, kWheelSize, state.colourIndex, 1);
  ClearFrame(leds);
  for (int i = 0; i < kKeyOrderSize; ++i) {
    // Keys follow kKeyOrder, 3 wheel entries apart.
    PutWave(params, leds, kKeyOrder[U(i)], state.colourIndex + i * 3);
  }
}

void StepGradient(const LightParams& params, LedSpan leds) {
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  ForEachGridKey([&](int led, int column, int) {
    // Brightness rises with the column: the last column gets the full level and column 0 gets
    // level/kGridColumns, using integer division.
    Put(leds, led, FixedColour(params),
        static_cast<std::uint8_t>(level * (column + 1) / kGridColumns));
  });
}

void StepReactive(const LightParams& params, EffectState& state, LedSpan leds, int mode) {
  // Every reactive key decays each step, lit or not, before the levels are painted.
  for (int led = 0; led < kReactiveKeys; ++led) {
    DecayKeyLevel(state, led, mode);
  }
  PaintKeyLevels(params, state, leds);
}

// The sweep lights the columns one after another, then darkens them in the same order.
void StepSweep(const LightParams& params, EffectState& state, LedSpan leds) {
  if (Every(state, kSweepDivider)) {
    // The position runs from 0 to 2·kGridColumns−1 and moves once every kSweepDivider steps. Below
    // kGridColumns, columns up to the position are lit. Above it, only columns past position −
    // kGridColumns stay lit, so at position kGridColumns + 2 columns 0-2 are dark.
    state.counter = static_cast<std::uint16_t>((state.counter + 1) % (2 * kGridColumns));
  }
  const int position = state.counter;
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  ForEachGridKey([&](int led, int column, int) {
    const bool lit =
        position < kGridColumns ? column <= position : column > position - kGridColumns;
    if (lit) {
      Put(leds, led,
          params.multiColor != 0 ? WheelAt(state.phaseTable[U(column)]) : FixedColour(params),
          level);
    }
  });
}

void StepBands(const LightParams& params, EffectState& state, LedSpan leds) {
  if (Every(state, kBandDivider)) {
    // The mask moves and its keys are triggered only every kBandDivider-th step, while the decay
    // below runs every step.
    RotateBand(state.bands[kBandLeft], params.fx);
    TriggerBandKeys(state, params.multiColor != 0);
  }
  StepReactive(params, state, leds, 14);
}

void StepTwinkleFade(const LightParams& params, EffectState& state, LedSpan leds) {
  // When the random value is a multiple of 4, one random grid key starts at fade 1; a key that is
  // already fading restarts.
  if (NextRandom(state) % 4 == 0) {
    const int led = RandomGridKey(state);
    state.keyFade[U(led)] = 1;
    state.keyColour[U(led)] = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
  }
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  for (int led = 0; led < kReactiveKeys; ++led) {
    std::uint8_t& fade = state.keyFade[U(led)];
    if (fade == 0) {
      continue;
    }
    const Rgb colour =
        params.multiColor != 0 ? WheelAt(state.keyColour[U(led)]) : FixedColour(params);
    Put(leds, led, colour, CurveAlpha(kFadeCurve[U(fade - 1)], level));
    // Fade f shows curve entry f−1 and then moves on. Once f reaches kFadeCurve.size(), that last
    // entry is shown and f drops to 0, which frees the key.
    fade = static_cast<std::uint8_t>(fade >= kFadeCurve.size() ? 0 : fade + 1);
  }
}

void StepStars(const LightParams& params, EffectState& state, LedSpan leds) {
  if (Every(state, kStarsDivider)) {
    const int led = RandomGridKey(state);
    // Picking a key that is already lit restarts its count and its colour.
    state.keyFade[U(led)] = kStarSteps;
    state.keyColour[U(led)] = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
  }
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  for (int led = 0; led < kReactiveKeys; ++led) {
    std::uint8_t& left = state.keyFade[U(led)];
    if (left == 0) {
      continue;
    }
    // Decrementing before painting keeps a star lit for exactly kStarSteps steps: a count of 40
    // paints on the steps that take it to 39, 38, …, 0.
    --left;
    Put(leds, led, params.multiColor != 0 ? WheelAt(state.keyColour[U(led)]) : FixedColour(params),
        level);
  }
}

void StepRain(const LightParams& params, EffectState& state, LedSpan leds) {
  if (Every(state, kRainDivider)) {
    for (int column = 0; column < kGridColumns; ++column) {
      std::uint8_t& position = state.phaseTable[U(column)];
      // Each column's drop moves one place per rain tick and wraps at kRainPositions. Only
      // positions below kGridRows touch a key; the rest are the pause before the drop re-enters at
      // row 0.
      position = static_cast<std::uint8_t>((position + 1) % kRainPositions);
      if (position < kGridRows) {
        const std::uint8_t led = kKeyGrid[U(position)][U(column)];
        if (led != kNoLed) {
          // The drop only raises the key's level, and the mode-18 decay below fades the trail.
          // Without "MultiColor", keyColour is left as it was.
          state.keyLevel[led] = 255;
          if (params.multiColor != 0) {
            state.keyColour[led] = static_cast<std::uint8_t>(column * 8);
          }
        }
      }
    }
  }
  StepReactive(params, state, leds, 18);
}

void StepRowWave(const LightParams& params, EffectState& state, LedSpan leds) {
  state.colourIndex = StepTriangle(params.fx != 0, kWheelSize, state.colourIndex, 1);
  ClearFrame(leds);
  ForEachGridKey(
      [&](int led, int, int row) { PutWave(params, leds, led, state.colourIndex + row * 32); });
}

void StepTwinkle(const LightParams& params, EffectState& state, LedSpan leds) {
  // colourIndex always counts up here. Each key adds the phaseTable offset that StartKeyboardMode
  // seeds for mode 20, so the keys breathe out of step.
  state.colourIndex = StepTriangle(true, kBreathingSize, state.colourIndex, 1);
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  ForEachGridKey([&](int led, int, int) {
    const Rgb colour =
        params.multiColor != 0 ? WheelAt(state.keyColour[U(led)]) : FixedColour(params);
    Put(leds, led, colour,
        CurveAlpha(BreathingAt(state.phaseTable[U(led)] + state.colourIndex), level));
  });
}

void StepCustom(const LightParams& params, LedSpan leds) {
  const std::uint8_t level = BrightnessLevel(params.light);
  for (LedColour& led : leds) {
    // Only the alpha changes: colours stay as they were loaded into the frame, and keys whose
    // isBright flag is 0 go dark.
    led.alpha = led.isBright != 0 ? level : 0;
  }
}

void StepBandRipple(const LightParams& params, EffectState& state, LedSpan leds) {
  // state.counter cycles through 0-79, so a new ripple starts at kCentreLed every kRippleEvery
  // steps, after the one StartKeyboardMode starts.
  state.counter = static_cast<std::uint16_t>((state.counter + 1) % kRippleEvery);
  if (state.counter == 0) {
    StartRipple(state, kCentreLed);
  }
  RippleStep(params, state, 22);
  PaintKeyLevels(params, state, leds);
}

void StepWipe(const LightParams& params, EffectState& state, LedSpan leds) {
  if (Every(state, kWipeDivider)) {
    state.counter = static_cast<std::uint16_t>((state.counter + 1) % (2 * kGridKeys));
  }
  const int position = state.counter;
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  for (int i = 0; i < kGridKeys; ++i) {
    // "Fx" 1 wipes from the bottom row up.
    const int led = kKeyOrder[U(params.fx != 0 ? kGridKeys - 1 - i : i)];
    // Uses the same fill-then-empty scheme as the sweep, over kKeyOrder positions instead of
    // columns. Colours go by wipe position i, 3 wheel entries apart.
    const bool lit = position < kGridKeys ? i <= position : i > position - kGridKeys;
    if (lit) {
      Put(leds, led, params.multiColor != 0 ? WheelAt(i * 3) : FixedColour(params), level);
    }
  }
}

void StepColourCycle(const LightParams& params, EffectState& state, LedSpan leds, int mode) {
  state.colourIndex = StepTriangle(true, kWheelSize, state.colourIndex, 1);
  const std::uint8_t level = BrightnessLevel(params.light);
  ClearFrame(leds);
  ForEachGridKey([&](int led, int column, int row) {
    switch (mode) {
    case 42: // two colours, alternating columns
      Put(leds, led, WheelAt(state.colourIndex + (column % 2) * 96), level);
      break;
    case 43: // three colours, by rows
      Put(leds, led, WheelAt(state.colourIndex + (row % 3) * 64), level);
      break;
    default:
      // Modes 41 and 44 both reach this branch: one wheel colour for every key, or the fixed
      // colour breathing.
      if (params.multiColor != 0) {
        Put(leds, led, WheelAt(state.colourIndex), level);
      } else {
        Put(leds, led, FixedColour(params),
            CurveAlpha(BreathingAt(state.colourIndex * 2 / 3), level));
      }
      break;
    }
  });
}

void StepZone(const LightParams& params, EffectState& state, LedSpan leds) {
  state.colourIndex = StepTriangle(true, kWheelSize, state.colourIndex, 1);
  const std::uint8_t level = BrightnessLevel(params.light);
  const Rgb colour = WheelAt(state.colourIndex);
  // A zone number past kZoneKeys falls back to zone 0, which lights every grid key without
  // clearing the frame first. Other zones clear the frame and light only their own keys.
  const std::size_t zone = params.zzccLedMode < kZoneKeys.size() ? params.zzccLedMode : 0;
  if (zone == 0) {
    ForEachGridKey([&](int led, int, int) { Put(leds, led, colour, level); });
    return;
  }
  ClearFrame(leds);
  for (const std::uint8_t led : kZoneKeys[zone]) {
    if (led != kNoLed) {
      Put(leds, led, colour, level);
    }
  }
}

} // namespace

bool KeyboardHasStep(int mode) {
  switch (mode) {
  case 1:
  case 2:
  case 3:
  case 4:
  case 5:
  case 6:
  case 7:
  case 8:
  case 9:
  case 10:
  case 13:
  case 14:
  case 15:
  case 16:
  case 17:
  case 18:
  case 19:
  case 20:
  case 21:
  case 22:
  case 23:
  case 24:
  case 26:
  case 27:
  case 28:
  case 29:
  case 30:
  case 40:
  case 41:
  case 42:
  case 43:
  case 44:
  case 45:
    return true;
  default:
    return false;
  }
}

std::chrono::milliseconds KeyboardStepInterval(int mode, int speed) {
  // Modes 16, 18 and 29 ignore speed. Other speeds are clamped to 0-4, so speed 7 uses
  // kStepIntervals[4].
  if (mode == 16 || mode == 18) {
    return std::chrono::milliseconds(kFixedStepInterval);
  }
  if (mode == 29) {
    return std::chrono::milliseconds(kMusicStepInterval);
  }
  const int s = std::clamp(speed, 0, 4);
  return std::chrono::milliseconds(kStepIntervals[U(s)]);
}

bool KeyboardModeIsHeld(int mode) {
  return mode == 5 || mode == 7 || mode == 21 || mode == 28 || mode == 30;
}

bool KeyboardModeIsFlash(int mode) {
  return mode == 23 || mode == 27;
}

void StartKeyboardMode(const LightParams& params, EffectState& state) {
  // The seeds below are written over the reset state. Their random picks advance state.random from
  // its value after the reset.
  ResetEffectState(state);
  switch (params.selectItem) {
  case 13: // one wheel colour per column
    for (int column = 0; column < kGridColumns; ++column) {
      state.phaseTable[U(column)] = static_cast<std::uint8_t>(column * kWheelSize / kGridColumns);
    }
    break;
  case 14: // a band on every sixth column
    for (int column = 0; column < kGridColumns; column += 6) {
      // 0x3F sets bits 0-5, a full six-row band on columns 0, 6, 12 and so on.
      state.bands[kBandLeft][U(column)] = 0x3F;
    }
    break;
  case 15: // some keys already fading
    // There are twelve random picks. A key picked twice keeps only its last fade and colour, so
    // fewer than twelve keys may be lit.
    for (int i = 0; i < 12; ++i) {
      const int led = RandomGridKey(state);
      // Fades fall between 1 and kFadeCurve.size(), so these keys start part-way through the
      // curve.
      state.keyFade[U(led)] = static_cast<std::uint8_t>(1 + NextRandom(state) % kFadeCurve.size());
      state.keyColour[U(led)] = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
    }
    break;
  case 18: // each column's drop at its own height
    for (int column = 0; column < kGridColumns; ++column) {
      state.phaseTable[U(column)] = static_cast<std::uint8_t>(NextRandom(state) % kRainPositions);
    }
    break;
  case 20: // each key breathes at its own phase and colour
    for (int led = 0; led < kReactiveKeys; ++led) {
      state.phaseTable[U(led)] = static_cast<std::uint8_t>(NextRandom(state) % kBreathingSize);
      state.keyColour[U(led)] = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
    }
    break;
  case 22: // the first ripple starts at once
    StartRipple(state, kCentreLed);
    break;
  default:
    break;
  }
}

bool StepKeyboard(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now) {
  const int mode = params.selectItem;
  switch (mode) {
  case 1:
    StepColumnWave(params, state, leds, 0);
    return true;
  case 2:
    StepColumnWave(params, state, leds, 24);
    return true;
  case 3:
    StepDiagonal(params, state, leds);
    return true;
  case 4:
    StepKeyOrderWave(params, state, leds);
    return true;
  case 5:
    StepStatic(params, state, leds, now);
    return true;
  case 6:
    StepBreathing(params, state, leds, now);
    return true;
  case 7:
    StepGradient(params, leds);
    return true;
  case 8:
    RippleStep(params, state, mode);
    PaintKeyLevels(params, state, leds);
    return true;
  // Modes 10 and 16 run the same steps as modes 8 and 9 on a copy with "MultiColor" forced on; the
  // caller's parameters are not changed.
  case 10: {
    LightParams colourful = params;
    colourful.multiColor = 1;
    RippleStep(colourful, state, mode);
    PaintKeyLevels(colourful, state, leds);
    return true;
  }
  case 9:
    StepReactive(params, state, leds, mode);
    return true;
  case 16: {
    LightParams colourful = params;
    colourful.multiColor = 1;
    StepReactive(colourful, state, leds, mode);
    return true;
  }
  case 13:
    StepSweep(params, state, leds);
    return true;
  case 14:
    StepBands(params, state, leds);
    return true;
  case 15:
    StepTwinkleFade(params, state, leds);
    return true;
  case 17:
    StepStars(params, state, leds);
    return true;
  case 18:
    StepRain(params, state, leds);
    return true;
  case 19:
    StepRowWave(params, state, leds);
    return true;
  case 20:
    StepTwinkle(params, state, leds);
    return true;
  case 21:
    StepCustom(params, leds);
    return true;
  case 22:
    StepBandRipple(params, state, leds);
    return true;
  case 23:
    StepFlash(params, state, leds, now);
    return true;
  case 24:
    StepWipe(params, state, leds);
    return true;
  case 26:
    StepBreathingFourColour(params, state, leds, now);
    return true;
  case 27:
    StepFlashFourColour(params, state, leds, now);
    return true;
  case 28:
    StepOff(params, state, leds, now);
    return true;
  case 29:
    RippleStep(params, state, 29);
    PaintKeyLevels(params, state, leds);
    return true;
  case 30: // the host draws the frame; the preview leaves it as it is
    return true;
  case 40:
    StepSpectrum(params, state, leds, now);
    return true;
  case 41:
  case 42:
  case 43:
  case 44:
    StepColourCycle(params, state, leds, mode);
    return true;
  case 45:
    StepZone(params, state, leds);
    return true;
  default:
    return false;
  }
}

void PressKeyboardKey(const LightParams& params, EffectState& state, int led) {
  // Indices outside the reactive buffers are ignored in every mode.
  if (led < 0 || led >= kReactiveKeys) {
    return;
  }
  switch (params.selectItem) {
  case 8:
  case 10:
    StartRipple(state, led);
    break;
  case 9:
  case 16:
    // The key jumps to full level with a random wheel colour, and StepReactive decays it from
    // there.
    state.keyLevel[U(led)] = 255;
    state.keyColour[U(led)] = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
    break;
  default:
    break;
  }
}

} // namespace quorvex::lighting
