#pragma once

// Reactive keys and ripples: a level per key that a key press (or a ripple passing over
// it) sets to 255 and the steps let decay, and the four band masks that carry a ripple
// outward from the key where it started.

#include "lighting/EffectState.h"

namespace quorvex::lighting {

// Lowers the level of `led` toward 0 by the rule of `mode`:
// - mode 0: bit 7 set -40, else bit 6 -30, else bit 5 -15, 17-31 -8, 1-16 -1;
// - mode 29: bit 7 or bit 4 -45, else bit 5 or bit 6 -35, 1-15 -1;
// - other modes: as mode 0 with bit 5 -10.
// A drop larger than the level ends at 0 (never wraps). LEDs outside 0-169 are ignored.
void DecayKeyLevel(EffectState& state, int led, int mode);
// Every key whose bit is set in any band mask gets level 255; with `multiColour` its
// colour index becomes a random wheel entry.
void TriggerBandKeys(EffectState& state, bool multiColour);
// Rotates one band's column bytes by one position: direction 0 left, else right.
void RotateBand(std::array<std::uint8_t, kGridColumns>& band, int direction);
// Levels, fades, colour indices, band masks and the phase table back to 0.
void ClearReactiveBuffers(EffectState& state);
// A mode (re)start: the reactive buffers, phase, colour index, counter and flash state
// back to 0. The random source keeps running.
void ResetEffectState(EffectState& state);
// Sets `led`'s row bit in its column in all four band masks and lights the key. False (nothing
// changes) for an LED the key grid does not hold.
bool StartRipple(EffectState& state, int led);
// One ripple step: the left and right masks move one column outward, the up and down
// masks one row; keys under any set bit light at 255 (random colour with "MultiColor"),
// then every level decays by the rule of `decayMode`.
void RippleStep(const LightParams& params, EffectState& state, int decayMode);
// Paints the reactive levels: each grid key shows its colour (the wheel at its colour
// index with "MultiColor", else the fixed colour) at alpha = level * brightness / 255.
void PaintKeyLevels(const LightParams& params, const EffectState& state, LedSpan leds);

} // namespace quorvex::lighting
