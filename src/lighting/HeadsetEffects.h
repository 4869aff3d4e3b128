#pragma once

// The headset's preview: the step of each mode of its mode list and their step
// intervals.
//
// Modes: 0 wave, 1 spectrum, 2 breathing, 3 static, 4 flash, 6 streamer, 7 mirror, 8 off;
// other modes play the effect sequence. Every mode steps every 8, 6, 4, 2, 1 ms for
// speeds 0-4.
//
// Streamer and mirror run a lit point along the LEDs: the first band mask
// (state.bands[0], one byte per LED) says which LEDs light at the next trigger; it turns
// by one place every third step. An empty mask is seeded with one lit place, so the
// preview shows the effect before anything else fills the mask.

#include "lighting/EffectState.h"

#include <array>
#include <chrono>
#include <cstdint>

namespace quorvex::lighting {

// 48 rising values and the same in reverse.
inline constexpr int kHeadsetWaveSize = 96;
extern const std::array<std::uint8_t, kHeadsetWaveSize> kHeadsetWaveCurve;
// The LED pairs the mirror lights together (LED numbers from 1), outermost first.
inline constexpr std::array<std::array<int, 2>, 7> kHeadsetMirrorPairs = {
    {{1, 14}, {2, 13}, {3, 12}, {4, 11}, {5, 10}, {6, 9}, {7, 8}}};

bool HeadsetHasStep(int mode);
std::chrono::milliseconds HeadsetStepInterval(int mode, int speed);
bool HeadsetModeIsHeld(int mode);
bool HeadsetModeIsFlash(int mode);
bool StepHeadset(const LightParams& params, EffectState& state, LedSpan leds, TimePoint now);

// The headset's own steps, also usable on their own.
// "MultiColor": LED i shows wheel entry (phase + 1 + 16 i); else the fixed colour with
// the wave curve running along the LEDs, 10 entries apart.
int StepHeadsetWave(const LightParams& params, EffectState& state, LedSpan leds);
int StepHeadsetStreamer(const LightParams& params, EffectState& state, LedSpan leds);
int StepHeadsetMirror(const LightParams& params, EffectState& state, LedSpan leds);

} // namespace quorvex::lighting
