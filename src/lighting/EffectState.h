#pragma once

// What the preview steps read and write: the page's lighting parameters (LightInfo),
// the running state of the effect (phase, colour index, flash, reactive buffers,
// ripples, per-mode phase tables) and one frame of LED colours.
//
// Every step is a plain function over (params, state, frame, now). Nothing here locks or
// allocates; the engine that owns a state runs its steps on one thread.

#include "documents/Records.h"
#include "lighting/LightingTables.h"
#include "platform/clock/Clock.h"

#include <array>
#include <cstdint>
#include <span>

namespace quorvex::lighting {

// The parameters the steps read: "SelectItem", "Light", "Speed", "Fx", "MultiColor",
// "Red", "Green", "Blue" (the other bytes are carried along).
using LightParams = documents::LightInfo;
// One LED: red, green, blue, alpha and the custom flag (the same five bytes as a page's
// per-LED colour and a custom colour group entry).
using LedColour = documents::LightColourEntry;
using LedSpan = std::span<LedColour>;
using TimePoint = platform::Clock::TimePoint;

// The band masks of the ripples, one per direction.
enum BandDirection : int { kBandLeft = 0, kBandRight = 1, kBandUp = 2, kBandDown = 3 };

struct EffectState {
  std::uint8_t phase = 0;
  std::uint8_t colourIndex = 0;
  bool flashOn = false;
  TimePoint flashStamp{};
  // A second counter some patterns need (sweeps, wipes, ripple timers).
  std::uint16_t counter = 0;

  // Reactive buffers, indexed by LED: level (0-255), fade position, colour index.
  std::array<std::uint8_t, kReactiveKeys> keyLevel{};
  std::array<std::uint8_t, kReactiveKeys> keyFade{};
  std::array<std::uint8_t, kReactiveKeys> keyColour{};
  // Band masks: per grid column, bit r set for row r; one mask per BandDirection.
  std::array<std::array<std::uint8_t, kGridColumns>, 4> bands{};
  // Per-mode phase table (rain drops, twinkle offsets), set up by the mode's start step.
  std::array<std::uint8_t, kReactiveKeys> phaseTable{};

  // Deterministic pseudo-random source of the random patterns (never 0).
  std::uint32_t random = 0x2545F491u;
};

// The next pseudo-random number of `state` (xorshift32).
std::uint32_t NextRandom(EffectState& state);

// The triangular counter all phases use: with `up` the result is v+s, or 0 when that is
// not below n; otherwise v−s when that (8-bit) is below n, else n−s.
constexpr std::uint8_t StepTriangle(bool up, std::uint8_t n, std::uint8_t v, std::uint8_t s) {
  if (up) {
    const int sum = v + s;
    return sum < n ? static_cast<std::uint8_t>(sum) : 0;
  }
  const auto diff = static_cast<std::uint8_t>(v - s);
  return diff < n ? diff : static_cast<std::uint8_t>(n - s);
}

// (a * b) / 256 in integers.
constexpr std::uint8_t Scale(int a, int b) {
  return static_cast<std::uint8_t>((a * b) >> 8);
}

// A curve value (0-255) applied to a brightness level: the top of the curve gives the
// level itself, 0 gives 0. Dividing by 256 instead would leave a breathing effect one
// step short of the level the user chose.
constexpr std::uint8_t CurveAlpha(int curve, int level) {
  return static_cast<std::uint8_t>((curve * level) / 255);
}

inline void SetLed(LedColour& led, Rgb colour, std::uint8_t alpha) {
  led.red = colour.red;
  led.green = colour.green;
  led.blue = colour.blue;
  led.alpha = alpha;
}

inline Rgb FixedColour(const LightParams& params) {
  return {params.red, params.green, params.blue};
}

} // namespace quorvex::lighting
