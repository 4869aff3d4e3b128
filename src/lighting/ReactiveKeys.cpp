/*
 * Drives the per-key reactive state kept in EffectState: a level per key, and four bands of
 * per-column row bitmasks that carry a ripple across the grid. StartRipple sets the key's row bit
 * in its column in every band. Each RippleStep shifts each band one way, decays every level, then
 * relights the keys the bands cover. PaintKeyLevels turns the levels into LED colours, and the two
 * reset functions clear this state.
 */
#include "lighting/ReactiveKeys.h"

#include <algorithm>

namespace quorvex::lighting {

void DecayKeyLevel(EffectState& state, int led, int mode) {
  // Indices outside the buffers are ignored.
  if (led < 0 || led >= kReactiveKeys) {
    return;
  }
  std::uint8_t& level = state.keyLevel[static_cast<std::size_t>(led)];
  // The highest matching bit picks the drop. Example for a non-music mode: 200 (bit 7) drops 40 to
  // 160, then to 120, then 120 (bit 6) drops 30 to 90. Mode 0 drops 15 in the bit-5 range, other
  // modes 10. Level 0 never moves.
  int drop = 0;
  if (mode == 29) {
    if ((level & 0x90) != 0) {
      drop = 45;
    } else if ((level & 0x60) != 0) {
      drop = 35;
    } else if (level >= 1 && level <= 15) {
      drop = 1;
    }
  } else if ((level & 0x80) != 0) {
    drop = 40;
  } else if ((level & 0x40) != 0) {
    drop = 30;
  } else if ((level & 0x20) != 0) {
    drop = mode == 0 ? 15 : 10;
  } else if (level >= 17 && level <= 31) {
    drop = 8;
  } else if (level >= 1 && level <= 16) {
    drop = 1;
  }
  // A level of 16 under the music rule (bit 4, -45) would wrap in 8 bits.
  level = static_cast<std::uint8_t>(std::max(0, level - drop));
}

void TriggerBandKeys(EffectState& state, bool multiColour) {
  // Bit r of a column's combined mask stands for row r. Example: 0b101 lights rows 0 and 2 of that
  // column.
  for (int column = 0; column < kGridColumns; ++column) {
    std::uint8_t bits = 0;
    for (const auto& band : state.bands) {
      bits |= band[static_cast<std::size_t>(column)];
    }
    for (int row = 0; row < kGridRows; ++row) {
      if ((bits & (1u << row)) == 0) {
        continue;
      }
      const std::uint8_t led =
          kKeyGrid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
      if (led == kNoLed) {
        continue;
      }
      state.keyLevel[led] = 255;
      if (multiColour) {
        // Multi-colour gives each relit key a random wheel index; otherwise its stored index is
        // kept.
        state.keyColour[led] = static_cast<std::uint8_t>(NextRandom(state) % kWheelSize);
      }
    }
  }
}

void RotateBand(std::array<std::uint8_t, kGridColumns>& band, int direction) {
  // Direction 0 rotates toward the front and any other value toward the back; unlike RippleStep,
  // bits wrap around.
  if (direction == 0) {
    std::rotate(band.begin(), band.begin() + 1, band.end());
  } else {
    std::rotate(band.rbegin(), band.rbegin() + 1, band.rend());
  }
}

void ClearReactiveBuffers(EffectState& state) {
  state.keyLevel.fill(0);
  state.keyFade.fill(0);
  state.keyColour.fill(0);
  for (auto& band : state.bands) {
    band.fill(0);
  }
  state.phaseTable.fill(0);
}

void ResetEffectState(EffectState& state) {
  ClearReactiveBuffers(state);
  state.phase = 0;
  state.colourIndex = 0;
  state.counter = 0;
  state.flashOn = false;
  state.flashStamp = TimePoint{};
}

bool StartRipple(EffectState& state, int led) {
  int column = 0;
  int row = 0;
  // LEDs the grid does not hold, and out-of-range values, start no ripple.
  if (!FindInGrid(led, column, row)) {
    return false;
  }
  for (auto& band : state.bands) {
    // OR-ing lets several ripples share a band.
    band[static_cast<std::size_t>(column)] |= static_cast<std::uint8_t>(1u << row);
  }
  // The key that started it lights at once; the bands carry the wave away from it.
  state.keyLevel[static_cast<std::size_t>(led)] = 255;
  return true;
}

void RippleStep(const LightParams& params, EffectState& state, int decayMode) {
  auto& left = state.bands[kBandLeft];
  auto& right = state.bands[kBandRight];
  // Outward, without wrapping around the board's edge.
  std::copy(left.begin() + 1, left.end(), left.begin());
  left.back() = 0;
  std::copy_backward(right.begin(), right.end() - 1, right.end());
  right.front() = 0;
  for (auto& bits : state.bands[kBandUp]) {
    bits = static_cast<std::uint8_t>(bits >> 1);
  }
  for (auto& bits : state.bands[kBandDown]) {
    // Up moves bits toward row 0 and down toward row 5. The 0x3F mask drops a bit pushed past row
    // 5.
    bits = static_cast<std::uint8_t>((bits << 1) & 0x3F);
  }
  // Decay runs before the trigger, so keys under a band bit end this step at 255.
  for (int led = 0; led < kReactiveKeys; ++led) {
    DecayKeyLevel(state, led, decayMode);
  }
  TriggerBandKeys(state, params.multiColor != 0);
}

void PaintKeyLevels(const LightParams& params, const EffectState& state, LedSpan leds) {
  const std::uint8_t level = BrightnessLevel(params.light);
  const bool multi = params.multiColor != 0;
  const Rgb fixed = FixedColour(params);
  // LEDs past kReactiveKeys get no level and are painted black with alpha 0.
  const std::size_t n = std::min(leds.size(), static_cast<std::size_t>(kReactiveKeys));
  for (std::size_t i = 0; i < n; ++i) {
    SetLed(leds[i], multi ? WheelAt(state.keyColour[i]) : fixed,
           CurveAlpha(state.keyLevel[i], level));
  }
  for (std::size_t i = n; i < leds.size(); ++i) {
    SetLed(leds[i], Rgb{}, 0);
  }
}

} // namespace quorvex::lighting
